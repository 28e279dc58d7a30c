#include "service/keyboard_event_filter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <xcb/xcb.h>

#include "service/global_shortcut.h"

namespace service {

namespace {

// Shift, Control, Mod1 (Alt) and Mod4 (Super): the modifiers that tell combinations
// apart. Lock (CapsLock) and Mod2 (NumLock) are left out.
constexpr quint32 kSignificantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
// The lock modifiers a grab is repeated with.
constexpr quint32 kLockVariants[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

// Set by the temporary error handler when the server refused a grab.
bool g_grab_failed = false;

int onGrabError(Display*, XErrorEvent* event) {
  const bool grab_request = event->request_code == X_GrabKey || event->request_code == X_UngrabKey;
  const bool grab_error = event->error_code == BadValue || event->error_code == BadWindow ||
                          event->error_code == BadAccess;
  if (grab_request && grab_error) {
    g_grab_failed = true;
  }
  return 0;
}

// Runs `request` for every lock variant of the modifiers with a temporary error handler
// and waits for the server's answers; true when none was refused.
template <typename Request>
bool forEachLockVariant(Display* display, quint32 modifiers, Request request) {
  g_grab_failed = false;
  XErrorHandler previous = XSetErrorHandler(onGrabError);
  for (quint32 lock : kLockVariants) {
    request(modifiers | lock);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return !g_grab_failed;
}

}  // namespace

KeyboardEventFilter::KeyboardEventFilter() {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread())) {
    dispatcher->installNativeEventFilter(this);
  } else {
    qCritical() << "[KeyboardEventFilter] no event dispatcher on the main thread: global hotkeys stay silent";
  }
}

KeyboardEventFilter::~KeyboardEventFilter() {
  if (qApp) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread())) {
      dispatcher->removeNativeEventFilter(this);
    }
  }
}

bool KeyboardEventFilter::registerShortcut(quint32 key_code, quint32 modifiers) {
  Display* display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
  if (!display) {
    qWarning() << "registerShortcut() display is null";
    return false;
  }
  if (key_code == 0) {
    qWarning() << "registerShortcut() refused key code 0, which would grab every key";
    return false;
  }
  const Window root = QX11Info::appRootWindow();
  const bool grabbed = forEachLockVariant(display, modifiers, [&](quint32 mask) {
    XGrabKey(display, int(key_code), mask, root, True, GrabModeAsync, GrabModeAsync);
  });
  if (!grabbed) {
    // Some variants may have been granted before one was refused: give them back.
    unregisterShortcut(key_code, modifiers);
  }
  return grabbed;
}

bool KeyboardEventFilter::unregisterShortcut(quint32 key_code, quint32 modifiers) {
  Display* display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
  if (!display || key_code == 0) {
    return false;
  }
  const Window root = QX11Info::appRootWindow();
  return forEachLockVariant(display, modifiers,
                            [&](quint32 mask) { XUngrabKey(display, int(key_code), mask, root); });
}

void KeyboardEventFilter::insert(quint32 key_code, quint32 modifiers, GlobalShortcut* shortcut) {
  QList<GlobalShortcut*>& list = shortcuts_[qMakePair(key_code, modifiers)];
  list.removeAll(shortcut);
  list.append(shortcut);
}

void KeyboardEventFilter::remove(quint32 key_code, quint32 modifiers, GlobalShortcut* shortcut) {
  const auto key = qMakePair(key_code, modifiers);
  auto it = shortcuts_.find(key);
  if (it == shortcuts_.end() || !it->removeAll(shortcut)) {
    return;
  }
  if (it->isEmpty()) {
    shortcuts_.erase(it);
    unregisterShortcut(key_code, modifiers);
  }
}

bool KeyboardEventFilter::nativeEventFilter(const QByteArray& event_type, void* message, long*) {
  if (shortcuts_.isEmpty() || event_type != "xcb_generic_event_t") {
    return false;
  }
  const auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_KEY_PRESS) {
    return false;
  }
  const auto* press = static_cast<xcb_key_press_event_t*>(message);
  const QList<GlobalShortcut*> list =
      shortcuts_.value(qMakePair(quint32(press->detail), quint32(press->state) & kSignificantModifiers));
  GlobalShortcut* shortcut = list.isEmpty() ? nullptr : list.last();
  if (shortcut && shortcut->isRegistered()) {
    emit shortcut->activated();
  }
  // Qt still handles the key as usual.
  return false;
}

}  // namespace service
