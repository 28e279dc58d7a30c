#pragma once

#include <QKeySequence>
#include <QObject>

namespace service {

class KeyboardEventFilter;

// One global hotkey: an X key grab of one key combination on the root window, made
// through the shared keyboard event filter, which emits `activated` for its key presses.
// Main thread only.
class GlobalShortcut : public QObject {
  Q_OBJECT

 public:
  // Works out the X key code and modifier mask of the sequence's first combination
  // (Shift, Control and Alt; Meta is dropped). A key without an X keysym gets key code
  // 0, which registerNow refuses.
  GlobalShortcut(const QKeySequence& sequence, KeyboardEventFilter* filter);
  // Releases the grab when registered.
  ~GlobalShortcut() override;

  // Grabs the combination and enters this shortcut in the filter; false when the grab
  // was refused.
  bool registerNow();
  bool isRegistered() const { return registered_; }
  quint32 keyCode() const { return key_code_; }
  quint32 modifiers() const { return modifiers_; }

 signals:
  void activated();

 private:
  KeyboardEventFilter* filter_;
  bool registered_ = false;
  quint32 key_code_ = 0;
  quint32 modifiers_ = 0;
};

}  // namespace service
