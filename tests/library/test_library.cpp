#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

#include "app/application.h"
#include "base/file_util.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "service/database_worker.h"
#include "service/filesystem_watcher.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/media_metadata.h"
#include "service/signal_manager.h"
#include "service/thread_manager.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"
#include "ui/views/web_view.h"

namespace {

QStringList column(const QVariantList& rows, const QString& name) {
  QStringList out;
  for (const QVariant& row : rows) {
    out << row.toMap().value(name).toString();
  }
  return out;
}

// Runs a no-op on the object's thread and waits for it: every request queued there
// before has been handled when this returns.
void drain(QObject* object) {
  QMetaObject::invokeMethod(object, [] {}, Qt::BlockingQueuedConnection);
}

// Waits until the spy has seen count emissions. The spy may fill before anyone waits,
// since the signals come from other threads.
bool waitForCount(QSignalSpy& spy, int count, int timeout_ms = 120000) {
  return QTest::qWaitFor([&spy, count]() { return spy.size() >= count; }, timeout_ms);
}

bool makeDir(const QString& path) {
  return QDir().mkpath(path);
}

bool touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The watcher's signals as one ordered log, each entry "signal|arg|arg...".
class WatchLog : public QObject {
 public:
  explicit WatchLog(service::FilesystemWatcher* watcher) {
    using W = service::FilesystemWatcher;
    connect(watcher, &W::fileAdded, this, [this](const QString& a) { add({"fileAdded", a}); });
    connect(watcher, &W::fileAddedRelative, this,
            [this](const QString& a, const QString& b, const QString& c) { add({"fileAddedRelative", a, b, c}); });
    connect(watcher, &W::fileDeleted, this, [this](const QString& a) { add({"fileDeleted", a}); });
    connect(watcher, &W::fileDeletedRelative, this,
            [this](const QString& a, const QString& b, const QString& c) { add({"fileDeletedRelative", a, b, c}); });
    connect(watcher, &W::folderAdded, this, [this](const QString& a) { add({"folderAdded", a}); });
    connect(watcher, &W::folderAddedRelative, this,
            [this](const QString& a, const QString& b) { add({"folderAddedRelative", a, b}); });
    connect(watcher, &W::folderDeleted, this, [this](const QString& a) { add({"folderDeleted", a}); });
    connect(watcher, &W::folderDeletedRelative, this,
            [this](const QString& a, const QString& b) { add({"folderDeletedRelative", a, b}); });
  }
  QStringList entries;

 private:
  void add(const QStringList& parts) { entries << parts.join(QLatin1Char('|')); }
};

bool run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning() << program << args << process.readAllStandardError();
    return false;
  }
  return true;
}

// A tagged MP3 of the given length (a quiet tone), made once per kind and copied.
QString makeMp3(const QString& folder, double seconds, const QString& title, const QString& artist,
                const QString& album) {
  const QString wav = folder + QStringLiteral("/tone.wav");
  const QString mp3 = folder + QStringLiteral("/%1-%2.mp3")
                                   .arg(seconds)
                                   .arg(QString::fromLatin1(
                                       QCryptographicHash::hash((title + artist + album).toUtf8(), QCryptographicHash::Md5)
                                           .toHex()));
  if (QFile::exists(mp3)) {
    return mp3;
  }
  QStringList lame{"--quiet", "-b", "32"};
  if (!title.isNull()) {
    lame << "--tt" << title;
  }
  if (!artist.isNull()) {
    lame << "--ta" << artist;
  }
  if (!album.isNull()) {
    lame << "--tl" << album;
  }
  lame << wav << mp3;
  if (!run("sox", {"-n", "-r", "8000", "-c", "1", wav, "synth", QString::number(seconds), "sine", "440"}) ||
      !run("lame", lame)) {
    return QString();
  }
  QFile::remove(wav);
  return mp3;
}

bool copyTo(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  return QFile::copy(from, to);
}

QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace

class LibraryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  // Database worker. The first test is the first to need the pinyin table.
  void pinyinTableLoadsOnceAcrossThreads();
  void rowValueTypes();
  void execStatements_data();
  void execStatements();
  void failedStatementRollsBack();
  void execTransaction_data();
  void execTransaction();
  void boundValuesStayValues();
  void closedWorker();
  void pinyinConversion_data();
  void pinyinConversion();
  void pinyinOrder();
  void busyConnectionWaits();

  // Filesystem watcher.
  void watcherFileEvents();
  void watcherFolderMovedIn();
  void watcherFolderDeletedAndMovedOut();
  void watcherUnknownWatchKeepsLaterEvents();
  void watcherTwiceAndRemoved();
  void watcherLinkLoop();
  void watcherLinksVisitEachFolderOnce();
  void watcherRootAsGiven();

  // Local music library.
  void scanImportsSongs();
  void scanProgressBatches();
  void scanMissingFolder();
  void scanMyMusic();
  void scanCueSheet();
  void removeItems();
  void removeLibraryByKey();
  void watchedFolderFollowsFiles();

  // The page's SQL.
  void pageSql_data();
  void pageSql();
  void pageSqlDuringScan();

  // The page's music_library object, end to end.
  void pageDrivesTheLibrary();

 private:
  // Fresh library managers on a fresh database.
  void startLibrary();
  QVariantList query(const QString& sql, const QVariantList& values = {});
  QString offlineDbPath() const { return file_util::GetConfigDir().absoluteFilePath("OfflineLibrary.db"); }
  // Runs an add request and waits for its end; the progress counts land in progress.
  QVariantMap addLibrary(const QString& key, int song_limit, QList<int>* progress = nullptr, int* observed = nullptr);
  QString fixtureDir() const { return tmp_->filePath("fixtures"); }

  // A watcher on the background thread, watching root; the log fills as events arrive.
  service::FilesystemWatcher* startWatcher(const QString& root, WatchLog** log);

  QString dbPath() const { return tmp_->filePath(QStringLiteral("test.db")); }

  tests::WiredManagers* wired_ = nullptr;
  QTemporaryDir* tmp_ = nullptr;
  QObject* owner_ = nullptr;
  service::DatabaseWorker* db_ = nullptr;
};

void LibraryTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::mediaMetadata});
}

void LibraryTest::cleanupTestCase() {
  delete wired_;
  wired_ = nullptr;
}

void LibraryTest::init() {
  tmp_ = new QTemporaryDir;
  QVERIFY(tmp_->isValid());
  owner_ = new QObject;
  db_ = new service::DatabaseWorker(owner_);
  QVERIFY(db_->open(dbPath()));
}

void LibraryTest::cleanup() {
  // Deleted on their own threads, after the slot in hand; the threads go on.
  wired_->destroy({ManagerId::localMusicManager, ManagerId::localMusicSlave});
  delete owner_;
  owner_ = nullptr;
  db_ = nullptr;
  delete tmp_;
  tmp_ = nullptr;
}

void LibraryTest::rowValueTypes() {
  bool ok = false;
  const QVariantList rows = db_->exec(
      QStringLiteral("SELECT 1 AS a, 2.5 AS b, 'x' AS c, NULL AS d, 1700000000000 AS e, x'61620063' AS f, "
                     "x'' AS g, 7 AS a2, 8 AS a2"),
      &ok);
  QVERIFY(ok);
  QCOMPARE(rows.size(), 1);
  const QVariantMap row = rows[0].toMap();
  QCOMPARE(row.value("a").type(), QVariant::Double);
  QCOMPARE(row.value("a").toDouble(), 1.0);
  QCOMPARE(row.value("b").type(), QVariant::Int);
  QCOMPARE(row.value("b").toInt(), 2);
  QCOMPARE(row.value("c"), QVariant(QStringLiteral("x")));
  QVERIFY(row.contains("d"));
  QVERIFY(!row.value("d").isValid());
  QCOMPARE(row.value("e").toDouble(), 1700000000000.0);
  QCOMPARE(row.value("f").toString(), QStringLiteral("ab"));
  QVERIFY(row.value("g").toString().isNull());
  QCOMPARE(row.value("a2").toDouble(), 8.0);
}

void LibraryTest::execStatements_data() {
  QTest::addColumn<bool>("asList");
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<int>("rowsInTable");

  QTest::newRow("insert then select") << false
                                      << "INSERT INTO t VALUES ('one'); SELECT v FROM t;" << true
                                      << QStringList{"one"} << 1;
  QTest::newRow("empty text") << false << "" << true << QStringList{} << 0;
  QTest::newRow("only blanks and separators") << false << " ; ;  " << true << QStringList{} << 0;
  QTest::newRow("literal split at its ';'") << false << "SELECT 'a;b' AS v" << false << QStringList{} << 0;
  QTest::newRow("list element runs its first statement") << true
                                                       << "INSERT INTO t VALUES ('one'); INSERT INTO t VALUES ('two')"
                                                       << true << QStringList{} << 1;
  QTest::newRow("syntax error stops the rest") << false
                                               << "INSERT INTO t VALUES ('one'); SELEC 1; INSERT INTO t VALUES ('two')"
                                               << false << QStringList{} << 1;
  QTest::newRow("open transaction committed at the end") << false
                                                         << "BEGIN; INSERT INTO t VALUES ('one')" << true
                                                         << QStringList{} << 1;
}

void LibraryTest::execStatements() {
  QFETCH(bool, asList);
  QFETCH(QString, sql);
  QFETCH(bool, ok);
  QFETCH(QStringList, values);
  QFETCH(int, rowsInTable);

  bool created = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE)"), &created);
  QVERIFY(created);
  bool result = !ok;
  const QVariantList rows = asList ? db_->exec(QStringList{sql}, &result) : db_->exec(sql, &result);
  QCOMPARE(result, ok);
  QCOMPARE(column(rows, "v"), values);

  // What landed is visible to a second connection: nothing is left uncommitted.
  QObject other_owner;
  service::DatabaseWorker other(&other_owner);
  QVERIFY(other.open(dbPath()));
  bool counted = false;
  const QVariantList count = other.exec(QStringLiteral("SELECT count(*) AS n FROM t"), &counted);
  QVERIFY(counted);
  QCOMPARE(count[0].toMap().value("n").toInt(), rowsInTable);
}

void LibraryTest::failedStatementRollsBack() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE); INSERT INTO t VALUES ('a')"), &ok);
  QVERIFY(ok);

  // A constraint violation is a failure, and the transaction it was part of goes.
  const QVariantList rows = db_->exec(
      QStringList{"BEGIN", "INSERT INTO t VALUES ('b')", "INSERT INTO t VALUES ('a')", "INSERT INTO t VALUES ('c')"}, &ok);
  QVERIFY(!ok);
  QVERIFY(rows.isEmpty());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), QStringList{"a"});
  QVERIFY(ok);
  QVERIFY(sqlite3_get_autocommit(db_->handle()));

  // The next transaction is not blocked by a leftover one.
  db_->exec(QStringList{"BEGIN", "INSERT INTO t VALUES ('d')"}, &ok);
  QVERIFY(ok);
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), (QStringList{"a", "d"}));
}

void LibraryTest::execTransaction_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("values");

  QTest::newRow("one insert") << "INSERT INTO t VALUES ('x');" << true << QStringList{"a", "x"};
  QTest::newRow("two inserts") << "INSERT INTO t VALUES ('x');INSERT INTO t VALUES ('y');" << true
                               << QStringList{"a", "x", "y"};
  QTest::newRow("failing statement rolls back") << "INSERT INTO t VALUES ('x');INSERT INTO t VALUES ('a');" << false
                                                << QStringList{"a"};
  QTest::newRow("syntax error rolls back") << "INSERT INTO t VALUES ('x');INSRT;" << false << QStringList{"a"};
}

void LibraryTest::execTransaction() {
  QFETCH(QString, sql);
  QFETCH(bool, ok);
  QFETCH(QStringList, values);

  bool done = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE); INSERT INTO t VALUES ('a')"), &done);
  QVERIFY(done);
  bool result = !ok;
  db_->execTransaction(sql, &result);
  QCOMPARE(result, ok);
  QVERIFY(sqlite3_get_autocommit(db_->handle()));
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &done), "v"), values);
  // A later transaction begins normally.
  db_->execTransaction(QStringLiteral("INSERT INTO t VALUES ('z');"), &result);
  QVERIFY(result);
}

void LibraryTest::boundValuesStayValues() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT, n INTEGER)"), &ok);
  QVERIFY(ok);
  const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
  db_->execBound(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {hostile, 42}, &ok);
  QVERIFY(ok);
  const QVariantList rows = db_->execBound(QStringLiteral("SELECT v, n FROM t WHERE v = ?"), {hostile}, &ok);
  QVERIFY(ok);
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0].toMap().value("v").toString(), hostile);
  QCOMPARE(rows[0].toMap().value("n").toDouble(), 42.0);
}

void LibraryTest::closedWorker() {
  QObject owner;
  service::DatabaseWorker closed(&owner);
  bool ok = true;
  QTest::ignoreMessage(QtWarningMsg, "[DatabaseWorker]::exec() db not open");
  QVERIFY(closed.exec(QStringLiteral("SELECT 1"), &ok).isEmpty());
  QVERIFY(!ok);
  ok = true;
  QTest::ignoreMessage(QtWarningMsg, "[DatabaseWorker]::execTransaction() db not open");
  closed.execTransaction(QStringLiteral("SELECT 1;"), &ok);
  QVERIFY(!ok);
  closed.commit();
  // A folder cannot be opened as a database: the failure is reported.
  QVERIFY(!closed.open(tmp_->path()));
}

void LibraryTest::pinyinConversion_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("pinyin");
  QTest::newRow("two characters") << QStringLiteral("中国") << QStringLiteral("zhong1guo2");
  QTest::newRow("mixed") << QStringLiteral("Abc 中") << QStringLiteral("Abc zhong1");
  QTest::newRow("neutral tone") << QStringLiteral("了") << QStringLiteral("le5");
  QTest::newRow("u with diaeresis") << QStringLiteral("女") << QStringLiteral("nv3");
  QTest::newRow("outside the BMP") << QStringLiteral("\U00020000x") << QStringLiteral("\U00020000x");
}

void LibraryTest::pinyinConversion() {
  QFETCH(QString, text);
  QFETCH(QString, pinyin);
  QCOMPARE(service::ConvertToPinyin(text), pinyin);
}

void LibraryTest::pinyinOrder() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT)"), &ok);
  for (const QString& v : {QStringLiteral("中国"), QStringLiteral("阿"), QStringLiteral("Zoo"), QStringLiteral("apple"),
                           QStringLiteral("白"), QStringLiteral("先"), QStringLiteral("西安")}) {
    db_->execBound(QStringLiteral("INSERT INTO t VALUES (?)"), {v}, &ok);
    QVERIFY(ok);
  }
  const QStringList ascending{"Zoo", "阿", "apple", "白", "西安", "先", "中国"};
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v COLLATE pinyin_asc"), &ok), "v"), ascending);
  QStringList descending = ascending;
  std::reverse(descending.begin(), descending.end());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v COLLATE pinyin_desc"), &ok), "v"), descending);
  // Same reading, same place: two characters read "xi1" compare equal.
  const QVariantList eq = db_->exec(QStringLiteral("SELECT '西' = '希' COLLATE pinyin_asc AS same"), &ok);
  QCOMPARE(eq[0].toMap().value("same").toDouble(), 1.0);
}

void LibraryTest::pinyinTableLoadsOnceAcrossThreads() {
  // Several threads convert at once before anything has loaded the table; every one
  // sees the whole table.
  QVector<QFuture<QString>> runs;
  for (int i = 0; i < 8; ++i) {
    runs << QtConcurrent::run([]() { return service::ConvertToPinyin(QStringLiteral("西安中国")); });
  }
  for (auto& run : runs) {
    QCOMPARE(run.result(), QStringLiteral("xi1an1zhong1guo2"));
  }
}

void LibraryTest::busyConnectionWaits() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT)"), &ok);
  QVERIFY(ok);
  // This connection holds the write lock in an open transaction.
  QCOMPARE(sqlite3_exec(db_->handle(), "BEGIN IMMEDIATE; INSERT INTO t VALUES ('scan')", nullptr, nullptr, nullptr),
           SQLITE_OK);

  std::atomic<bool> started{false};
  const QString path = dbPath();
  QFuture<bool> other = QtConcurrent::run([&started, path]() {
    QObject owner;
    service::DatabaseWorker page(&owner);
    page.open(path);
    started = true;
    bool page_ok = false;
    page.exec(QStringLiteral("INSERT INTO t VALUES ('page')"), &page_ok);
    return page_ok;
  });
  QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
  db_->commit();
  QVERIFY(other.result());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), (QStringList{"page", "scan"}));
}

service::FilesystemWatcher* LibraryTest::startWatcher(const QString& root, WatchLog** log) {
  auto* watcher = new service::FilesystemWatcher;
  watcher->setParent(nullptr);
  // Where the program's watchers run.
  watcher->moveToThread(wired_->threadManager->backgroundThread);
  *log = new WatchLog(watcher);
  (*log)->setParent(owner_);
  connect(owner_, &QObject::destroyed, watcher, [watcher] { watcher->deleteLater(); });
  if (!root.isEmpty()) {
    emit watcher->watchFolder(root, true);
    drain(watcher);
  }
  return watcher;
}

void LibraryTest::watcherFileEvents() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a/b"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);

  QVERIFY(touch(r + "/a/x.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + r + "/a/x.mp3",
                                                      "fileAddedRelative|x.mp3|" + r + "/a|" + r}),
                            30000);
  log->entries.clear();
  QVERIFY(QFile::rename(r + "/a/x.mp3", r + "/a/y.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries,
                            (QStringList{"fileDeleted|" + r + "/a/x.mp3", "fileDeletedRelative|x.mp3|" + r + "/a|" + r,
                                         "fileAdded|" + r + "/a/y.mp3", "fileAddedRelative|y.mp3|" + r + "/a|" + r}),
                            30000);
  log->entries.clear();
  // The deepest folder is watched as well.
  QVERIFY(touch(r + "/a/b/z.flac"));
  QVERIFY(QFile::remove(r + "/a/b/z.flac"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries,
                            (QStringList{"fileAdded|" + r + "/a/b/z.flac", "fileAddedRelative|z.flac|" + r + "/a/b|" + r,
                                         "fileDeleted|" + r + "/a/b/z.flac",
                                         "fileDeletedRelative|z.flac|" + r + "/a/b|" + r}),
                            30000);
}

void LibraryTest::watcherFolderMovedIn() {
  const QString r = tmp_->filePath("R");
  const QString outside = tmp_->filePath("outside/m");
  QVERIFY(makeDir(r));
  QVERIFY(makeDir(outside + "/deep/deeper"));
  QVERIFY(touch(outside + "/already.mp3"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);

  QVERIFY(QDir().rename(outside, r + "/m"));
  // Only the folder is reported, not what it already holds.
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderAdded|" + r + "/m", "folderAddedRelative|m|" + r}), 30000);
  drain(watcher);
  log->entries.clear();
  // Its whole tree is watched from now on.
  QVERIFY(touch(r + "/m/deep/deeper/new.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/m/deep/deeper/new.mp3", 30000);
}

void LibraryTest::watcherFolderDeletedAndMovedOut() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a/b"));
  QVERIFY(makeDir(r + "/c/d/e"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);

  QVERIFY(QDir().rmdir(r + "/a/b"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderDeleted|" + r + "/a/b", "folderDeletedRelative|b|" + r + "/a"}),
                            30000);
  log->entries.clear();
  QVERIFY(QDir().rename(r + "/c", tmp_->filePath("gone")));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderDeleted|" + r + "/c", "folderDeletedRelative|c|" + r}),
                            30000);
  log->entries.clear();
  // The tree goes on being watched where it still is.
  QVERIFY(touch(r + "/a/after.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/a/after.mp3", 30000);
}

void LibraryTest::watcherUnknownWatchKeepsLaterEvents() {
  const QString r = tmp_->filePath("R");
  const QString s = tmp_->filePath("S");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(makeDir(s));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);

  // Dropping R's watches queues kernel events for watches the watcher no longer knows;
  // the file event behind them, read in the same go, must still be reported.
  emit watcher->rmWatchFolder(r);
  emit watcher->watchFolder(s, true);
  drain(watcher);
  QVERIFY(touch(s + "/later.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + s + "/later.mp3", "fileAddedRelative|later.mp3|" + s + "|" + s}),
                            30000);
}

void LibraryTest::watcherTwiceAndRemoved() {
  const QString r = tmp_->filePath("R");
  const QString s = tmp_->filePath("S");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(makeDir(s));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);
  emit watcher->watchFolder(r, true);
  drain(watcher);

  QVERIFY(touch(r + "/a/one.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.size(), 2, 30000);
  QCOMPARE(log->entries[0], "fileAdded|" + r + "/a/one.mp3");

  // A text that is not exactly the given root removes nothing; the root itself removes
  // both sets of watches.
  emit watcher->rmWatchFolder(r + "/");
  emit watcher->rmWatchFolder(r);
  emit watcher->watchFolder(s, true);
  drain(watcher);
  log->entries.clear();
  QVERIFY(touch(r + "/a/two.mp3"));
  QVERIFY(touch(s + "/marker.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.size(), 2, 30000);
  QCOMPARE(log->entries[0], "fileAdded|" + s + "/marker.mp3");
}

void LibraryTest::watcherLinkLoop() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(QFile::link(r, r + "/a/loop"));
  QVERIFY(QFile::link(r + "/a", r + "/a/loop2"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);  // returns: the walk does not go round the loop

  QVERIFY(touch(r + "/a/x.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/a/x.mp3", 30000);
}

// Each level links twice to the next: the walk watches every real folder once instead
// of every path through the links (2^depth of them), and a link out of the watched tree
// (here to the folder beside it, and to "/") is not followed at all.
void LibraryTest::watcherLinksVisitEachFolderOnce() {
  const QString r = tmp_->filePath("T");
  const QString outside = tmp_->filePath("Outside");
  QVERIFY(makeDir(outside));
  constexpr int kDepth = 12;
  QString level = r;
  for (int i = 0; i < kDepth; ++i) {
    const QString next = level + QStringLiteral("/l%1").arg(i);
    QVERIFY(makeDir(next));
    QVERIFY(QFile::link(next, level + "/a"));
    QVERIFY(QFile::link(next, level + "/b"));
    level = next;
  }
  QVERIFY(QFile::link(outside, r + "/out"));
  QVERIFY(QFile::link("/", r + "/slash"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);
  QCOMPARE(watcher->watchCount(), 1 + kDepth);

  QVERIFY(touch(outside + "/x.mp3"));
  QVERIFY(touch(level + "/y.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(!log->entries.isEmpty(), 30000);
  drain(watcher);
  QCOMPARE(log->entries.value(0), "fileAdded|" + level + "/y.mp3");
  for (const QString& entry : log->entries) {
    QVERIFY2(!entry.contains("x.mp3"), qPrintable(entry));
  }
}

void LibraryTest::startLibrary() {
  QFile::remove(offlineDbPath());
  QVERIFY(QDir().mkpath(fixtureDir()));
  wired_->create({ManagerId::localMusicManager, ManagerId::localMusicSlave});
}

QVariantList LibraryTest::query(const QString& sql, const QVariantList& values) {
  service::DatabaseWorker reader(owner_);
  reader.open(offlineDbPath());
  bool ok = false;
  const QVariantList rows = reader.execBound(sql, values, &ok);
  if (!ok) {
    qWarning() << "query failed:" << sql;
  }
  return rows;
}

QVariantMap LibraryTest::addLibrary(const QString& key, int song_limit, QList<int>* progress, int* observed) {
  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy progress_spy(library, &service::LocalMusicManager::onAddProgress);
  QSignalSpy end_spy(library, &service::LocalMusicManager::onAddEnd);
  QSignalSpy observe_spy(library, &service::LocalMusicManager::onObserveLibrary);
  emit library->addLibrary(key, song_limit);
  if (!waitForCount(end_spy, 1)) {
    return {};
  }
  // What the manager emits after onAddEnd has been queued by now.
  drain(library);
  QCoreApplication::processEvents();
  if (progress) {
    for (const QList<QVariant>& args : progress_spy) {
      progress->append(args[1].toInt());
      if (args[0].toString() != key || !args[2].toString().isEmpty()) {
        progress->append(-1);
      }
    }
  }
  if (observed) {
    *observed = observe_spy.size();
  }
  const QList<QVariant> args = end_spy.takeFirst();
  if (args[1].toInt() != 0 || !args[2].toString().isEmpty()) {
    return {};
  }
  return args[0].toMap();
}

void LibraryTest::scanImportsSongs() {
  startLibrary();
  const QString lib = tmp_->filePath("lib");
  const QString tagged = makeMp3(fixtureDir(), 31, "Song", "A / B&C", "Album");
  const QString untitled = makeMp3(fixtureDir(), 31, QString(), QString(), QString());
  const QString too_short = makeMp3(fixtureDir(), 29.5, "Short", "X", "Y");
  const QString just_long = makeMp3(fixtureDir(), 30, "Thirty", "X", "Y");
  QVERIFY(!tagged.isEmpty() && !untitled.isEmpty() && !too_short.isEmpty() && !just_long.isEmpty());
  QVERIFY(copyTo(tagged, lib + "/one.mp3"));
  QVERIFY(copyTo(untitled, lib + "/sub/deeper/no.title.mp3"));
  QVERIFY(copyTo(too_short, lib + "/short.mp3"));
  QVERIFY(copyTo(just_long, lib + "/sub/thirty.mp3"));
  QVERIFY(copyTo(tagged, lib + "/.hidden.mp3"));
  QVERIFY(copyTo(tagged, lib + "/notes.txt"));
  QVERIFY(QFile::link(lib + "/one.mp3", lib + "/link.mp3"));
  QVERIFY(QFile::link(lib, lib + "/sub/loop"));

  QList<int> progress;
  int observed = 0;
  const QVariantMap end = addLibrary(lib, 100, &progress, &observed);
  QCOMPARE(end.value("library").toString(), lib);
  QCOMPARE(end.value("result").toInt(), 0);
  QCOMPARE(end.value("dirs").toStringList(), QStringList{lib});
  QCOMPARE(progress, QList<int>{3});
  QCOMPARE(observed, 1);

  const QVariantList rows = query("SELECT * FROM track ORDER BY file");
  QCOMPARE(column(rows, "file"), (QStringList{lib + "/one.mp3", lib + "/sub/deeper/no.title.mp3", lib + "/sub/thirty.mp3"}));
  const QVariantMap one = rows[0].toMap();
  QCOMPARE(one.value("dir").toString(), lib);
  QCOMPARE(one.value("librarypath").toString(), lib);
  QCOMPARE(one.value("title").toString(), QStringLiteral("Song"));
  QCOMPARE(one.value("album").toString(), QStringLiteral("Album"));
  QCOMPARE(one.value("artist").toString(), QStringLiteral(",A,B,C,"));
  QCOMPARE(one.value("duration").toInt(), 31000);
  QCOMPARE(one.value("id").toString(), md5(lib + "/one.mp3"));
  QCOMPARE(one.value("parentdir").toString(), lib);
  QCOMPARE(one.value("filesize").toLongLong(), QFileInfo(lib + "/one.mp3").size());
  QCOMPARE(one.value("timestamp").toLongLong(), qint64(QFileInfo(lib + "/one.mp3").lastModified().toTime_t()));
  QVERIFY(one.value("bitrate").toInt() > 0);
  QCOMPARE(one.value("tracknumber").toInt(), 0);
  QCOMPARE(one.value("ignored").toInt(), 0);
  const QVariantMap untitled_row = rows[1].toMap();
  QCOMPARE(untitled_row.value("title").toString(), QStringLiteral("no.title"));
  QCOMPARE(untitled_row.value("artist").toString(), QStringLiteral(",,"));
  QCOMPARE(untitled_row.value("parentdir").toString(), lib + "/sub/deeper");
  QCOMPARE(rows[2].toMap().value("duration").toInt(), 30000);
}

void LibraryTest::scanProgressBatches() {
  startLibrary();
  const QString lib = tmp_->filePath("many");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  QVERIFY(!song.isEmpty());
  for (int i = 0; i < 45; ++i) {
    QVERIFY(copyTo(song, lib + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
  }
  QList<int> progress;
  QVERIFY(!addLibrary(lib, 20, &progress).isEmpty());
  QCOMPARE(progress, (QList<int>{20, 20, 5}));
  // Known files are not inserted again.
  progress.clear();
  QVERIFY(!addLibrary(lib, 20, &progress).isEmpty());
  QCOMPARE(progress, QList<int>{0});
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 45);
}

void LibraryTest::scanMissingFolder() {
  startLibrary();
  const QString missing = tmp_->filePath("nothing-here");
  QList<int> progress;
  int observed = -1;
  const QVariantMap end = addLibrary(missing, 10, &progress, &observed);
  QCOMPARE(end.value("library").toString(), missing);
  QCOMPARE(end.value("result").toInt(), 0);
  QVERIFY(end.contains("reason"));
  QVERIFY(end.value("dirs").toStringList().isEmpty());
  QVERIFY(progress.isEmpty());
  QCOMPARE(observed, 0);
}

void LibraryTest::scanMyMusic() {
  startLibrary();
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  QVERIFY(music.startsWith(QDir::homePath()));
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "Mine", "Me", "Ours"), music + "/mine.mp3"));
  QCOMPARE(wired_->localMusicManager->getLibraryPath("<download>"),
           QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  QCOMPARE(addLibrary("<mymusic>", 10).value("dirs").toStringList(), QStringList{"<mymusic>"});
  const QVariantList rows = query("SELECT dir, librarypath FROM track");
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0].toMap().value("dir").toString(), QStringLiteral("<mymusic>"));
  QCOMPARE(rows[0].toMap().value("librarypath").toString(), music);
  QFile::remove(music + "/mine.mp3");
}

void LibraryTest::scanCueSheet() {
  startLibrary();
  const QString lib = tmp_->filePath("cue");
  QVERIFY(QDir().mkpath(lib));
  // 3:00 + 1:00 + 1:00 + 0:20 of audio; the second and third tracks share a title.
  QVERIFY(run("sox", {"-n", "-r", "8000", "-c", "1", lib + "/disc.flac", "synth", "320", "sine", "440"}));
  QFile cue(lib + "/disc.cue");
  QVERIFY(cue.open(QIODevice::WriteOnly));
  cue.write("PERFORMER \"Band\"\nTITLE \"Live Disc\"\nFILE \"disc.flac\" WAVE\n"
            "  TRACK 01 AUDIO\n    TITLE \"Alone\"\n    PERFORMER \"Ann/Bob\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Same\"\n    PERFORMER \"Cy\"\n    INDEX 01 03:00:00\n"
            "  TRACK 03 AUDIO\n    TITLE \"Same\"\n    PERFORMER \"Cy\"\n    INDEX 01 04:00:00\n"
            "  TRACK 04 AUDIO\n    TITLE \"Short\"\n    PERFORMER \"Cy\"\n    INDEX 01 05:00:00\n");
  cue.close();

  QList<int> progress;
  QVERIFY(!addLibrary(lib, 100, &progress).isEmpty());
  // The audio file itself is imported too, as one long song.
  QCOMPARE(progress, QList<int>{4});
  const QVariantList rows = query("SELECT * FROM track WHERE bitrate = 0 ORDER BY tracknumber");
  QCOMPARE(column(rows, "tracknumber"), (QStringList{"1", "2", "3"}));
  QCOMPARE(column(rows, "file"), (QStringList{lib + "/disc.flac", lib + "/disc.flac", lib + "/disc.flac"}));
  QCOMPARE(column(rows, "duration"), (QStringList{"180000", "60000", "60000"}));
  const QVariantMap first = rows[0].toMap();
  QCOMPARE(first.value("album").toString(), QStringLiteral("Live Disc"));
  QCOMPARE(first.value("artist").toString(), QStringLiteral(",Ann,Bob,"));
  QCOMPARE(first.value("parentdir").toString(), lib);
  QCOMPARE(first.value("starttime").toInt(), 0);
  QCOMPARE(first.value("timestamp").toLongLong(), qint64(QFileInfo(lib + "/disc.cue").lastModified().toTime_t()));
  QCOMPARE(first.value("id").toString(), md5(lib + "/disc.flac" + "Alone"));
  // Tracks with one title are both kept.
  QVERIFY(rows[1].toMap().value("id").toString() != rows[2].toMap().value("id").toString());
}

void LibraryTest::removeItems() {
  startLibrary();
  const QString lib = tmp_->filePath("lib");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  for (const char* name : {"keep.mp3", "hide.mp3", "gone.mp3", "bystander.mp3"}) {
    QVERIFY(copyTo(song, lib + "/" + QLatin1String(name)));
  }
  QVERIFY(!addLibrary(lib, 100).isEmpty());
  const QString hide_id = md5(lib + "/hide.mp3");
  const QString gone_id = md5(lib + "/gone.mp3");

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy done(library, &service::LocalMusicManager::onRemoveLibraryItems);
  // The path sent along never decides which file goes: the row's own file does.
  emit library->removeLibraryItems(QVariantList{
      QVariantMap{{"id", hide_id}, {"path", lib + "/hide.mp3"}, {"removefile", false}},
      QVariantMap{{"id", gone_id}, {"path", lib + "/bystander.mp3"}, {"removefile", true}},
      QVariantMap{{"id", "' OR '1'='1"}, {"path", ""}, {"removefile", false}},
  });
  QVERIFY(waitForCount(done, 1));
  QCOMPARE(done[0][0].toMap(), (QVariantMap{{"fail", QVariantList{}}}));
  QVERIFY(!QFile::exists(lib + "/gone.mp3"));
  QVERIFY(QFile::exists(lib + "/bystander.mp3"));
  QVERIFY(QFile::exists(lib + "/hide.mp3"));
  const QVariantList rows = query("SELECT id, ignored FROM track ORDER BY file");
  QCOMPARE(column(rows, "id"), (QStringList{md5(lib + "/bystander.mp3"), hide_id, md5(lib + "/keep.mp3")}));
  QCOMPARE(column(rows, "ignored"), (QStringList{"0", "1", "0"}));

  // A hidden song stays hidden through a re-scan, and an item whose file is already
  // gone still loses its row.
  QList<int> progress;
  QVERIFY(!addLibrary(lib, 100, &progress).isEmpty());
  QCOMPARE(progress, QList<int>{0});
  QVERIFY(QFile::remove(lib + "/keep.mp3"));
  emit library->removeLibraryItems(QVariantList{QVariantMap{{"id", md5(lib + "/keep.mp3")}, {"removefile", true}}});
  QVERIFY(waitForCount(done, 2));
  QCOMPARE(done[1][0].toMap(), (QVariantMap{{"fail", QVariantList{}}}));
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 2);
}

void LibraryTest::removeLibraryByKey() {
  startLibrary();
  const QString lib = tmp_->filePath("it's; here");
  const QString other = tmp_->filePath("other");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  QVERIFY(copyTo(song, lib + "/a.mp3"));
  QVERIFY(copyTo(song, other + "/b.mp3"));
  QVERIFY(!addLibrary(lib, 100).isEmpty());
  QVERIFY(!addLibrary(other, 100).isEmpty());

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy removed(library, &service::LocalMusicManager::onRemoveLibrary);
  emit library->removeLibrary(lib);
  QVERIFY(waitForCount(removed, 1));
  QCOMPARE(removed[0], (QList<QVariant>{lib, 0, QString()}));
  QCOMPARE(column(query("SELECT dir FROM track"), "dir"), QStringList{other});
}

void LibraryTest::watchedFolderFollowsFiles() {
  startLibrary();
  const QString lib = tmp_->filePath("watched");
  const QString outside = tmp_->filePath("outside");
  QVERIFY(QDir().mkpath(lib + "/sub"));
  QVERIFY(QDir().mkpath(outside));
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy observed(library, &service::LocalMusicManager::onObserveLibrary);
  emit library->observeLibrary(lib);
  emit library->observeLibrary("<other>");
  drain(library);
  drain(wired_->localMusicSlave);  // the watcher shares its thread

  auto ids = [this]() { return column(query("SELECT id FROM track ORDER BY id"), "id"); };
  // A finished file moved in is imported.
  QVERIFY(copyTo(song, outside + "/new.mp3"));
  QVERIFY(QFile::rename(outside + "/new.mp3", lib + "/sub/new.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(lib + "/sub/new.mp3")}, 60000);
  QTRY_VERIFY_WITH_TIMEOUT(observed.size() >= 1, 60000);
  const QVariantMap row = query("SELECT dir, librarypath FROM track")[0].toMap();
  QCOMPARE(row.value("dir").toString(), lib);
  QCOMPARE(row.value("librarypath").toString(), lib);

  // A rename drops the old row and imports the new name.
  QVERIFY(QFile::rename(lib + "/sub/new.mp3", lib + "/renamed.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(lib + "/renamed.mp3")}, 60000);

  // A deleted file loses its row.
  observed.clear();
  QVERIFY(QFile::remove(lib + "/renamed.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(ids().isEmpty(), 60000);
  QTRY_VERIFY_WITH_TIMEOUT(observed.size() >= 1, 60000);

  // After the watch is dropped, nothing more is imported.
  emit library->removeObserveLibrary(lib);
  drain(library);
  drain(wired_->localMusicSlave);
  QVERIFY(copyTo(song, outside + "/late.mp3"));
  QVERIFY(QFile::rename(outside + "/late.mp3", lib + "/late.mp3"));
  // A second library, watched afterwards, proves the events have been handled.
  const QString second = tmp_->filePath("second");
  QVERIFY(QDir().mkpath(second));
  emit library->observeLibrary(second);
  drain(library);
  drain(wired_->localMusicSlave);
  QVERIFY(copyTo(song, outside + "/marker.mp3"));
  QVERIFY(QFile::rename(outside + "/marker.mp3", second + "/marker.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(second + "/marker.mp3")}, 60000);
}

void LibraryTest::pageSql_data() {
  QTest::addColumn<bool>("asList");
  QTest::addColumn<QStringList>("sql");
  QTest::addColumn<int>("error");
  QTest::addColumn<QStringList>("titles");
  QTest::addColumn<int>("rowsAfter");

  QTest::newRow("pinyin order") << false
                                << QStringList{"SELECT title, duration, timestamp FROM track ORDER BY title COLLATE pinyin_desc"}
                                << 0 << QStringList{"中国", "白", "apple"} << 3;
  QTest::newRow("two statements in a text") << false
                                            << QStringList{"SELECT title FROM track WHERE title = 'apple'; "
                                                           "SELECT title FROM track WHERE title = '白'"}
                                            << 0 << QStringList{"apple", "白"} << 3;
  QTest::newRow("two statements in one list element") << true
                                                      << QStringList{"SELECT title FROM track WHERE title = 'apple'; "
                                                                     "SELECT title FROM track WHERE title = '白'"}
                                                      << 0 << QStringList{"apple"} << 3;
  QTest::newRow("malformed statement in the middle") << true
                                                     << QStringList{"SELECT title FROM track WHERE title = 'apple'",
                                                                    "SELEKT 1", "DELETE FROM track"}
                                                     << 1 << QStringList{"apple"} << 3;
  QTest::newRow("empty list") << true << QStringList{} << 0 << QStringList{} << 3;
  QTest::newRow("open transaction committed") << true
                                              << QStringList{"BEGIN", "UPDATE track SET tid = 't1'",
                                                             "DELETE FROM track WHERE title = 'apple'"}
                                              << 0 << QStringList{} << 2;
  QTest::newRow("failed transaction rolled back") << true
                                                  << QStringList{"BEGIN", "DELETE FROM track WHERE title = 'apple'",
                                                                 "INSERT INTO nowhere VALUES (1)"}
                                                  << 1 << QStringList{} << 3;
}

void LibraryTest::pageSql() {
  QFETCH(bool, asList);
  QFETCH(QStringList, sql);
  QFETCH(int, error);
  QFETCH(QStringList, titles);
  QFETCH(int, rowsAfter);

  startLibrary();
  service::DatabaseWorker writer(owner_);
  QVERIFY(writer.open(offlineDbPath()));
  for (const QString& title : {QStringLiteral("apple"), QStringLiteral("中国"), QStringLiteral("白")}) {
    bool ok = false;
    writer.execBound("INSERT INTO track (title, duration, timestamp) VALUES (?, 181500.7, 1700000000000)", {title}, &ok);
    QVERIFY(ok);
  }

  service::LocalMusicSlave* slave = wired_->localMusicSlave;
  QSignalSpy done(slave, &service::LocalMusicSlave::onExecSqlDone);
  if (asList) {
    emit slave->execTransaction("q1", sql);
  } else {
    emit slave->execSql("q1", sql.join(";"));
  }
  QVERIFY(waitForCount(done, 1));
  const QVariantMap result = done[0][0].toMap();
  QCOMPARE(result.value("id").toString(), QStringLiteral("q1"));
  QCOMPARE(result.value("error").toInt(), error);
  const QVariantList rows = result.value("value").toList();
  QCOMPARE(column(rows, "title"), titles);
  if (!rows.isEmpty() && rows[0].toMap().contains("duration")) {
    QCOMPARE(rows[0].toMap().value("duration"), QVariant(181500));
    QCOMPARE(rows[0].toMap().value("timestamp"), QVariant(1700000000000.0));
  }
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), rowsAfter);
}

void LibraryTest::pageSqlDuringScan() {
  startLibrary();
  const QString lib = tmp_->filePath("busy");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  for (int i = 0; i < 150; ++i) {
    QVERIFY(copyTo(song, lib + QStringLiteral("/%1.mp3").arg(i)));
  }
  service::LocalMusicManager* library = wired_->localMusicManager;
  service::LocalMusicSlave* slave = wired_->localMusicSlave;
  QSignalSpy end(library, &service::LocalMusicManager::onAddEnd);
  QSignalSpy answers(slave, &service::LocalMusicSlave::onExecSqlDone);
  emit library->addLibrary(lib, 10);
  // The page keeps reading and writing while the scan writes.
  int asked = 0;
  while (end.isEmpty() && asked < 400) {
    emit slave->execTransaction(QString::number(asked++), {"SELECT count(*) AS n FROM track", "UPDATE track SET tid = 'seen'"});
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), asked, 60000);
  }
  if (end.isEmpty()) {
    QVERIFY(waitForCount(end, 1));
  }
  for (const QList<QVariant>& answer : answers) {
    QCOMPARE(answer[0].toMap().value("error").toInt(), 0);
  }
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 150);
}

void LibraryTest::pageDrivesTheLibrary() {
  startLibrary();
  const QString lib = tmp_->filePath("page lib");
  const QString outside = tmp_->filePath("outside");
  QVERIFY(QDir().mkpath(outside));
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "apple", "A&B", "Al"), lib + "/a.mp3"));
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "Zed", "C", "Al"), lib + "/z.mp3"));

  // The services exist before the window, whose bridge object connects to them.
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(400, 300);
  window.load(QUrl(QStringLiteral("vireola://vireola/library-test/page.html")));
  QVERIFY(webview->browser());
  const tests::PageLog page(webview);
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("ready").isNull(), 60000);

  // The version event comes before the call's own empty answer.
  page.run(
      "callAndReport('version', 'music_library.queryLibraryVersion', []);"
      "callAndReport('path', 'music_library.getLibraryPath', ['<mymusic>']);");
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("path").isNull(), 30000);
  QCOMPARE(page.first("onquerylibraryversion"), QJsonValue(QJsonArray{"3", "3"}));
  QVERIFY(page.indexOf("onquerylibraryversion") < page.indexOf("version"));
  QCOMPARE(page.first("path"), QJsonValue(QJsonArray{QStandardPaths::writableLocation(QStandardPaths::MusicLocation)}));

  page.run(
      QStringLiteral("callAndReport('add', 'music_library.addLibrary', [%1, 10]);")
          .arg(QString::fromUtf8(QJsonDocument(QJsonArray{lib}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onaddend").isNull(), 60000);
  QCOMPARE(page.first("onaddend"),
           QJsonValue(QJsonArray{
               QJsonObject{{"library", lib}, {"result", 0}, {"reason", ""}, {"dirs", QJsonArray{lib}}}, 0, ""}));
  QCOMPARE(page.first("onaddprogress"), QJsonValue(QJsonArray{lib, 2, ""}));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onobserveLibrary").isNull(), 30000);

  // A text runs as SQL text, a list as a list; both answer with the request's id.
  page.run(
      "callAndReport('sql1', 'music_library.execSql', ['q1', 'SELECT title, artist FROM track ORDER BY title COLLATE "
      "pinyin_asc']);");
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onexecsql").isNull(), 30000);
  QCOMPARE(
      page.first("onexecsql"),
      QJsonValue(QJsonArray{QJsonObject{{"id", "q1"},
                                        {"error", 0},
                                        {"value", QJsonArray{QJsonObject{{"title", "Zed"}, {"artist", ",C,"}},
                                                             QJsonObject{{"title", "apple"}, {"artist", ",A,B,"}}}}}}));
  page.run("callAndReport('sql2', 'music_library.execSql', ['q2', ['SELECT count(*) AS n FROM track', 'SELEKT']]);");
  QTRY_COMPARE_WITH_TIMEOUT(page.all("onexecsql").size(), 2, 30000);
  QCOMPARE(
      page.all("onexecsql").at(1),
      QJsonValue(QJsonArray{QJsonObject{{"id", "q2"}, {"error", 1}, {"value", QJsonArray{QJsonObject{{"n", 2}}}}}}));

  // Tags of one file, and a cue sheet that cannot be read, come back under their ids.
  page.run(QStringLiteral("callAndReport('info', 'music_library.readMusicInfo', ['r1', '%1', false]);"
                          "callAndReport('cue', 'music_library.parseCueInfo', ['c1', '%2', true]);")
               .arg(lib + "/a.mp3", lib + "/none.cue"));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onparsecueinfo").isNull() && !page.first("onreadmusicinfo").isNull(), 30000);
  const QJsonArray info = page.first("onreadmusicinfo").toArray();
  QCOMPARE(info.at(0).toString(), QStringLiteral("r1"));
  QCOMPARE(info.at(1).toString(), lib + "/a.mp3");
  QCOMPARE(info.at(2).toInt(), 0);
  QCOMPARE(info.at(3).toObject().value("title").toString(), QStringLiteral("apple"));
  QCOMPARE(page.first("onparsecueinfo").toArray().at(0).toString(), QStringLiteral("c1"));
  QVERIFY(page.first("onparsecueinfo").toArray().at(1).toInt() != 0);

  // Hide one song; then watch the folder and see a new song arrive.
  page.run(
      QStringLiteral(
          "callAndReport('items', 'music_library.removeLibraryItems', [[{id: '%1', path: '', removefile: false}]]);"
          "callAndReport('observe', 'music_library.observeLibrary', ['%2']);")
          .arg(md5(lib + "/a.mp3"), lib));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onremovelibraryitems").isNull() && !page.first("observe").isNull(), 30000);
  QCOMPARE(page.first("onremovelibraryitems"), QJsonValue(QJsonArray{QJsonObject{{"fail", QJsonArray()}}}));
  QCOMPARE(query("SELECT ignored FROM track WHERE id = ?", {md5(lib + "/a.mp3")})[0].toMap().value("ignored").toInt(), 1);
  drain(wired_->localMusicManager);
  drain(wired_->localMusicSlave);  // the watcher shares its thread
  const int observed_before = page.entries().size();
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "New", "N", "Al"), outside + "/n.mp3"));
  QVERIFY(QFile::rename(outside + "/n.mp3", lib + "/n.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(page.entries().size() > observed_before &&
                               page.entries().last().toArray().at(0).toString() == QLatin1String("onobserveLibrary"),
                           60000);
  QCOMPARE(query("SELECT title FROM track WHERE id = ?", {md5(lib + "/n.mp3")})[0].toMap().value("title").toString(),
           QStringLiteral("New"));

  page.run(QStringLiteral("callAndReport('unwatch', 'music_library.removeObserveLibrary', ['%1']);"
                          "callAndReport('remove', 'music_library.removeLibrary', ['%1']);")
               .arg(lib));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onremovelibrary").isNull(), 30000);
  QCOMPARE(page.first("onremovelibrary"), QJsonValue(QJsonArray{lib, 0, ""}));
  QVERIFY(query("SELECT id FROM track").isEmpty());
}

void LibraryTest::watcherRootAsGiven() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(QString(), &log);
  QTest::ignoreMessage(QtWarningMsg,
                       qPrintable("[FilesystemWatcher]::handleWatchFolder() Invalid folder: \"" + r + "/missing\""));
  emit watcher->watchFolder(r + "/missing", true);
  // The given text stays the root and the folder's own path, separator and all.
  emit watcher->watchFolder(r + "/", true);
  drain(watcher);

  QVERIFY(touch(r + "/top.mp3"));
  QVERIFY(touch(r + "/a/deep.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + r + "/top.mp3", "fileAddedRelative|top.mp3|" + r + "/|" + r + "/",
                                                      "fileAdded|" + r + "/a/deep.mp3",
                                                      "fileAddedRelative|deep.mp3|" + r + "/a|" + r + "/"}),
                            30000);
}

TG_TEST_MAIN_APP(LibraryTest)
#include "test_library.moc"
