#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "qtcef/browser/client_app_browser.h"
#include "tests/frame/frame_test.h"

namespace {

constexpr int kTimeoutMs = 60000;

// A loopback port that nothing listens on right now.
quint16 freePort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) {
    return 0;
  }
  return server.serverPort();
}

bool somethingListens(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(500);
}

}  // namespace

void FrameTest::inheritedFlagsWithoutDebugging_data() {
  QTest::addColumn<QByteArray>("flags");
  QTest::addColumn<QByteArrayList>("expected");
  QTest::newRow("empty") << QByteArray("  ") << QByteArrayList{};
  QTest::newRow("others kept in order") << QByteArray(" --a=1   --b ") << QByteArrayList{"--a=1", "--b"};
  QTest::newRow("port among others")
      << QByteArray("--a --remote-debugging-port=9222 --b") << QByteArrayList{"--a", "--b"};
  QTest::newRow("pipe, address, any case, one dash")
      << QByteArray("--Remote-Debugging-Pipe -remote-debugging-port=1 --remote-debugging-address=0.0.0.0 --c")
      << QByteArrayList{"--c"};
  QTest::newRow("tabs and new lines split like spaces")
      << QByteArray("--a\t--remote-debugging-port=1\n--b") << QByteArrayList{"--a", "--b"};
}

void FrameTest::inheritedFlagsWithoutDebugging() {
  QFETCH(QByteArray, flags);
  QFETCH(QByteArrayList, expected);
  QCOMPARE(qtcef::ClientAppBrowser::inheritedFlagsWithoutDebugging(flags), expected);
}

// An inherited engine flag or Qt's own debugging variable must not open a port from
// which any local user could run script in the page and call the bridge.
void FrameTest::noDebuggingPortFromEnvironment() {
  QTemporaryDir home;
  QVERIFY(home.isValid());
  const quint16 flag_port = freePort();
  const quint16 variable_port = freePort();
  QVERIFY(flag_port && variable_port && flag_port != variable_port);

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  // No bus at all, so that no other test's instance makes this one a second instance.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
  environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                     QStringLiteral("--remote-debugging-port=%1").arg(flag_port));
  environment.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(variable_port));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QStringLiteral(TG_PROGRAM_PATH), QStringList());
  QVERIFY2(program.waitForStarted(kTimeoutMs), "the program did not start");

  // The engine opens its debugging server while it starts, before its first navigation;
  // once the profile records visited links, the server would be listening.
  const QString visited = home.filePath(QStringLiteral(".cache/tarnvik-tune-garden/Cef/UserData/Visited Links"));
  QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(visited); }, kTimeoutMs), "the web engine never started");
  for (int i = 0; i < 6; ++i) {
    QVERIFY2(!somethingListens(flag_port), "a debugging port opened through QTWEBENGINE_CHROMIUM_FLAGS");
    QVERIFY2(!somethingListens(variable_port), "a debugging port opened through QTWEBENGINE_REMOTE_DEBUGGING");
    QTest::qWait(500);
  }
  QCOMPARE(program.state(), QProcess::Running);
  ::kill(pid_t(program.processId()), SIGTERM);
  QVERIFY2(program.waitForFinished(kTimeoutMs), "the program did not end on SIGTERM");
}
