#pragma once

#include <QObject>
#include <QStringList>

namespace service {

class DBusManager;

// Ends the program, kills it, or restarts it with new start-up switches. Ending and
// restarting go through the windows closing (asked for by closeAllWindowsRequested,
// which the wiring place connects to the window manager), so that everything shuts
// down in order;
// a restart command is only stored here and started by main once the application has
// been deleted.
class ProcessManager : public QObject {
  Q_OBJECT

 public:
  ProcessManager();
  ~ProcessManager() override;

  // Starts the stored restart command, if any, as a detached process (an argument
  // list, never a shell). Called once by main after the application is gone.
  static void startPendingRestart();
  // The restart command: the program as invoked, the new switches, then the other
  // current arguments without the old start-up, move and duplicate switches.
  static QStringList buildRestartCommand(const QStringList& current, const QStringList& arguments);
  // Replaces the pending restart command (the program, then its arguments).
  static void storeRestartCommand(const QStringList& command);

  // The D-Bus manager whose MPRIS object a restart takes off the bus first.
  void setDBusManager(DBusManager* dbus_manager);

 public slots:
  void exit();
  void forceExit();
  void restart(const QStringList& arguments);

 signals:
  // Every window is to close; the last one closing ends the main loop, which also ends
  // at once when no window is open.
  void closeAllWindowsRequested();

 private:
  bool exiting_ = false;
  DBusManager* dbus_manager_ = nullptr;
};

}  // namespace service
