/*
 * Binds named actions to hotkeys: global ones as GlobalShortcut grabs made through the filter_
 * member, and in-app ones as application-wide QShortcuts on the shortcut window. Requests arrive
 * as the registerHotkey and unregisterHotkey signals, which are connected to their handlers.
 * Results are reported with an is_global flag and code 0 on success or 1 on failure. Each shortcut
 * carries its action name as a dynamic property, which handleShortcutActivated reads from the
 * sender before emitting onHotkey.
 */
#include "service/keybinder.h"

#include <QDebug>
#include <QShortcut>
#include <QWidget>

#include "base/required_peer.h"
#include "service/global_shortcut.h"
#include "service/web_key_codes.h"

namespace service {

namespace {

// The dynamic property name shared by both kinds of shortcut.
const char kActionName[] = "actionName";

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

Keybinder::Keybinder() : QObject(nullptr) {
  setObjectName(QStringLiteral("keybinder"));
  connect(this, &Keybinder::registerHotkey, this, &Keybinder::handleRegisterHotkey);
  connect(this, &Keybinder::unregisterHotkey, this, &Keybinder::handleUnregisterHotkey);
}

Keybinder::~Keybinder() {
  // Each GlobalShortcut's destructor releases its grab. This runs before the filter_ member is
  // destroyed, which the shortcuts refer to.
  qDeleteAll(global_hotkeys_);
  global_hotkeys_.clear();
}

// Needed before the first in-app registration; shortcuts already made keep the window they were
// made with.
void Keybinder::setShortcutWindow(QWidget* window) {
  shortcut_window_ = window;
}

void Keybinder::handleRegisterHotkey(const QString& action_name, const QVariantList& keys, bool is_global) {
  qDebug() << "register hotkey:" << action_name << keys << boolText(is_global);
  if (is_global) {
    registerGlobalHotkey(action_name, keys);
  } else {
    registerInAppHotkey(action_name, keys);
  }
}

void Keybinder::handleUnregisterHotkey(const QString& action_name, bool is_global) {
  qDebug() << "unregister hotkey:" << action_name << boolText(is_global);
  if (is_global) {
    unregisterGlobalHotkey(action_name);
  } else {
    unregisterInAppHotkey(action_name);
  }
}

void Keybinder::registerGlobalHotkey(const QString& action_name, const QVariantList& keys) {
  // Deleting the earlier shortcut releases its grab before the new one is tried.
  delete global_hotkeys_.take(action_name);
  bool ok = true;
  // A false ok reports failure without touching the filter. The earlier binding is already gone,
  // so a failed re-registration leaves the action unbound.
  const QKeySequence sequence = WebKeyCodes::keysToKeySequence(keys, &ok);
  if (!ok) {
    emit onRegisterHotkeyResult(action_name, true, 1);
    return;
  }
  auto* shortcut = new GlobalShortcut(sequence, &filter_);
  if (!shortcut->registerNow()) {
    qWarning() << "[Keybinder]::registerGlobalHotkey() failed to call" << "registerNow()" << sequence;
    delete shortcut;
    emit onRegisterHotkeyResult(action_name, true, 1);
    return;
  }
  global_hotkeys_.insert(action_name, shortcut);
  // Connected only after a successful grab, so a refused shortcut never reaches the handler.
  connect(shortcut, &GlobalShortcut::activated, this, &Keybinder::handleShortcutActivated);
  shortcut->setProperty(kActionName, action_name);
  emit onRegisterHotkeyResult(action_name, true, 0);
}

void Keybinder::registerInAppHotkey(const QString& action_name, const QVariantList& keys) {
  // Re-registering an action reuses its QShortcut and only changes the key.
  QShortcut* shortcut = in_app_hotkeys_.value(action_name);
  if (!shortcut) {
    if (!base::HasPeer(shortcut_window_.data(), "Keybinder", "window for the in-app shortcuts")) {
      emit onRegisterHotkeyResult(action_name, false, 1);
      return;
    }
    shortcut = new QShortcut(shortcut_window_);
    // Application context makes it fire while any window of the application is active, not only
    // the shortcut window.
    shortcut->setContext(Qt::ApplicationShortcut);
    in_app_hotkeys_.insert(action_name, shortcut);
    connect(shortcut, &QShortcut::activated, this, &Keybinder::handleShortcutActivated);
  }
  // An unknown key code sets the empty sequence: the shortcut stays but never fires.
  bool ok = true;
  shortcut->setKey(WebKeyCodes::keysToKeySequence(keys, &ok));
  shortcut->setProperty(kActionName, action_name);
  shortcut->setEnabled(true);
  emit onRegisterHotkeyResult(action_name, false, 0);
}

void Keybinder::unregisterGlobalHotkey(const QString& action_name) {
  // Reported as success even when no shortcut was bound; deleting the null result of take does
  // nothing.
  emit onUnregisterHotkeyResult(action_name, true, 0);
  delete global_hotkeys_.take(action_name);
}

void Keybinder::unregisterInAppHotkey(const QString& action_name) {
  if (QShortcut* shortcut = in_app_hotkeys_.take(action_name)) {
    shortcut->setEnabled(false);
    // Nothing refers to it any more; a later registration makes a new one.
    shortcut->deleteLater();
  }
  emit onUnregisterHotkeyResult(action_name, false, 0);
}

void Keybinder::handleShortcutActivated() {
  QObject* source = sender();
  if (!source) {
    return;
  }
  const QString action_name = source->property(kActionName).toString();
  // The kind is inferred from the sender's type: any sender that is not a QShortcut is taken as a
  // GlobalShortcut.
  const bool is_global = qobject_cast<QShortcut*>(source) == nullptr;
  qDebug() << "[Keybinder]::handleShortcutActivated()" << " action_name:" << action_name << ",is_global:"
           << boolText(is_global);
  emit onHotkey(action_name, is_global);
}

}  // namespace service
