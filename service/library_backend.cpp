#include "service/library_backend.h"

#include <QDebug>

#include "base/file_util.h"

namespace service {

namespace {

const char kDatabaseName[] = "OfflineLibrary.db";
const char kSchemaResource[] = ":/misc/offline-db.sql";
// Every scan looks each file up by id: without an index each lookup reads the whole
// table. Not unique, so that older files with duplicate rows stay valid.
const char kIdIndex[] = "CREATE INDEX IF NOT EXISTS track_id_index ON `track` (id)";
const char kContains[] = "SELECT timestamp FROM `track` WHERE id=?";
// Not "INSERT ... SELECT ... WHERE NOT EXISTS": an insert that reads its own table
// first copies what it reads into a temporary table, which costs more than the lookup.
const char kInsert[] =
    "INSERT INTO `track` (file, dir, title, album, artist, duration, timestamp, bitrate, filesize, id, parentdir, "
    "librarypath, tracknumber) values (:file, :dir, :title, :album, :artist, :duration, :timestamp, :bitrate, "
    ":filesize, :id, :parentdir, :librarypath, :tracknumber)";

}  // namespace

LibraryBackend::LibraryBackend(QObject* parent) : QObject(parent), db_(new DatabaseWorker(this)) {}

// The statements go before the worker (a child, deleted after this body) closes.
LibraryBackend::~LibraryBackend() {
  contains_.reset();
  insert_.reset();
}

QString LibraryBackend::databasePath() {
  return file_util::GetConfigDir().absoluteFilePath(QLatin1String(kDatabaseName));
}

bool LibraryBackend::open(const QString& path) {
  // A failed open leaves the worker without a usable connection; the schema statements
  // then fail and say so.
  db_->open(path);
  const QString schema = file_util::ReadTextFileContent(QLatin1String(kSchemaResource));
  bool ok = true;
  db_->exec(schema, &ok);
  if (ok) {
    db_->exec(QString::fromLatin1(kIdIndex), &ok);
  }
  // Write-ahead logging: a commit appends to the log instead of syncing a journal and
  // the database four times, and the page's reads no longer wait for a scan's commits.
  // The mode is kept in the file, which every SQLite since 3.7.0 opens.
  if (!ok) {
    return false;
  }
  bool wal = false;
  const QVariantList mode = db_->execBound(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &wal);
  if (!wal || mode.isEmpty() || mode.first().toMap().value(QStringLiteral("journal_mode")) != QLatin1String("wal")) {
    qWarning() << "[LibraryBackend]::open() write-ahead logging not available for" << path;
  }
  return true;
}

bool LibraryBackend::contains(const QString& id, bool* ok) {
  if (!contains_) {
    contains_ = db_->prepare(QString::fromLatin1(kContains));
  }
  QVariantList rows;
  *ok = contains_ && contains_->run({id}, &rows);
  return !rows.isEmpty();
}

LibraryBackend::InsertResult LibraryBackend::insert(const MediaRecord& record) {
  bool ok = true;
  if (contains(record.id, &ok)) {
    return InsertResult::Known;
  }
  if (!ok) {
    return InsertResult::Failed;
  }
  if (!insert_) {
    insert_ = db_->prepare(QString::fromLatin1(kInsert));
    if (!insert_) {
      return InsertResult::Failed;
    }
  }
  // The storage classes are those the page has always read: duration REAL, the rest of
  // the numbers INTEGER (64 bits, so that times after 2038 stay positive).
  const bool done = insert_->run({record.file, record.dir, record.title, record.album, record.artist,
                                  static_cast<double>(record.duration), static_cast<qint64>(record.timestamp),
                                  record.bitrate, record.filesize, record.id, record.parentdir, record.librarypath,
                                  record.tracknumber});
  return done ? InsertResult::Inserted : InsertResult::Failed;
}

QString LibraryBackend::fileOf(const QString& id, bool* ok) {
  const QVariantList rows = db_->execBound(QStringLiteral("SELECT file FROM `track` WHERE id=?"), {id}, ok);
  return rows.isEmpty() ? QString() : rows.first().toMap().value(QStringLiteral("file")).toString();
}

bool LibraryBackend::removeById(const QString& id) {
  bool ok = true;
  db_->execBound(QStringLiteral("DELETE FROM `track` WHERE id=?"), {id}, &ok);
  return ok;
}

bool LibraryBackend::removeLibrary(const QString& library_key) {
  bool ok = true;
  db_->execBound(QStringLiteral("DELETE FROM `track` WHERE dir=?"), {library_key}, &ok);
  return ok;
}

bool LibraryBackend::hide(const QString& id) {
  bool ok = true;
  db_->execBound(QStringLiteral("UPDATE `track` SET ignored=1 WHERE id=?"), {id}, &ok);
  return ok;
}

// During a scan commits do not wait for the disk (synchronous NORMAL): a power cut can
// then take back the scan's last commits, never more, and never the file's integrity;
// the next scan of the library brings those rows back. Everything else (removals,
// hidden items) stays fully synced.
void LibraryBackend::beginScan() {
  bool ok = false;
  db_->execBound(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, &ok);
  beginBatch();
}

void LibraryBackend::endScan() {
  commitBatch();
  bool ok = false;
  db_->execBound(QStringLiteral("PRAGMA synchronous=FULL"), {}, &ok);
}

// A scan commits its rows batch by batch rather than one by one, so that a commit's
// cost is shared by many rows. The batch takes the write lock at once: a transaction
// that first reads and only then asks to write could deadlock with a page write, and
// SQLite would fail the insert.
void LibraryBackend::beginBatch() {
  bool ok = false;
  db_->execBound(QStringLiteral("BEGIN IMMEDIATE"), {}, &ok);
  batch_open_ = ok;
}

void LibraryBackend::commitBatch() {
  if (batch_open_) {
    db_->commit();
    batch_open_ = false;
  }
}

}  // namespace service
