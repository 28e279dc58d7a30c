#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include <sqlite3.h>

#include "app/application.h"
#include "service/database_worker.h"
#include "service/filesystem_watcher.h"
#include "service/thread_manager.h"
#include "tests/common/test_environment.h"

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

 private:
  // A watcher on the background thread, watching root; the log fills as events arrive.
  service::FilesystemWatcher* startWatcher(const QString& root, WatchLog** log);

  QString dbPath() const { return tmp_->filePath(QStringLiteral("test.db")); }

  QTemporaryDir* tmp_ = nullptr;
  QObject* owner_ = nullptr;
  service::DatabaseWorker* db_ = nullptr;
};

void LibraryTest::initTestCase() {
  g_app->threadManager = new service::ThreadManager;
}

void LibraryTest::cleanupTestCase() {
  g_app->deleteManagers();
}

void LibraryTest::init() {
  tmp_ = new QTemporaryDir;
  QVERIFY(tmp_->isValid());
  owner_ = new QObject;
  db_ = new service::DatabaseWorker(owner_);
  QVERIFY(db_->open(dbPath()));
}

void LibraryTest::cleanup() {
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

TG_TEST_MAIN_APP(LibraryTest)
#include "test_library.moc"
