#include "service/process_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "service/dbus_manager.h"

namespace service {

namespace {

// The pending restart command: the program, then its arguments. It outlives the
// application object, which is deleted before the command starts.
QStringList g_args;

}  // namespace

ProcessManager::ProcessManager() {
  setObjectName(QStringLiteral("process_manager"));
}

ProcessManager::~ProcessManager() {
  // The next process must not find this one still holding the single-instance name,
  // or it would take itself for a second instance and quit.
  if (!g_args.isEmpty()) {
    releaseRunningInstanceName();
  }
}

void ProcessManager::exit() {
  if (exiting_) {
    return;
  }
  exiting_ = true;
  emit closeAllWindowsRequested();
}

void ProcessManager::forceExit() {
  // The program turns SIGTERM into an orderly shut-down, which cannot run while this
  // slot sleeps: a forced exit takes the signal's default action instead.
  std::signal(SIGTERM, SIG_DFL);
  ::kill(::getpid(), SIGTERM);
  ::sleep(3);
  ::kill(::getpid(), SIGKILL);
}

void ProcessManager::setDBusManager(DBusManager* dbus_manager) {
  dbus_manager_ = dbus_manager;
}

void ProcessManager::restart(const QStringList& arguments) {
  // The new process registers its own MPRIS object; this one must be gone by then.
  if (dbus_manager_) {
    dbus_manager_->unregisterMprisObject();
  } else {
    qCritical() << "[ProcessManager]::restart() no D-Bus manager handed in";
    Q_ASSERT(dbus_manager_);
  }
  storeRestartCommand(buildRestartCommand(QCoreApplication::arguments(), arguments));
  exit();
}

QStringList ProcessManager::buildRestartCommand(const QStringList& current, const QStringList& arguments) {
  static const QStringList kOldStartups = {
      QStringLiteral("--vireola-startup=moverun"), QStringLiteral("--vireola-startup=install"),
      QStringLiteral("--vireola-startup=quitrun"), QStringLiteral("--vireola-startup=restart")};
  static const QStringList kMoveSwitches = {QStringLiteral("--movesrc="), QStringLiteral("--movedest="),
                                            QStringLiteral("--require=")};
  QStringList command;
  if (current.isEmpty()) {
    return command;
  }
  command << current.first() << arguments;
  for (int i = 1; i < current.size(); ++i) {
    const QString& argument = current.at(i);
    bool dropped = kOldStartups.contains(argument) || command.contains(argument);
    for (const QString& prefix : kMoveSwitches) {
      dropped = dropped || argument.startsWith(prefix);
    }
    if (!dropped) {
      command << argument;
    }
  }
  return command;
}

void ProcessManager::storeRestartCommand(const QStringList& command) {
  g_args = command;
  qDebug() << "g_args:" << g_args;
}

void ProcessManager::startPendingRestart() {
  if (g_args.isEmpty()) {
    return;
  }
  QStringList arguments = g_args;
  g_args.clear();
  const QString program = arguments.takeFirst();
  if (!QProcess::startDetached(program, arguments)) {
    qCritical() << "[ProcessManager]::restart() failed to start child process:" << program << arguments;
  }
}

}  // namespace service
