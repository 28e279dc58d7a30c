/*
 * Checks LibraryBackend against a throwaway database file: where its path lies, how opening
 * upgrades an older table, which inserts it accepts, when a batch becomes visible, and how ids and
 * keys reach the SQL. Each test opens the backend and a second DatabaseWorker on the same file, so
 * the reader sees only what the backend has committed. record() gives every row the same large
 * numbers and strings, and rowsOf() runs unbound SQL on the reader and returns its rows.
 */
#include "tests/library/library_test.h"

#include "service/library_backend.h"

namespace {

// The track table as an older database has it, with no index on id, so the backend's first open
// has something to upgrade.
const char kOldSchema[] =
    "CREATE TABLE IF NOT EXISTS `track` (file TEXT, tid TEXT, aid TEXT, dir TEXT, title TEXT, album TEXT, genre TEXT, "
    "artist TEXT, duration REAL, timestamp INTEGER, bitrate INTEGER, filesize INTEGER, ignored INTEGER DEFAULT 0, id "
    "TEXT, artistid TEXT DEFAULT \"\", parentdir TEXT DEFAULT \"\", track TEXT, librarypath TEXT DEFAULT \"\", "
    "tracknumber INTEGER, source TEXT DEFAULT \"\", starttime REAL DEFAULT 0, type INTEGER DEFAULT 0)";

// Builds a row whose file path follows from the id, e.g. id "a" gives /music/a.mp3; timestamp and
// filesize lie beyond 32-bit ranges, so any narrowing on the way to or from the database shows in
// the reads.
service::MediaRecord record(const QString& id) {
  service::MediaRecord r;
  r.file = "/music/" + id + ".mp3";
  r.dir = "<mymusic>";
  r.title = "Title " + id;
  r.artist = ",A,B,";
  r.album = "Album";
  r.duration = 31000;
  r.timestamp = 4102444800u;  // 2100-01-01: past 2^31
  r.bitrate = 128;
  r.filesize = 5000000000LL;  // past 2^32
  r.id = id;
  r.parentdir = "/music";
  r.librarypath = "/home/u/Music";
  r.tracknumber = 3;
  return r;
}

// Runs sql without bound values on the given connection; a failure is only logged, and the caller
// still gets whatever rows came back.
QVariantList rowsOf(service::DatabaseWorker* reader, const QString& sql) {
  bool ok = false;
  const QVariantList rows = reader->execBound(sql, {}, &ok);
  if (!ok) {
    qWarning() << "query failed:" << sql;
  }
  return rows;
}

}  // namespace

void LibraryTest::backendDatabaseInConfigFolder() {
  QCOMPARE(service::LibraryBackend::databasePath(),
           file_util::GetConfigDir().absoluteFilePath(QStringLiteral("OfflineLibrary.db")));
}

void LibraryTest::backendAddsIdIndexToOldDatabase() {
  auto* backend = new service::LibraryBackend(owner_);
  auto* reader = new service::DatabaseWorker(owner_);
  const QString path = tmp_->filePath("OfflineLibrary.db");
  // A database of an older version: the table without the index, one id twice.
  QVERIFY(reader->open(path));
  bool ok = false;
  // Both rows share id 'dup', which a unique index would refuse; the checks below expect both rows
  // to survive the upgrade.
  reader->exec(QStringList{kOldSchema, "INSERT INTO track (id, file) VALUES ('dup', 'a'), ('dup', 'b')"}, &ok);
  QVERIFY(ok);

  QVERIFY(backend->open(path));
  // Commits append to a write-ahead log; the mode is kept in the file, so a connection
  // opened later finds it.
  service::DatabaseWorker later(owner_);
  QVERIFY(later.open(path));
  QCOMPARE(later.execBound("PRAGMA journal_mode", {}, &ok)[0].toMap().value("journal_mode").toString(),
           QStringLiteral("wal"));
  // Exactly one index on track, with this exact SQL text, so the upgrade adds neither a second
  // index nor one under another name.
  const QVariantList index = rowsOf(reader, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='track'");
  QCOMPARE(index.size(), 1);
  QCOMPARE(index[0].toMap().value("sql").toString(),
           QStringLiteral("CREATE INDEX track_id_index ON `track` (id)"));
  // The lookup uses it, and the older duplicate rows stay.
  const QVariantList plan = rowsOf(reader, "EXPLAIN QUERY PLAN SELECT timestamp FROM `track` WHERE id='dup'");
  QVERIFY2(plan[0].toMap().value("detail").toString().contains("track_id_index"), qPrintable(plan[0].toMap().value("detail").toString()));
  QVERIFY(backend->contains("dup", &ok));
  QVERIFY(ok);
  QCOMPARE(rowsOf(reader, "SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 2);

  // Opening again keeps one index and the rows.
  auto* again = new service::LibraryBackend(owner_);
  // A second backend on the same file must find the index already there rather than add another.
  QVERIFY(again->open(path));
  QCOMPARE(rowsOf(reader, "SELECT count(*) AS n FROM sqlite_master WHERE type='index'")[0].toMap().value("n").toInt(), 1);
}

void LibraryTest::backendInsertsOnlyNewIds() {
  auto* backend = new service::LibraryBackend(owner_);
  auto* reader = new service::DatabaseWorker(owner_);
  const QString path = tmp_->filePath("OfflineLibrary.db");
  QVERIFY(backend->open(path));
  QVERIFY(reader->open(path));
  bool ok = false;
  // ok stays true for an absent id, which separates "not found" from a failed lookup.
  QVERIFY(!backend->contains("a", &ok));
  QVERIFY(ok);
  QCOMPARE(backend->insert(record("a")), service::LibraryBackend::InsertResult::Inserted);
  QVERIFY(backend->contains("a", &ok));

  // Known ids are neither inserted again nor updated, also when the row is hidden.
  service::MediaRecord changed = record("a");
  changed.title = "Changed";
  // The changed title is not written: row a still reads "Title a" below.
  QCOMPARE(backend->insert(changed), service::LibraryBackend::InsertResult::Known);
  QVERIFY(backend->hide("a"));
  // Hiding sets ignored to 1, as read back below, and the hidden id still counts as known.
  QCOMPARE(backend->insert(record("a")), service::LibraryBackend::InsertResult::Known);
  QCOMPARE(backend->insert(record("b")), service::LibraryBackend::InsertResult::Inserted);

  const QVariantList rows = rowsOf(
      reader,
      "SELECT id, title, ignored, typeof(duration) AS dt, duration, timestamp, filesize, bitrate, tracknumber, file, "
      "dir, artist, album, parentdir, librarypath, artistid, source, starttime FROM track ORDER BY id");
  QCOMPARE(rows.size(), 2);
  const QVariantMap a = rows[0].toMap();
  QCOMPARE(a.value("title").toString(), QStringLiteral("Title a"));
  QCOMPARE(a.value("ignored").toInt(), 1);
  // The storage classes the page reads: duration REAL (an int for the page), the other
  // numbers INTEGER (doubles for the page), exact past 32 bits.
  QCOMPARE(a.value("dt").toString(), QStringLiteral("real"));
  QCOMPARE(a.value("duration").type(), QVariant::Int);
  QCOMPARE(a.value("duration").toInt(), 31000);
  // Compared as doubles because 4102444800 and 5000000000 exceed the signed 32-bit range, so a
  // read as int could not give these values.
  QCOMPARE(a.value("timestamp").toDouble(), 4102444800.0);
  QCOMPARE(a.value("filesize").toDouble(), 5000000000.0);
  QCOMPARE(a.value("bitrate").toDouble(), 128.0);
  QCOMPARE(a.value("tracknumber").toDouble(), 3.0);
  QCOMPARE(a.value("file").toString(), QStringLiteral("/music/a.mp3"));
  QCOMPARE(a.value("dir").toString(), QStringLiteral("<mymusic>"));
  QCOMPARE(a.value("artist").toString(), QStringLiteral(",A,B,"));
  QCOMPARE(a.value("album").toString(), QStringLiteral("Album"));
  QCOMPARE(a.value("parentdir").toString(), QStringLiteral("/music"));
  QCOMPARE(a.value("librarypath").toString(), QStringLiteral("/home/u/Music"));
  // Columns the library does not write keep their defaults.
  QCOMPARE(a.value("artistid").toString(), QString(""));
  QCOMPARE(a.value("source").toString(), QString(""));
  QCOMPARE(a.value("starttime").toInt(), 0);
  // Row b, inserted after a was hidden, keeps ignored 0.
  QCOMPARE(rows[1].toMap().value("ignored").toInt(), 0);
}

void LibraryTest::backendBatchVisibleAfterCommit() {
  auto* backend = new service::LibraryBackend(owner_);
  auto* reader = new service::DatabaseWorker(owner_);
  const QString path = tmp_->filePath("OfflineLibrary.db");
  QVERIFY(backend->open(path));
  QVERIFY(reader->open(path));
  backend->beginBatch();
  QCOMPARE(backend->insert(record("a")), service::LibraryBackend::InsertResult::Inserted);
  QCOMPARE(backend->insert(record("b")), service::LibraryBackend::InsertResult::Inserted);
  // Inside the batch a repeated id is known already.
  QCOMPARE(backend->insert(record("a")), service::LibraryBackend::InsertResult::Known);
  // The reader is another connection, so it sees neither row until commitBatch.
  QCOMPARE(rowsOf(reader, "SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 0);
  backend->commitBatch();
  QCOMPARE(rowsOf(reader, "SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 2);
  // Outside a batch each insert is visible at once.
  QCOMPARE(backend->insert(record("c")), service::LibraryBackend::InsertResult::Inserted);
  QCOMPARE(rowsOf(reader, "SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 3);
}

void LibraryTest::backendTakesIdsAsValues() {
  auto* backend = new service::LibraryBackend(owner_);
  auto* reader = new service::DatabaseWorker(owner_);
  const QString path = tmp_->filePath("OfflineLibrary.db");
  QVERIFY(backend->open(path));
  QVERIFY(reader->open(path));
  // The id holds quotes, a semicolon and a comment marker; the checks pass only if each call binds
  // it as a value, since pasted into a WHERE clause it would match every row or drop the table.
  const QString hostile = QStringLiteral("x' OR '1'='1'; DROP TABLE track; --");
  service::MediaRecord odd = record(hostile);
  // dir gets the same text, so both the id column and the library column carry it.
  odd.dir = hostile;
  QCOMPARE(backend->insert(odd), service::LibraryBackend::InsertResult::Inserted);
  QCOMPARE(backend->insert(record("keep")), service::LibraryBackend::InsertResult::Inserted);

  bool ok = false;
  QCOMPARE(backend->fileOf(hostile, &ok), "/music/" + hostile + ".mp3");
  QVERIFY(ok);
  // An unknown id yields a null string with ok still true.
  QVERIFY(backend->fileOf("missing", &ok).isNull());
  QVERIFY(ok);
  QVERIFY(backend->hide(hostile));
  // A sum of 1 means hiding touched the odd row alone, not every row.
  QCOMPARE(rowsOf(reader, "SELECT sum(ignored) AS n FROM track")[0].toMap().value("n").toDouble(), 1.0);
  QVERIFY(backend->removeLibrary(hostile));
  // Only keep is left, and the table still exists.
  QCOMPARE(rowsOf(reader, "SELECT id FROM track")[0].toMap().value("id").toString(), QStringLiteral("keep"));
  QVERIFY(backend->removeById("keep"));
  QVERIFY(rowsOf(reader, "SELECT id FROM track").isEmpty());
}
