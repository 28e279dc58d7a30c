#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QPair>

namespace service {

class GlobalShortcut;

// The one native event filter behind every global hotkey: grabs and releases key
// combinations on the X root window and turns a grabbed key press into its shortcut's
// activation. Main thread only (Qt's own X connection, the main thread's dispatcher).
class KeyboardEventFilter : public QAbstractNativeEventFilter {
 public:
  // Installs itself on the main thread's event dispatcher; the destructor removes it.
  KeyboardEventFilter();
  ~KeyboardEventFilter() override;

  // Grabs the combination on the root window, also with each lock modifier (NumLock,
  // CapsLock) held, so the hotkey works whatever their state. False when there is no X
  // display, the key code is 0 (X would read it as every key), or the server refused a
  // grab, for instance because another client holds it; a refusal leaves no partial
  // grab behind and never reaches the program's own X error handler.
  bool registerShortcut(quint32 key_code, quint32 modifiers);
  // Releases what registerShortcut grabbed.
  bool unregisterShortcut(quint32 key_code, quint32 modifiers);

  // Enters `shortcut` as the one a key press with this key code and modifier mask
  // activates; the latest entry for a combination is the one that fires.
  void insert(quint32 key_code, quint32 modifiers, GlobalShortcut* shortcut);
  // Removes the shortcut's entry. The combination's grab is released only when no
  // other shortcut still uses it, so two actions on one combination do not undo each
  // other's grab.
  void remove(quint32 key_code, quint32 modifiers, GlobalShortcut* shortcut);
  bool isEmpty() const { return shortcuts_.isEmpty(); }

  bool nativeEventFilter(const QByteArray& event_type, void* message, long* result) override;

 private:
  // Per combination, its shortcuts in the order they were entered (the last one fires).
  QHash<QPair<quint32, quint32>, QList<GlobalShortcut*>> shortcuts_;
};

}  // namespace service
