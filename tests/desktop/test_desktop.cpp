/*
 * Provides the shared setup for the desktop tests. Each run gets private session and system
 * dbus-daemons, and their addresses go into the environment before any D-Bus connection exists, so
 * the program and every tool it starts use them. runTool runs an external program under a local
 * event loop, which lets this process keep answering D-Bus calls that the tool makes to it.
 * startBus and toneFile supply the buses and a test tone.
 */
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "tests/common/test_environment.h"
#include "tests/desktop/desktop_test.h"

namespace desktop_test {

ToolResult runTool(const QString& program, const QStringList& arguments, int timeout_ms) {
  ToolResult result;
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  // The loop quits when the process finishes, when it reports an error, or after timeout_ms,
  // whichever comes first.
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  process.start(program, arguments);
  // A start that has already failed may have reported its error before the loop ran; entering the
  // loop then would only wait out the timeout.
  if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart) {
    loop.exec();
  }
  // Still running means the timeout ended the loop, so the tool is killed and only the error text
  // is set.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
    result.err = QStringLiteral("timed out: ") + program;
    return result;
  }
  // A crash is reported as -1 rather than as an exit code.
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err += QString::fromUtf8(process.readAllStandardError());
  return result;
}

QString startBus(QProcess& daemon, const QStringList& arguments) {
  // --print-address=1 makes the daemon write its address as one line on standard output.
  daemon.start(QStringLiteral("dbus-daemon"),
               arguments + QStringList{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                       QStringLiteral("--print-address=1")});
  if (!daemon.waitForStarted(30000)) {
    return QString();
  }
  QDeadlineTimer deadline(30000);
  while (!daemon.canReadLine() && !deadline.hasExpired()) {
    daemon.waitForReadyRead(200);
  }
  // Empty when the daemon did not start or printed no line within 30 s; initTestCase treats that
  // as failure.
  return QString::fromUtf8(daemon.readLine()).trimmed();
}

QString toneFile() {
  // Cached after the first success; a failed sox run leaves the path empty, and sox is tried again
  // on the next call.
  static QString path;
  if (path.isEmpty()) {
    const QString made = QDir::home().filePath(QStringLiteral("tone.wav"));
    // Makes a 6-second, 440 Hz stereo sine at 44100 Hz; the 6 seconds match the duration that the
    // MPRIS tests load.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                  QStringLiteral("-c"), QStringLiteral("2"), made,
                                                  QStringLiteral("synth"), QStringLiteral("6"),
                                                  QStringLiteral("sine"), QStringLiteral("440")}) == 0) {
      path = made;
    }
  }
  return path;
}

}  // namespace desktop_test

void DesktopTest::initTestCase() {
  // Every use of either bus in this process and the programs it starts goes to buses
  // of this test's own, so the single-instance name is not shared with parallel tests;
  // the default connections must not exist yet.
  QVERIFY(!QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected());
  session_address_ = desktop_test::startBus(session_bus_, {QStringLiteral("--session")});
  QVERIFY2(!session_address_.isEmpty(), "no private session bus");
  // Qt's default session connection reads this variable when it is first made, which is why no
  // such connection may exist before this line.
  qputenv("DBUS_SESSION_BUS_ADDRESS", session_address_.toUtf8());
  system_address_ = desktop_test::startBus(
      system_bus_, {QStringLiteral("--config-file=") + QStringLiteral(TG_DESKTOP_TEST_DIR "/system_bus.conf")});
  QVERIFY2(!system_address_.isEmpty(), "no private system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", system_address_.toUtf8());
}

void DesktopTest::cleanupTestCase() {
  // Each daemon still up is terminated and given up to 30 s to exit.
  for (QProcess* daemon : {&session_bus_, &system_bus_}) {
    if (daemon->state() != QProcess::NotRunning) {
      daemon->terminate();
      daemon->waitForFinished(30000);
    }
  }
}

TG_TEST_MAIN_APP(DesktopTest)
