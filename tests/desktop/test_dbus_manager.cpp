/*
 * Exercises the D-Bus manager on the test's private buses in three ways: handing a second program
 * start over to this instance, keeping the service name once the MPRIS object is unregistered, and
 * reading the online state from NetworkManager. A scripted fake NetworkManager runs as a child
 * Python process on the test's system bus and is driven line by line through its standard input.
 * Each command is confirmed by an "OK" line, so a test knows the fake has acted before it checks
 * the manager. The fake must be started, and its state set, before the manager under test is made.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "service/dbus_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "tests/desktop/desktop_test.h"

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.tunegarden");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// The fake NetworkManager of fake_network_manager.py on this test's system bus.
class FakeNetworkManager {
 public:
  // Hands the fake the system bus address that initTestCase put into the environment, and succeeds
  // only once the fake prints READY within 30 s.
  bool start() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TG_SYSTEM_PYTHON), {QStringLiteral(TG_DESKTOP_TEST_DIR "/fake_network_manager.py"),
                                               QString::fromUtf8(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))});
    return process_.waitForStarted(30000) && waitFor("READY");
  }
  // Sends one command and waits until the fake has carried it out.
  bool send(const QByteArray& command) {
    // The newline ends one command line for the fake.
    process_.write(command + '\n');
    return waitFor("OK");
  }
  // Closing standard input ends the command stream; a fake still running after 20 s is killed.
  void stop() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  ~FakeNetworkManager() { stop(); }

 private:
  // Lines other than `word` are read and thrown away. Returns false when 30 s pass, or when the
  // process has exited with no matching line left in its buffer.
  bool waitFor(const QByteArray& word) {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      while (process_.canReadLine()) {
        if (process_.readLine().trimmed() == word) return true;
      }
      // This is checked only after the buffered lines are drained, so a last line written just
      // before exit still counts.
      if (process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(100);
    }
    return false;
  }
  QProcess process_;
};

}  // namespace

void DesktopTest::secondStartReachesMprisObject() {
  service::MediaPlayer player(nullptr);
  service::SignalManager hub;
  service::DBusManager manager(&player, &hub);
  // False here means no other instance answered, so this process now holds the service name that
  // the second start will find.
  QVERIFY(!service::raiseRunningInstance());
  QSignalSpy raised(&hub, &service::SignalManager::onRequestChangeToMain);
  QSignalSpy opened(&hub, &service::SignalManager::onPlayLocalMusic);

  const QString media = QDir::home().filePath(QStringLiteral("handed over.mp3"));
  // The second start gets its own HOME but shares the test's buses, so it finds this instance and
  // hands the media path over; it is expected to exit with code 0.
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), QDir::home().filePath(QStringLiteral("second-home")));
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(QStringLiteral(TG_PROGRAM_PATH), {media});
  QVERIFY(second.waitForStarted(60000));
  QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 60000);
  QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 60000);
  // The plain path, as the second start was given it.
  QCOMPARE(opened.at(0).at(0).toString(), media);
  QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
  QCOMPARE(second.exitCode(), 0);
}

void DesktopTest::unregisterKeepsName() {
  service::MediaPlayer player(nullptr);
  service::SignalManager hub;
  auto* manager = new service::DBusManager(&player, &hub);
  QCOMPARE(manager->objectName(), QStringLiteral("dbus_manager"));
  QVERIFY(!service::raiseRunningInstance());
  QVERIFY(QDBusConnection::sessionBus().objectRegisteredAt(kPath));
  // Only the object goes away: playerctl then fails because no MPRIS object answers, while the
  // service name stays registered.
  manager->unregisterMprisObject();
  QVERIFY(!QDBusConnection::sessionBus().objectRegisteredAt(kPath));
  QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
  const auto result = desktop_test::runTool(QStringLiteral("playerctl"),
                                            {QStringLiteral("--player=tunegarden"), QStringLiteral("status")});
  QVERIFY(result.exit_code != 0);
  delete manager;
}

void DesktopTest::networkStateChanges() {
  FakeNetworkManager network_manager;
  QVERIFY(network_manager.start());
  service::MediaPlayer player(nullptr);
  service::SignalManager hub;
  service::DBusManager manager(&player, &hub);
  QSignalSpy changes(&manager, &service::DBusManager::connectivityChanged);
  // Only the connected and the disconnected state are passed on.
  QVERIFY(network_manager.send("emit 70"));
  // Each send returns once the fake has emitted, but delivery to the manager is asynchronous,
  // hence the timed wait below. Of 70, 60 and 20, only 70 (true) and 20 (false) give a signal.
  QVERIFY(network_manager.send("emit 60"));
  QVERIFY(network_manager.send("emit 20"));
  QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 20000);
  QCOMPARE(changes.at(0).at(0).toBool(), true);
  QCOMPARE(changes.at(1).at(0).toBool(), false);
  // Gives a late signal for 60 time to arrive, so a third emission would be caught by the count
  // below.
  QTest::qWait(200);
  QCOMPARE(changes.count(), 2);
}

void DesktopTest::isOnlineAsksNetworkManager_data() {
  QTest::addColumn<int>("state");  // -1: no NetworkManager on the bus
  QTest::addColumn<bool>("online");
  QTest::newRow("connected globally") << 70 << true;
  QTest::newRow("local connectivity only") << 50 << false;
  QTest::newRow("disconnected") << 20 << false;
  QTest::newRow("asleep") << 10 << false;
  // Without the fake nothing owns NetworkManager's name, and isOnline is expected to report true.
  QTest::newRow("no network manager") << -1 << true;
}

void DesktopTest::isOnlineAsksNetworkManager() {
  QFETCH(int, state);
  QFETCH(bool, online);
  FakeNetworkManager network_manager;
  // For -1 the fake is never started, though its destructor still calls stop on the idle process.
  if (state >= 0) {
    QVERIFY(network_manager.start());
    QVERIFY(network_manager.send("state " + QByteArray::number(state)));
  }
  service::MediaPlayer player(nullptr);
  service::SignalManager hub;
  service::DBusManager manager(&player, &hub);
  QCOMPARE(manager.isOnline(), online);
}
