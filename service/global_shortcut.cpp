#include "service/global_shortcut.h"

#include <QDebug>
#include <QX11Info>

#include <X11/Xlib.h>

#include "base/required_peer.h"
#include "service/keyboard_event_filter.h"

namespace service {

namespace {

constexpr int kModifierBits = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The X keysym of a Qt key: media keys by their XF86 names, every other key by the name
// Qt's key sequences give it (which matches the X name for letters, digits, function
// and arrow keys among others).
KeySym keySymOf(int qt_key) {
  const char* name = nullptr;
  switch (qt_key) {
    case Qt::Key_MediaPlay: name = "XF86AudioPlay"; break;
    case Qt::Key_MediaStop: name = "XF86AudioStop"; break;
    case Qt::Key_MediaPrevious: name = "XF86AudioPrev"; break;
    case Qt::Key_MediaNext: name = "XF86AudioNext"; break;
    case Qt::Key_MediaPause: name = "XF86AudioPause"; break;
    default: break;
  }
  if (name) {
    return XStringToKeysym(name);
  }
  if (qt_key == 0) {
    return NoSymbol;
  }
  const QByteArray text = QKeySequence(qt_key).toString(QKeySequence::PortableText).toLatin1();
  return text.isEmpty() ? NoSymbol : XStringToKeysym(text.constData());
}

}  // namespace

GlobalShortcut::GlobalShortcut(const QKeySequence& sequence, KeyboardEventFilter* filter) : filter_(filter) {
  base::HasPeer(filter_, "GlobalShortcut", "keyboard event filter");
  const int combination = sequence.isEmpty() ? 0 : sequence[0];
  const int key = combination & ~kModifierBits;
  const KeySym sym = keySymOf(key);
  Display* display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
  key_code_ = (display && sym != NoSymbol) ? XKeysymToKeycode(display, sym) : 0;
  if (combination & Qt::ShiftModifier) modifiers_ |= ShiftMask;
  if (combination & Qt::ControlModifier) modifiers_ |= ControlMask;
  if (combination & Qt::AltModifier) modifiers_ |= Mod1Mask;
}

GlobalShortcut::~GlobalShortcut() {
  if (registered_ && filter_) {
    filter_->remove(key_code_, modifiers_, this);
  }
}

bool GlobalShortcut::registerNow() {
  if (!filter_) {
    return false;
  }
  registered_ = filter_->registerShortcut(key_code_, modifiers_);
  if (registered_) {
    filter_->insert(key_code_, modifiers_, this);
  }
  return registered_;
}

}  // namespace service
