/*
 * Turns page key codes into Qt keys through a lookup table, and a list of codes into one
 * QKeySequence. The table is built on first use by a function-local static, so that first use is
 * thread-safe. Lookups are linear scans of 107 pairs.
 */
#include "service/web_key_codes.h"

namespace service {

namespace {

QVector<QPair<int, int>> buildTable() {
  QVector<QPair<int, int>> table;
  // 26 letters, 10 digits, 24 function keys and 47 others make 107.
  table.reserve(107);
  // Relies on Qt's letter keys being consecutive: 65 gives Key_A and 66 gives Key_B. The digit and
  // F1 to F24 runs rely on the same.
  for (int code = 65; code <= 90; ++code) table.append({code, Qt::Key_A + (code - 65)});
  for (int code = 48; code <= 57; ++code) table.append({code, Qt::Key_0 + (code - 48)});
  for (int code = 112; code <= 135; ++code) table.append({code, Qt::Key_F1 + (code - 112)});
  const QPair<int, int> others[] = {
      {3, Qt::Key_Cancel},        {6, Qt::Key_Help},          {8, Qt::Key_Backspace},
      {9, Qt::Key_Tab},           {12, Qt::Key_Clear},        {13, Qt::Key_Return},
      {14, Qt::Key_Enter},        {16, Qt::Key_Shift},        {17, Qt::Key_Control},
      {18, Qt::Key_Alt},          {19, Qt::Key_Pause},        {20, Qt::Key_CapsLock},
      {27, Qt::Key_Escape},       {32, Qt::Key_Space},        {33, Qt::Key_PageUp},
      {34, Qt::Key_PageDown},     {35, Qt::Key_End},          {36, Qt::Key_Home},
      {37, Qt::Key_Left},         {38, Qt::Key_Up},           {39, Qt::Key_Right},
      {40, Qt::Key_Down},         {42, Qt::Key_Print},        {45, Qt::Key_Insert},
      {46, Qt::Key_Delete},       {59, Qt::Key_Semicolon},    {61, Qt::Key_Equal},
      {93, Qt::Key_Menu},         {95, Qt::Key_Sleep},        {106, Qt::Key_multiply},
      {107, Qt::Key_Plus},        {109, Qt::Key_Minus},       {144, Qt::Key_NumLock},
      {145, Qt::Key_ScrollLock},  {176, Qt::Key_MediaNext},   {177, Qt::Key_MediaPrevious},
      {178, Qt::Key_MediaStop},   {179, Qt::Key_MediaPlay},   {188, Qt::Key_Comma},
      {190, Qt::Key_Period},      {191, Qt::Key_Slash},       {192, Qt::Key_QuoteLeft},
      {219, Qt::Key_BracketLeft}, {220, Qt::Key_Backslash},   {221, Qt::Key_BracketRight},
      {222, Qt::Key_Apostrophe},  {224, Qt::Key_Meta},
  };
  for (const auto& pair : others) table.append(pair);
  return table;
}

}  // namespace

const QVector<QPair<int, int>>& WebKeyCodes::table() {
  static const QVector<QPair<int, int>> table = buildTable();
  return table;
}

int WebKeyCodes::qtKey(int web_key_code) {
  for (const auto& pair : table()) {
    if (pair.first == web_key_code) return pair.second;
  }
  // 0 means unknown; no entry in the table maps to 0.
  return 0;
}

QKeySequence WebKeyCodes::keysToKeySequence(const QVariantList& keys, bool* ok) {
  int combination = 0;
  for (const QVariant& key : keys) {
    const int qt_key = qtKey(key.toInt());
    // One unknown code rejects the whole combination, whatever came before it. ok must point to a
    // bool.
    if (qt_key == 0) {
      *ok = false;
      return QKeySequence();
    }
    *ok = true;
    // Summed, not or-ed: a modifier given twice carries into the next modifier bit.
    switch (qt_key) {
      // An empty list leaves *ok as the caller set it and yields a sequence built from 0.
      case Qt::Key_Shift: combination += Qt::ShiftModifier; break;
      case Qt::Key_Control: combination += Qt::ControlModifier; break;
      case Qt::Key_Alt: combination += Qt::AltModifier; break;
      case Qt::Key_Meta: combination += Qt::MetaModifier; break;
      // Example: codes [17, 65] give ControlModifier + Key_A, that is Ctrl+A.
      default: combination += qt_key; break;
    }
  }
  return QKeySequence(combination);
}

}  // namespace service
