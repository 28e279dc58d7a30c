/*
 * Tests the application frame from inside one test program. It covers the argument lists built for
 * the web engine and for Qt, the web query built from the command line, and the settings manager
 * with its defaults and failure cases. It also covers file and text helpers, worker threads and
 * deleting the objects that live on them, the URL table, and the order in which the application's
 * managers are made and deleted. initTestCase gives this process and the programs it starts a
 * private session bus unless TG_FRAME_CHILD is set, and cleanupTestCase ends it. Tests that touch
 * settings remove the file before and after, so each one starts from the defaults.
 */
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QSemaphore>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <functional>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "app/argument_list.h"
#include "base/file_util.h"
#include "base/text_file.h"
#include "service/command_line.h"
#include "service/cookie_jar.h"
#include "service/dbus_manager.h"
#include "service/feedback_manager.h"
#include "service/resources_manager.h"
#include "service/keybinder.h"
#include "service/log_manager.h"
#include "service/popup_menu_manager.h"
#include "service/process_manager.h"
#include "service/proxy_manager.h"
#include "service/signal_manager.h"
#include "service/system_tray_icon.h"
#include "service/settings_manager.h"
#include "service/thread_manager.h"
#include "service/album_cover_cache.h"
#include "service/download_manager.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/lrc_manager.h"
#include "service/media_metadata.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"
#include "service/storage_manager.h"
#include "service/url_manager.h"
#include "tests/common/test_environment.h"
#include "service/skin_manager.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/mini_player.h"
#include "ui/window_manager.h"
#include "tests/frame/frame_test.h"

namespace {

// Converts the list's byte strings from UTF-8, so that QCOMPARE prints readable differences.
QStringList toStrings(const ArgumentList& list) {
  QStringList out;
  for (const QByteArray& s : list.strings()) {
    out << QString::fromUtf8(s);
  }
  return out;
}

// Calls a builder with a C-style argv made from args and returns what it built, or a single marker
// string when the list's argv disagrees with its strings or lacks the closing null.
QStringList runBuilder(void (*builder)(ArgumentList&, int, char**), const QStringList& args) {
  // All byte arrays are made first, so their buffers stay in place while argv points into them.
  QList<QByteArray> bytes;
  for (const QString& a : args) {
    bytes << a.toUtf8();
  }
  QVector<char*> argv;
  for (QByteArray& b : bytes) {
    argv << b.data();
  }
  ArgumentList list;
  // argv carries no closing null itself; the builder gets the count alongside it.
  builder(list, argv.size(), argv.data());
  // argv is null-terminated and matches the strings.
  for (int i = 0; i < list.argc(); ++i) {
    if (QByteArray(list.argv()[i]) != list.strings()[i]) {
      return {QStringLiteral("argv mismatch")};
    }
  }
  // Reading argv()[argc()] relies on the list keeping one null entry past its last string.
  if (list.argv()[list.argc()] != nullptr) {
    return {QStringLiteral("argv not terminated")};
  }
  return toStrings(list);
}

// Once the file is gone, reads fall back to defaults, even for a manager that already exists, as
// settingsDefaultsAndOverrides shows.
void removeSettingsFile() {
  QFile::remove(service::SettingsManager::settingsFilePath());
}

// Runs a callback from its destructor, to see when (and whether) it was deleted.
class DeletionProbe : public QObject {
 public:
  // The callback is moved in and run exactly once, from the destructor, so whatever it captures
  // must outlive the object.
  explicit DeletionProbe(std::function<void()> on_delete) : on_delete_(std::move(on_delete)) {}
  ~DeletionProbe() override { on_delete_(); }

 private:
  std::function<void()> on_delete_;
};

}  // namespace

void FrameTest::initTestCase() {
  // A child run of this program already inherits the parent's bus address.
  if (qEnvironmentVariableIsSet("TG_FRAME_CHILD")) {
    return;  // a child run of one test needs no bus of its own
  }
  // Every use of the session bus in this process and in the programs it starts goes to
  // a bus of its own; the default connection must not exist yet.
  QVERIFY(!QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected());
  // --print-address=1 writes the bus address to standard output, read below as its first line.
  bus_daemon_.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--print-address=1")});
  QVERIFY(bus_daemon_.waitForStarted(30000));
  // Waits for a whole line, since the address may arrive in pieces.
  while (!bus_daemon_.canReadLine()) {
    QVERIFY(bus_daemon_.waitForReadyRead(30000));
  }
  bus_address_ = QString::fromUtf8(bus_daemon_.readLine()).trimmed();
  QVERIFY(!bus_address_.isEmpty());
  // Set before any bus connection is made, the variable sends this process and every program it
  // starts to the private bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.toUtf8());
}

void FrameTest::cleanupTestCase() {
  // No bus was started in a child run, so there is nothing to end.
  if (bus_daemon_.state() == QProcess::NotRunning) {
    return;
  }
  bus_daemon_.terminate();
  bus_daemon_.waitForFinished(30000);
}



void FrameTest::cefArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("hardware");
  QTest::addColumn<QStringList>("expected");
  const QString p = QStringLiteral("/usr/bin/tg");
  // With no hardware-acceleration setting, --disable-gpu=1 is appended at the end.
  QTest::newRow("plain, gpu off by default") << QStringList{p, "a.mp3"} << QString() << QStringList{p, "a.mp3", "--disable-gpu=1"};
  QTest::newRow("debugging port any case dropped")
      << QStringList{p, "--Remote-Debugging-PORT=9222", "--x--remote-debugging-port", "b"} << QString()
      << QStringList{p, "b", "--disable-gpu=1"};
  QTest::newRow("own switches dropped, case-sensitive")
      << QStringList{p, "--vireola-startup=install", "--VIREOLA-startup=x", "--vireolaX", "--movesrc=/a", "--movedest=/b", "--require=1"}
      << QString() << QStringList{p, "--VIREOLA-startup=x", "--disable-gpu=1"};
  // Only the '=' form of movesrc is dropped; the bare switch and the value after it stay.
  QTest::newRow("bare movesrc kept") << QStringList{p, "--movesrc", "/a"} << QString() << QStringList{p, "--movesrc", "/a", "--disable-gpu=1"};
  // A user's own --disable-gpu is passed on, and --disable-gpu=1 is still appended.
  QTest::newRow("user gpu switch reaches the engine") << QStringList{p, "--disable-gpu"} << QString() << QStringList{p, "--disable-gpu", "--disable-gpu=1"};
  // Only a setting of 1 turns acceleration on; 'yes' and 0 both lead to --disable-gpu=1.
  QTest::newRow("acceleration on") << QStringList{p} << QStringLiteral("1") << QStringList{p};
  QTest::newRow("acceleration not a number") << QStringList{p} << QStringLiteral("yes") << QStringList{p, "--disable-gpu=1"};
  QTest::newRow("acceleration 0") << QStringList{p} << QStringLiteral("0") << QStringList{p, "--disable-gpu=1"};
}

void FrameTest::cefArguments() {
  QFETCH(QStringList, args);
  QFETCH(QString, hardware);
  QFETCH(QStringList, expected);
  removeSettingsFile();
  // A null hardware column means no setting is written at all.
  if (!hardware.isNull()) {
    // A short-lived manager is enough, because the value goes to the settings file that the
    // builder's result depends on.
    service::SettingsManager().setValue(QStringLiteral("setting"), QStringLiteral("hardware-acceleration"), hardware);
  }
  QCOMPARE(runBuilder(buildCefArguments, args), expected);
  removeSettingsFile();
}

void FrameTest::qtArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QStringList>("expected");
  const QString p = QStringLiteral("/usr/bin/tg");
  // Qt's list drops GPU switches by prefix and with case, but keeps the program's own switches.
  QTest::newRow("gpu switches dropped") << QStringList{p, "--disable-gpu", "--disable-gpu-compositing", "x"} << QStringList{p, "x"};
  QTest::newRow("own switches kept") << QStringList{p, "--vireola-startup=install", "--movesrc=/a"}
                                     << QStringList{p, "--vireola-startup=install", "--movesrc=/a"};
  QTest::newRow("gpu prefix is case-sensitive") << QStringList{p, "--DISABLE-GPU"} << QStringList{p, "--DISABLE-GPU"};
  // The debugging port is dropped for Qt as well.
  QTest::newRow("no debugging port through Qt either") << QStringList{p, "--remote-debugging-port=9222"} << QStringList{p};
}

void FrameTest::qtArguments() {
  QFETCH(QStringList, args);
  QFETCH(QStringList, expected);
  QCOMPARE(runBuilder(buildQtArguments, args), expected);
}

void FrameTest::commandLineQuery_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("query");
  const QString p = QStringLiteral("tg");
  QTest::newRow("none") << QStringList{p} << QString();
  // Known switches become query items without their dashes, in the order given.
  QTest::newRow("install") << QStringList{p, "--vireola-startup=install", "--require=1"}
                           << QStringLiteral("vireola-startup=install&require=1");
  QTest::newRow("order as given") << QStringList{p, "--require=1", "--vireola-startup=install"}
                                  << QStringLiteral("require=1&vireola-startup=install");
  // moverun puts action=migrate, src and dest in front, percent-encodes the folders ('/a b'
  // becomes %2Fa%20b), and adds require=1 although it was not given.
  QTest::newRow("moverun") << QStringList{p, "--vireola-startup=moverun", "--movesrc=/a b", "--movedest=/c"}
                           << QStringLiteral("action=migrate&src=%2Fa%20b&dest=%2Fc&require=1&vireola-startup=moverun");
  // Without folders, src and dest are still present but empty.
  QTest::newRow("moverun without folders") << QStringList{p, "--vireola-startup=moverun"}
                                           << QStringLiteral("action=migrate&src=&dest=&require=1&vireola-startup=moverun");
  // Only the lower-case value gives the migration form; 'Moverun' is passed on like any other
  // value.
  QTest::newRow("Moverun is general") << QStringList{p, "--vireola-startup=Moverun"} << QStringLiteral("vireola-startup=Moverun");
  // A repeated switch appears as often as given, but every copy carries the last value, here two
  // require=2 items.
  QTest::newRow("twice, last value") << QStringList{p, "--require=1", "--require=2"} << QStringLiteral("require=2&require=2");
  // Unknown switches are left out, and webargument keeps its value with the space encoded.
  QTest::newRow("unknown ignored") << QStringList{p, "--bogus", "--webargument=x y"} << QStringLiteral("webargument=x%20y");
}

void FrameTest::commandLineQuery() {
  QFETCH(QStringList, args);
  QFETCH(QString, query);
  service::CommandLine command_line(args);
  QCOMPARE(command_line.objectName(), QStringLiteral("command_line"));
  const QString result = command_line.webArgument();
  QCOMPARE(result, query);
  // Null and empty are kept apart: with no switches the result is a null string.
  QCOMPARE(result.isNull(), query.isNull());
}

void FrameTest::localMediaFile() {
  // The first argument with a music suffix wins, matched without case; non-music files before it
  // are skipped.
  QCOMPARE(getLocalMediaFile(QStringList{"tg", "notes.txt", "/m/Song.FLAC", "/m/b.mp3"}), QStringLiteral("/m/Song.FLAC"));
  // With the startup switch present, no media file is reported even though one is given.
  QCOMPARE(getLocalMediaFile(QStringList{"tg", "--vireola-startup=install", "a.opus"}), QString());
  // A bare '--require' does not swallow the next argument, so x.wav is still found.
  QCOMPARE(getLocalMediaFile(QStringList{"tg", "--require", "x.wav"}), QStringLiteral("x.wav"));
}

void FrameTest::settingsDefaultsAndOverrides() {
  removeSettingsFile();
  service::SettingsManager settings;
  QCOMPARE(settings.objectName(), QStringLiteral("settings_manager"));
  // These answers come from the manager's defaults, with no settings file present.
  QCOMPARE(settings.value("setting", "hardware-acceleration").toInt(), 0);
  QCOMPARE(settings.value("UIMiniPlayer", "window-position").toPoint(), QPoint(200, 200));
  QCOMPARE(settings.value("UIDesktopLyrics", "window-position").toPoint(), QPoint(300, 300));
  QCOMPARE(settings.value("Proxy", "default-key").toString(), QStringLiteral("null"));
  QCOMPARE(settings.value("ServiceStorage", "cache-capacity").toInt(), 1);
  // Keys with no default give an invalid QVariant, not an empty value.
  QVERIFY(!settings.value("ServiceSkinManager", "current-skin").isValid());
  QVERIFY(!settings.defaultValue("NativeOS", "device-id").isValid());

  settings.setValue("UIMiniPlayer", "window-position", QPoint(5, 7));
  QCOMPARE(settings.value("UIMiniPlayer", "window-position").toPoint(), QPoint(5, 7));
  // defaultValue ignores what was set, while value prefers the stored one.
  QCOMPARE(settings.defaultValue("UIMiniPlayer", "window-position").toPoint(), QPoint(200, 200));
  removeSettingsFile();
  // The same instance sees the default again once the file is gone, so stored values are not held
  // only in memory.
  QCOMPARE(settings.value("UIMiniPlayer", "window-position").toPoint(), QPoint(200, 200));
}

void FrameTest::settingsGarbledFileGivesDefaults() {
  QFile file(service::SettingsManager::settingsFilePath());
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Thirty unreadable bytes stand in the file's place; reads must still give the defaults.
  file.write(QByteArray("\x00\xff[[[=\n==\n[setting\nhardware", 30));
  file.close();
  service::SettingsManager settings;
  QCOMPARE(settings.value("UIMiniPlayer", "window-position").toPoint(), QPoint(200, 200));
  QCOMPARE(settings.value("ServiceStorage", "cache-capacity").toInt(), 1);
  removeSettingsFile();
}

void FrameTest::settingsUnreadableOrUnwritable() {
  removeSettingsFile();
  // A settings "file" that cannot be read as one answers with the defaults.
  QVERIFY(QDir().mkpath(service::SettingsManager::settingsFilePath()));
  {
    service::SettingsManager settings;
    QCOMPARE(settings.value("UIDesktopLyrics", "window-position").toPoint(), QPoint(300, 300));
  }
  QVERIFY(QDir(service::SettingsManager::settingsFilePath()).removeRecursively());

  // A config root that cannot hold files: the write is reported, reads keep working.
  QVERIFY(file_util::GetConfigDir().removeRecursively());
  QFile blocker(file_util::GetUserConfigDir().filePath("tarnvik-tune-garden"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  {
    service::SettingsManager settings;
    // The failed write is logged as critical, and ignoreMessage expects exactly that message.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("setValue\\(\\) failed to write"));
    settings.setValue("Update", "Install", 0);
    // The read gives 1, not the 0 just set, so the failed write stored nothing.
    QCOMPARE(settings.value("Update", "Install").toInt(), 1);
  }
  QVERIFY(blocker.remove());
  // The check passes only if the config folder exists again once the blocker is gone, which leaves
  // later tests a writable root.
  QVERIFY(file_util::GetConfigDir().exists());
}

void FrameTest::settingsAcrossThreads() {
  removeSettingsFile();
  service::SettingsManager settings;
  settings.setValue("NativeOS", "device-id", "abc");
  // A value set on the main thread is read from a pool thread through the same instance.
  const QString seen = QtConcurrent::run([&settings] { return settings.value("NativeOS", "device-id").toString(); }).result();
  QCOMPARE(seen, QStringLiteral("abc"));
  // Concurrent default lookups in different groups must not mix their answers.
  auto worker = [&settings] {
    for (int i = 0; i < 2000; ++i) {
      if (settings.defaultValue("UIDesktopLyrics", "window-position").toPoint() != QPoint(300, 300)) return false;
    }
    return true;
  };
  auto other = QtConcurrent::run(worker);
  bool ok = true;
  for (int i = 0; i < 2000; ++i) {
    // ok turns false at the first wrong answer, yet the loop still runs to the end, so both
    // threads keep overlapping.
    ok = ok && settings.defaultValue("UIMiniPlayer", "window-position").toPoint() == QPoint(200, 200);
  }
  QVERIFY(ok);
  QVERIFY(other.result());
  removeSettingsFile();
}

void FrameTest::fileNames_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<QString>("base");
  QTest::addColumn<bool>("music");
  QTest::newRow("upper-case suffix") << "Song.MP3" << "mp3" << "Song" << true;
  QTest::newRow("bare dot file") << ".bashrc" << "" << ".bashrc" << false;
  QTest::newRow("dot file in folder") << "/home/u/.bashrc" << "bashrc" << ".bashrc" << false;
  QTest::newRow("no dot") << "/x/y/file" << "" << "file" << false;
  QTest::newRow("dot only in folder") << "/m/d.v2/README" << "" << "README" << false;
  QTest::newRow("two dots") << "/music/a.b.mp3" << "mp3" << "a.b" << true;
  QTest::newRow("flac") << "a.FLAC" << "flac" << "a" << true;
  QTest::newRow("opus") << "a.opus" << "opus" << "a" << false;
  QTest::newRow("mp4") << "a.mp4" << "mp4" << "a" << false;
}

void FrameTest::fileNames() {
  QFETCH(QString, path);
  QFETCH(QString, suffix);
  QFETCH(QString, base);
  QFETCH(bool, music);
  QCOMPARE(file_util::GetFileSuffix(path), suffix);
  QCOMPARE(file_util::GetFileBaseName(path), base);
  QCOMPARE(file_util::IsMusicFile(path), music);
}

void FrameTest::uniqueFilePath() {
  const QDir dir = file_util::EnsureSubDir(QDir::home(), "unique");
  auto touch = [&dir](const QString& name) {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly);
  };
  // A free name comes back unchanged.
  QCOMPARE(file_util::GetUniqueFilePath(dir.filePath("free.jpg")), dir.filePath("free.jpg"));
  QVERIFY(touch("cover.jpg"));
  QVERIFY(touch("cover(1).jpg"));
  // With cover.jpg and cover(1).jpg taken, the counter moves on to (2) and goes before the suffix.
  QCOMPARE(file_util::GetUniqueFilePath(dir.filePath("cover.jpg")), dir.filePath("cover(2).jpg"));
  QVERIFY(touch("README"));
  // Without a suffix, the counter goes at the end of the name.
  QCOMPARE(file_util::GetUniqueFilePath(dir.filePath("README")), dir.filePath("README(1)"));
  // A dot in a folder name is not a suffix.
  const QDir dotted = file_util::EnsureSubDir(dir, "d.v2");
  QVERIFY(QFile(dotted.filePath("README")).open(QIODevice::WriteOnly));
  QCOMPARE(file_util::GetUniqueFilePath(dotted.filePath("README")), dotted.filePath("README(1)"));
  QCOMPARE(file_util::GetStringMd5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

void FrameTest::textFiles() {
  const QString path = QDir::home().filePath("t.txt");
  QVERIFY(base::WriteTestFile(path, QStringLiteral("héllo\n")));
  QString content = "x";
  // content starts as "x", so the successful read can be seen to have replaced it.
  QVERIFY(base::ReadTextFile(path, &content));
  QCOMPARE(content, QStringLiteral("héllo\n"));
  QCOMPARE(file_util::ReadTextFileContent(path), QStringLiteral("héllo\n"));
  content = "untouched";
  // On failure, the output string is left as it was.
  QVERIFY(!base::ReadTextFile(QDir::home().filePath("missing.txt"), &content));
  QCOMPARE(content, QStringLiteral("untouched"));
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("WriteTestFile\\(\\) failed!.*no/such/dir"));
  QVERIFY(!base::WriteTestFile(QDir::home().filePath("no/such/dir/t.txt"), "x"));
  // A write that does not reach the disk is no success.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("WriteTestFile\\(\\) failed!.*/dev/full"));
  // /dev/full opens but refuses the data, so a write of 100000 characters must be reported as
  // failed.
  QVERIFY(!base::WriteTestFile(QStringLiteral("/dev/full"), QString(100000, QLatin1Char('x'))));
  QVERIFY(file_util::ReadTextFileContent(QDir::home().filePath("missing.txt")).isEmpty());

  // GB18030 bytes of two Chinese characters.
  const QString gbk_path = QDir::home().filePath("g.cue");
  QFile gbk(gbk_path);
  QVERIFY(gbk.open(QIODevice::WriteOnly));
  gbk.write("\xc4\xe3\xba\xc3");
  gbk.close();
  QCOMPARE(file_util::ReadGBKTextFileContent(gbk_path), QString::fromUtf8("你好"));
  // The custom-scheme URL's path is percent-decoded and mapped under :/webapp.
  QCOMPARE(base::GetWebappResourcePath(QUrl("vireola://vireola/pub/a%20b.html")), QStringLiteral(":/webapp/pub/a b.html"));
  QVERIFY(file_util::GetCacheDir().exists());
  QVERIFY(file_util::GetCacheDir().absolutePath().endsWith("/.cache/tarnvik-tune-garden"));
  QVERIFY(file_util::GetConfigDir().absolutePath().endsWith("/.config/tarnvik-tune-garden"));
}

void FrameTest::threadManagerThreads() {
  service::ThreadManager threads;
  QCOMPARE(threads.objectName(), QStringLiteral("thread_manager"));
  // The five threads are paired by index with their expected priorities.
  const QThread* all[] = {threads.downloadThread, threads.mediaCacheThread, threads.backgroundThread,
                          threads.storageThread, threads.libraryThread};
  const QThread::Priority priorities[] = {QThread::NormalPriority, QThread::LowPriority, QThread::LowestPriority,
                                          QThread::NormalPriority, QThread::NormalPriority};
  for (int i = 0; i < 5; ++i) {
    QVERIFY(all[i]->isRunning());
    QCOMPARE(all[i]->priority(), priorities[i]);
  }
}

void FrameTest::workerObjectDeletedAfterItsSlot() {
  service::ThreadManager threads;
  std::atomic<bool> slot_returned{false};
  std::atomic<int> deleted_after_slot{-1};
  // The probe sets deleted_after_slot to 1 when its destructor runs after the slot returned and 0
  // when before; the value stays -1 if it is never deleted.
  auto* object = new DeletionProbe([&] { deleted_after_slot = slot_returned ? 1 : 0; });
  // Moved to the storage thread, the probe gets the queued lambda below run on that thread.
  object->moveToThread(threads.storageThread);
  QSemaphore started;
  QMetaObject::invokeMethod(
      object,
      [&] {
        started.release();
        // A slot in the middle of slow work.
        QThread::msleep(300);
        slot_returned = true;
      },
      Qt::QueuedConnection);
  // Waiting for the slot to start makes deleteObject meet a busy thread.
  started.acquire();
  // deleteObject must let the running slot finish, delete the object after it, and leave the
  // storage thread finished, all within the 60 s allowed.
  QVERIFY(service::ThreadManager::deleteObject(object, 60000));
  QCOMPARE(deleted_after_slot.load(), 1);
  QVERIFY(threads.storageThread->isFinished());
  // Objects on the main thread are simply deleted.
  bool deleted = false;
  // Even with a 0 ms limit, an object on the main thread is deleted at once.
  QVERIFY(service::ThreadManager::deleteObject(new DeletionProbe([&] { deleted = true; }), 0));
  QVERIFY(deleted);
}

void FrameTest::workerObjectBusyTooLongIsKept() {
  service::ThreadManager threads;
  std::atomic<bool> deleted{false};
  auto* object = new DeletionProbe([&] { deleted = true; });
  object->moveToThread(threads.libraryThread);
  QSemaphore started;
  QSemaphore gate;
  QMetaObject::invokeMethod(
      object,
      [&] {
        started.release();
        // The slot blocks on gate, so the thread stays busy until the test releases it.
        gate.acquire();
      },
      Qt::QueuedConnection);
  started.acquire();
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("thread still busy"));
  // With only 100 ms, deleteObject gives up, logs 'thread still busy', returns false and leaves
  // the object alive.
  QVERIFY(!service::ThreadManager::deleteObject(object, 100));
  QVERIFY(!deleted);
  gate.release();
  // Once the gate opens, the thread must end within 60 s; the test then deletes the object itself.
  QVERIFY(threads.libraryThread->wait(60000));
  delete object;
  QVERIFY(deleted);
}

void FrameTest::urlTable() {
  service::UrlManager urls;
  // An unknown key gives a null string.
  QCOMPARE(urls.getUrl("statis"), QString());
  urls.initUrls({{"statis", "http://a/s"}, {"feedback", "http://a/f"}, {"port", 8080}});
  // Non-string values are kept as text, so 8080 comes back as "8080".
  QCOMPARE(urls.getUrl("port"), QStringLiteral("8080"));
  urls.initUrls({{"statis", "http://b/s"}});
  // A later initUrls replaces only the keys it names and keeps the rest.
  QCOMPARE(urls.getUrl("statis"), QStringLiteral("http://b/s"));
  QCOMPARE(urls.getUrl("feedback"), QStringLiteral("http://a/f"));
}

namespace {

// The application's managers in their creation order and in their deletion order, as
// the program is specified to make and delete them.
const QStringList kCreationOrder = {
    "signalManager",   "logManager",       "threadManager",   "settingsManager", "resourcesManager",
    "commandLine",     "feedbackManager",  "keybinder",       "localMusicManager", "localMusicSlave",
    "albumCoverCache", "downloadManager",  "skinManager",     "mediaPlayerCache", "mediaMetadata",
    "mediaPlayer",     "dbusManager",      "cookieJar",       "urlManager",      "systemTrayIcon",
    "popupMenuManager", "processManager",  "storageManager",  "lrcManager",      "proxyManager",
    "desktopLyrics",   "miniPlayer",       "windowManager"};
// Deletion is not creation reversed: cookieJar goes first and logManager last.
const QStringList kDeletionOrder = {
    "cookieJar",        "commandLine",     "dbusManager",      "feedbackManager", "keybinder",
    "localMusicManager", "localMusicSlave", "lrcManager",      "desktopLyrics",   "miniPlayer",
    "windowManager",    "mediaPlayer",     "popupMenuManager", "proxyManager",    "processManager",
    "resourcesManager", "signalManager",   "skinManager",      "systemTrayIcon",  "urlManager",
    "mediaMetadata",    "storageManager",  "settingsManager",  "albumCoverCache", "downloadManager",
    "mediaPlayerCache", "threadManager",   "logManager"};

// Maps wiring ids to their names, keeping the list's order.
QStringList names(const QList<ManagerId>& ids) {
  QStringList result;
  for (const ManagerId id : ids) {
    result << QString::fromLatin1(ManagerWiring::name(id));
  }
  return result;
}

// The managers of a list that this program has, in the list's order.
QStringList built(const QStringList& order) {
  // Keeps each name from the given list whose manager isBuilt reports, so names the list lacks are
  // never added.
  QStringList result;
  for (const ManagerId id : ManagerWiring::creationOrder()) {
    if (ManagerWiring::isBuilt(id) && order.contains(QString::fromLatin1(ManagerWiring::name(id)))) {
      result << QString::fromLatin1(ManagerWiring::name(id));
    }
  }
  // Sorting by position in the given list makes the result follow that list, whatever order
  // creationOrder has.
  std::sort(result.begin(), result.end(),
            [&order](const QString& a, const QString& b) { return order.indexOf(a) < order.indexOf(b); });
  return result;
}

// Each manager of the set by its member name (null members left out).
QList<QPair<QString, QObject*>> managerObjects(const Managers& m) {
  // The pairs cover all 28 members under the names used in the order tables, so after nulls are
  // removed the count equals the managers the application really has.
  QList<QPair<QString, QObject*>> objects = {
      {"signalManager", m.signalManager},       {"logManager", m.logManager},
      {"threadManager", m.threadManager},       {"settingsManager", m.settingsManager},
      {"commandLine", m.commandLine},           {"keybinder", m.keybinder},
      {"localMusicManager", m.localMusicManager},
      {"localMusicSlave", m.localMusicSlave},   {"albumCoverCache", m.albumCoverCache},
      {"downloadManager", m.downloadManager},   {"mediaPlayerCache", m.mediaPlayerCache},
      {"mediaMetadata", m.mediaMetadata},       {"mediaPlayer", m.mediaPlayer},
      {"urlManager", m.urlManager},             {"systemTrayIcon", m.systemTrayIcon},
      {"popupMenuManager", m.popupMenuManager}, {"processManager", m.processManager},
      {"storageManager", m.storageManager},     {"lrcManager", m.lrcManager},
      {"proxyManager", m.proxyManager},         {"windowManager", m.windowManager},
      {"resourcesManager", m.resourcesManager}, {"feedbackManager", m.feedbackManager},
      {"dbusManager", m.dbusManager},           {"cookieJar", m.cookieJar},
      {"skinManager", m.skinManager},           {"desktopLyrics", m.desktopLyrics},
      {"miniPlayer", m.miniPlayer}};
  // Null members, for managers this program lacks or after deleteManagers, are removed.
  objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& entry) { return !entry.second; }),
                objects.end());
  return objects;
}

}  // namespace

void FrameTest::managersCreatedAndDeletedInOrder() {
  // The wiring's tables hold all 28 managers in both orders.
  QCOMPARE(names(ManagerWiring::creationOrder()), kCreationOrder);
  QCOMPARE(names(ManagerWiring::deletionOrder()), kDeletionOrder);

  // The sequences the wiring goes through: the managers this program has, in order.
  {
    Managers managers;
    // A separate Managers set, filled by its own wiring and apart from g_app's members.
    ManagerWiring wiring(managers, g_app, nullptr);
    QStringList created;
    QStringList deleted;
    // The created and deleting hooks record each id as the wiring reaches it.
    wiring.created = [&created](ManagerId id) { created << QString::fromLatin1(ManagerWiring::name(id)); };
    wiring.deleting = [&deleted](ManagerId id) { deleted << QString::fromLatin1(ManagerWiring::name(id)); };
    wiring.create();
    // The recorded sequences are compared with the tables filtered to the managers this program
    // builds.
    QCOMPARE(created, built(kCreationOrder));
    wiring.destroy();
    QCOMPARE(deleted, built(kDeletionOrder));
  }

  // The application's own set: every manager it has is made, named and on no parent;
  // the deletions, seen from the objects themselves, follow the deletion order.
  QVERIFY(g_app);
  // The application must still be without managers here, so that initManagers makes the only set.
  QVERIFY(!g_app->signalManager);
  g_app->initManagers();
  const QList<QPair<QString, QString>> object_names = {
      {"signalManager", "signal_manager"},   {"logManager", "log_manager"},
      {"threadManager", "thread_manager"},   {"settingsManager", "settings_manager"},
      {"commandLine", "command_line"},       {"urlManager", "url_manager"},
      {"processManager", "process_manager"}, {"proxyManager", "proxy_manager"},
      {"windowManager", "window_manager"},   {"localMusicManager", "local_music_library"},
      {"localMusicSlave", "local_music_slave"}, {"albumCoverCache", "album_cover_cache"},
      {"downloadManager", "download_manager"}, {"mediaPlayerCache", "media_player_cache"},
      {"mediaMetadata", "media_metadata"},   {"mediaPlayer", "mediaplayer"},
      {"storageManager", "storage_manager"}, {"lrcManager", "lrc_manager"},
      {"resourcesManager", "resources_manager"}, {"feedbackManager", "feedback_manager"},
      {"dbusManager", "dbus_manager"},       {"cookieJar", "cookie_jar"},
      {"keybinder", "keybinder"},            {"systemTrayIcon", "system_tray_icon"},
      {"popupMenuManager", "popup_menu_manager"},
      {"skinManager", "skin_manager"},       {"desktopLyrics", "desktop_lyrics"},
      {"miniPlayer", "mini_player"}};
  const QList<QPair<QString, QObject*>> objects = managerObjects(*g_app);
  // Every built manager must appear as a non-null member.
  QCOMPARE(objects.size(), built(kCreationOrder).size());
  QStringList deleted;
  for (const auto& entry : objects) {
    QObject* object = entry.second;
    const auto name = std::find_if(object_names.begin(), object_names.end(),
                                   [&entry](const auto& known) { return known.first == entry.first; });
    QVERIFY2(name != object_names.end(), qPrintable(entry.first));
    QCOMPARE(object->objectName(), name->second);
    QVERIFY(!object->parent());
    const QString member = entry.first;
    // A child on the main thread reports its manager's deletion (the media player drops
    // its own connections on its way out); one on a worker thread reports itself.
    QObject* reporter = object->thread() == QThread::currentThread() ? new QObject(object) : object;
    // The member name is captured by value, since the signal fires after this loop has ended.
    QObject::connect(reporter, &QObject::destroyed, [&deleted, member] { deleted << member; });
  }
  // Each worker-thread manager is on its thread.
  const service::ThreadManager* threads = g_app->threadManager;
  QCOMPARE(g_app->albumCoverCache->thread(), threads->downloadThread);
  QCOMPARE(g_app->downloadManager->thread(), threads->downloadThread);
  QCOMPARE(g_app->mediaPlayerCache->thread(), threads->mediaCacheThread);
  QCOMPARE(g_app->localMusicSlave->thread(), threads->backgroundThread);
  QCOMPARE(g_app->mediaMetadata->thread(), threads->backgroundThread);
  QCOMPARE(g_app->storageManager->thread(), threads->storageThread);
  QCOMPARE(g_app->localMusicManager->thread(), threads->libraryThread);
  // The media player stays on the main thread.
  QCOMPARE(g_app->mediaPlayer->thread(), QThread::currentThread());
  // Making the managers leaves a Logs folder in the cache folder.
  QVERIFY(file_util::GetCacheDir().exists("Logs"));
  // A QPointer becomes null when its thread object is deleted, which is checked at the end.
  QPointer<QThread> worker = g_app->threadManager->backgroundThread;
  g_app->deleteManagers();
  // The destroyed signals must come in the filtered deletion order.
  QCOMPARE(deleted, built(kDeletionOrder));
  // deleteManagers also resets every member to null.
  QVERIFY(managerObjects(*g_app).isEmpty());
  // No worker thread is left running.
  QVERIFY(!worker);
}

void FrameTest::applicationIdentity() {
  QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tarnvik-tune-garden"));
  QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0"));
  // The program's own translation is installed whatever the locale.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QString::fromUtf8("曲园"));
  // The application keeps running when its last window closes.
  QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
  QVERIFY(!QGuiApplication::windowIcon().isNull());
}

void FrameTest::quitLoopAfterOneSecond() {
  QElapsedTimer timer;
  timer.start();
  // After quitCefMessageLoop, exec must still run for at least a second before it returns.
  g_app->quitCefMessageLoop();
  g_app->exec();
  QVERIFY(timer.elapsed() >= 1000);
}

TG_TEST_MAIN_APP(FrameTest)
