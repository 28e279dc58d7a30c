#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "service/keyboard_event_filter.h"

class QShortcut;
class QWidget;

namespace service {

class GlobalShortcut;

// Binds the page's named actions to key combinations: in-app hotkeys (shortcuts that
// work while one of the program's windows is active) and global ones (X key grabs that
// work whatever has the focus). Answers every request and reports every press.
// Main thread only.
class Keybinder : public QObject {
  Q_OBJECT

 public:
  Keybinder();
  // Releases every global grab.
  ~Keybinder() override;

  // The window that owns the in-app shortcuts (they die with it); handed in by the
  // wiring place once that window exists, taken back (null) before it goes.
  void setShortcutWindow(QWidget* window);

 signals:
  void registerHotkey(QString action_name, QVariantList keys, bool is_global);
  void unregisterHotkey(QString action_name, bool is_global);
  // error_code 0: success; 1: the global hotkey could not be set up.
  void onRegisterHotkeyResult(QString action_name, bool is_global, int error_code);
  void onUnregisterHotkeyResult(QString action_name, bool is_global, int error_code);
  void onHotkey(QString action_name, bool is_global);

 public slots:
  // Receives the activations of both kinds of shortcut.
  void handleShortcutActivated();

 private slots:
  void handleRegisterHotkey(const QString& action_name, const QVariantList& keys, bool is_global);
  void handleUnregisterHotkey(const QString& action_name, bool is_global);

 private:
  void registerGlobalHotkey(const QString& action_name, const QVariantList& keys);
  void registerInAppHotkey(const QString& action_name, const QVariantList& keys);
  void unregisterGlobalHotkey(const QString& action_name);
  void unregisterInAppHotkey(const QString& action_name);

  // Declared first so that it outlives the shortcuts that use it.
  KeyboardEventFilter filter_;
  QHash<QString, GlobalShortcut*> global_hotkeys_;
  QHash<QString, QPointer<QShortcut>> in_app_hotkeys_;
  QPointer<QWidget> shortcut_window_;
};

}  // namespace service
