#pragma once

#include <QKeySequence>
#include <QPair>
#include <QVariantList>
#include <QVector>

namespace service {

// The page names keys by the key codes of its keyboard events (the Windows virtual-key
// codes); these turn them into Qt keys. Pure functions, callable from any thread.
class WebKeyCodes {
 public:
  // The 107 known (web key code, Qt key) pairs, searched front to back.
  static const QVector<QPair<int, int>>& table();

  // The Qt key of a web key code, or 0 when the code is not known.
  static int qtKey(int web_key_code);

  // One key combination from the page's key codes: modifier keys add their modifier
  // bits, any other key its Qt key value; the parts are summed, so order does not
  // matter. An unknown code sets *ok to false and gives the empty sequence; otherwise
  // *ok is left true (the caller sets it before the call).
  static QKeySequence keysToKeySequence(const QVariantList& keys, bool* ok);
};

}  // namespace service
