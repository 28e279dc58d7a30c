/*
 * Tests the process manager and how the program starts: the restart command built from the current
 * arguments, exit and restart inside this test process, a forced exit in a child run of this
 * binary, and first and second starts of the real program on the test's session bus. Each program
 * run gets its own HOME from programEnvironment, so whether its Logs folder appears shows whether
 * it built its managers. RootProbe and PlayerProbe stand for a running instance on a separate
 * connection, and QSignalSpy counts the Raise and OpenUri calls a second start makes on them.
 */
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "app/unix_signal_watcher.h"
#include "service/dbus_manager.h"
#include "service/media_player.h"
#include "service/process_manager.h"
#include "service/signal_manager.h"
#include "tests/common/wired_managers.h"
#include "tests/frame/frame_test.h"

namespace {

// The probes are registered under this name and path, and the observers check the name.
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.tunegarden");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

// Stands in for a running instance's MPRIS interfaces, to see what a second start sends.
class RootProbe : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")

 public:
  explicit RootProbe(QObject* parent) : QDBusAbstractAdaptor(parent) {}

 public slots:
  // Turns the incoming D-Bus Raise call into a signal a QSignalSpy can count.
  void Raise() { emit raised(); }

 signals:
  void raised();
};

class PlayerProbe : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")

 public:
  explicit PlayerProbe(QObject* parent) : QDBusAbstractAdaptor(parent) {}

 public slots:
  // Passes on the URI received over D-Bus so the test can compare it with the expected media file.
  void OpenUri(const QString& uri) { emit opened(uri); }

 signals:
  void opened(const QString& uri);
};

// The program's environment: its own HOME, this test's session bus.
QProcessEnvironment programEnvironment(const QString& home) {
  // The home folder is made before the start; every other variable is copied from this process and
  // only HOME is replaced.
  QDir().mkpath(home);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  return environment;
}

QString logsFolder(const QString& home) {
  // The tests take this folder's presence as the sign that a program built its managers.
  return home + QStringLiteral("/.cache/tarnvik-tune-garden/Logs");
}

}  // namespace

void FrameTest::restartCommand_data() {
  QTest::addColumn<QStringList>("current");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("expected");
  // Per these rows, the program path stays first, the new arguments follow it in their order, old
  // arguments they replace are dropped and the rest follow once each: in the move row the four old
  // switches go and x stays last; an empty current list gives an empty command.
  QTest::newRow("old start-up switch replaced")
      << QStringList{"/p", "--vireola-startup=restart", "a.mp3"} << QStringList{"--vireola-startup=install"}
      << QStringList{"/p", "--vireola-startup=install", "a.mp3"};
  QTest::newRow("other start-up value carried over")
      << QStringList{"/p", "--vireola-startup=other"} << QStringList{"--vireola-startup=restart"}
      << QStringList{"/p", "--vireola-startup=restart", "--vireola-startup=other"};
  QTest::newRow("move switches replaced")
      << QStringList{"/p", "--movesrc=/a", "--movedest=/b", "--require=1", "--vireola-startup=moverun", "x"}
      << QStringList{"--vireola-startup=moverun", "--require=1", "--movesrc=/c", "--movedest=/d"}
      << QStringList{"/p", "--vireola-startup=moverun", "--require=1", "--movesrc=/c", "--movedest=/d", "x"};
  QTest::newRow("duplicates once")
      << QStringList{"/p", "--webargument=a", "--webargument=a", "--vireola-startup=quitrun"}
      << QStringList{"--vireola-startup=restart"} << QStringList{"/p", "--vireola-startup=restart", "--webargument=a"};
  QTest::newRow("no current arguments") << QStringList{} << QStringList{"--vireola-startup=restart"} << QStringList{};
}

void FrameTest::restartCommand() {
  QFETCH(QStringList, current);
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, expected);
  QCOMPARE(service::ProcessManager::buildRestartCommand(current, arguments), expected);
}

void FrameTest::exitEndsLoopAndRestartReleasesName() {
  QDBusConnection observer = QDBusConnection::connectToBus(bus_address_, QStringLiteral("observer-restart"));
  QVERIFY(observer.isConnected());
  // This process is the first instance and holds the name, with an MPRIS object.
  QVERIFY(!service::raiseRunningInstance());
  QVERIFY(observer.interface()->isServiceRegistered(kServiceName));
  // Wired as in the program: its request to close every window goes to the window
  // manager, which (with no window open) ends the loop at once; a restart takes the
  // D-Bus manager's MPRIS object off the bus.
  tests::WiredManagers managers({ManagerId::processManager}, g_app);
  service::ProcessManager* processes = managers.processManager;
  QVERIFY(QDBusConnection::sessionBus().objectRegisteredAt(kObjectPath));
  QCOMPARE(processes->objectName(), QStringLiteral("process_manager"));
  QElapsedTimer timer;
  timer.start();
  // A repeated exit must not disturb the shutdown, and the restart must take the MPRIS object off
  // the bus at once, before the loop runs.
  processes->exit();
  processes->exit();
  processes->restart({QStringLiteral("--vireola-startup=restart")});
  QVERIFY(!QDBusConnection::sessionBus().objectRegisteredAt(kObjectPath));
  g_app->exec();
  // The loop ends no sooner than one second after the first exit call.
  QVERIFY(timer.elapsed() >= 1000);

  // A restart is pending: the name goes with the process manager, before the new
  // process could look for it.
  QVERIFY(observer.interface()->isServiceRegistered(kServiceName));
  managers.destroy({ManagerId::processManager});
  QVERIFY(!observer.interface()->isServiceRegistered(kServiceName));

  // The command starts as an argument list: nothing in it reaches a shell.
  const QString marker = QDir::home().filePath("restarted $(echo shell) & 'x'; y");
  // The marker path holds $(...), &, quotes and ;, so a file with that exact name appears only if
  // touch got the path as one argument; the second startPendingRestart must find nothing left to
  // start, so the removed marker stays gone.
  service::ProcessManager::storeRestartCommand({QStringLiteral("touch"), marker});
  service::ProcessManager::startPendingRestart();
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 30000);
  QVERIFY(QFile::remove(marker));
  // Started once only.
  service::ProcessManager::startPendingRestart();
  QVERIFY(!QFile::exists(marker));
  QDBusConnection::disconnectFromBus(QStringLiteral("observer-restart"));
}

void FrameTest::forceExitKillsProcess() {
  // The parent starts this binary again with TG_FRAME_CHILD set and only this test function, and
  // that child takes this branch.
  if (qgetenv("TG_FRAME_CHILD") == "force-exit") {
    // The child: the program's own SIGTERM handling is in place, and still the forced
    // exit ends the process.
    UnixSignalWatcher watcher;
    // SIGTERM here leads to a quit, a normal end, so only an end by a signal the child does not
    // handle gives the CrashExit the parent checks.
    QObject::connect(&watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);
    service::ProcessManager().forceExit();
    QFAIL("alive after the forced exit");
  }
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TG_FRAME_CHILD"), QStringLiteral("force-exit"));
  // A killed child cannot clean up after itself: its home goes inside this one.
  environment.insert(QStringLiteral("TMPDIR"), QDir::homePath());
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("forceExitKillsProcess")});
  QVERIFY(child.waitForFinished(60000));
  QCOMPARE(child.exitStatus(), QProcess::CrashExit);
  // The QFAIL text would show on standard output had the child gone on past forceExit.
  QVERIFY(!child.readAllStandardOutput().contains("alive after the forced exit"));
}

void FrameTest::firstInstanceStartsAndEndsOnSigterm() {
  // This process may still hold the name from an earlier test; it gives it up so the started
  // program can become the first instance.
  QDBusConnection::sessionBus().unregisterService(kServiceName);
  QDBusConnection observer = QDBusConnection::connectToBus(bus_address_, QStringLiteral("observer-first"));
  QVERIFY(observer.isConnected());
  QVERIFY(!observer.interface()->isServiceRegistered(kServiceName));

  const QString home = QDir::home().filePath("first-instance");
  QProcess program;
  program.setProcessEnvironment(programEnvironment(home));
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(TG_PROGRAM_PATH), QStringList{});
  QVERIFY(program.waitForStarted(60000));
  QTRY_VERIFY_WITH_TIMEOUT(observer.interface()->isServiceRegistered(kServiceName), 60000);
  // The managers exist once the log manager has made its folder.
  QTRY_VERIFY_WITH_TIMEOUT(QDir(logsFolder(home)).exists(), 60000);
  QCOMPARE(program.state(), QProcess::Running);

  // A second start of the program hands over to this one and leaves on its own.
  const QString second_home = QDir::home().filePath("second-program");
  QProcess second;
  second.setProcessEnvironment(programEnvironment(second_home));
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The second start gets a media file; no Logs folder under its own home shows it built no
  // managers, and the first program must still be running afterwards.
  second.start(QStringLiteral(TG_PROGRAM_PATH), {QStringLiteral("/music/a.mp3")});
  QVERIFY(second.waitForFinished(60000));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);
  QVERIFY(!QDir(logsFolder(second_home)).exists());
  QCOMPARE(program.state(), QProcess::Running);

  // terminate sends SIGTERM; the program must end normally with code 0 and then give up the bus
  // name.
  program.terminate();
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!observer.interface()->isServiceRegistered(kServiceName), 30000);
  QDBusConnection::disconnectFromBus(QStringLiteral("observer-first"));
}

void FrameTest::secondInstanceHandsOver_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("media_file");
  QTest::newRow("no media file") << QStringList{QStringLiteral("--vireola-startup=install")} << QString();
  QTest::newRow("media file") << QStringList{QStringLiteral("/music/My Song.mp3")} << QStringLiteral("/music/My Song.mp3");
  // Per this row, notes.txt is passed over and the upper-case .FLAC file is the one opened.
  QTest::newRow("first music file") << QStringList{QStringLiteral("notes.txt"), QStringLiteral("/m/b.FLAC")}
                                    << QStringLiteral("/m/b.FLAC");
}

void FrameTest::secondInstanceHandsOver() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, media_file);
  QDBusConnection::sessionBus().unregisterService(kServiceName);
  // Each data row uses its own named connection, so a probe registered in one row is gone when the
  // next one connects.
  const QString connection_name = QStringLiteral("running-instance-") + QTest::currentDataTag();
  {
    QDBusConnection running = QDBusConnection::connectToBus(bus_address_, connection_name);
    QVERIFY(running.isConnected());
    QObject mpris_object;
    auto* root = new RootProbe(&mpris_object);
    auto* player = new PlayerProbe(&mpris_object);
    // The object is registered before the name, so a program that finds the name can already call
    // Raise and OpenUri on it.
    QVERIFY(running.registerObject(kObjectPath, &mpris_object));
    QVERIFY(running.registerService(kServiceName));
    QSignalSpy raised(root, &RootProbe::raised);
    QSignalSpy opened(player, &PlayerProbe::opened);

    const QString home = QDir::home().filePath(QStringLiteral("second-") + QTest::currentDataTag());
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TG_PROGRAM_PATH), arguments);
    QVERIFY(program.waitForStarted(60000));
    // Every row expects exactly one Raise; only rows with a media file expect an OpenUri.
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 60000);
    if (media_file.isEmpty()) {
      QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 60000);
      // Events are processed once more so a late OpenUri call would reach the spy before it is
      // counted.
      QCoreApplication::processEvents();
      QCOMPARE(opened.count(), 0);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 60000);
      QCOMPARE(opened.at(0).at(0).toString(), media_file);
    }
    // The program may already have ended; otherwise it is waited for.
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // A second instance creates no managers.
    QVERIFY(!QDir(logsFolder(home)).exists());
    // The name and object are released before mpris_object goes out of scope and before the
    // connection is dropped.
    running.unregisterService(kServiceName);
    running.unregisterObject(kObjectPath);
  }
  // Disconnected only after the scope ends, once the local QDBusConnection handle is gone.
  QDBusConnection::disconnectFromBus(connection_name);
}

void FrameTest::noSessionBusRunsAsFirstInstance() {
  const QString home = QDir::home().filePath("no-bus");
  QProcessEnvironment environment = programEnvironment(home);
  // The bus address names a socket that does not exist, so no session bus can be reached.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + "/no-bus-here");
  QProcess program;
  program.setProcessEnvironment(environment);
  // No forwarded error channel here, so standard error is kept and can be read for the message at
  // the end.
  program.start(QStringLiteral(TG_PROGRAM_PATH), QStringList{});
  QVERIFY(program.waitForStarted(60000));
  QTRY_VERIFY_WITH_TIMEOUT(QDir(logsFolder(home)).exists(), 60000);
  QCOMPARE(program.state(), QProcess::Running);
  program.terminate();
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QVERIFY(program.readAllStandardError().contains("no session bus, running as the first instance"));
}

#include "test_process.moc"
