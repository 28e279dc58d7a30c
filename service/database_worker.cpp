#include "service/database_worker.h"

#include <QDebug>
#include <QVarLengthArray>

#include <cstring>
#include <iterator>

#include <sqlite3.h>

#include "service/pinyin_collation.h"

namespace service {

namespace {

// The library's two connections share one file and run on different threads: a page
// query that meets a scan's write lock waits this long for it instead of failing.
constexpr int kBusyTimeoutMs = 30000;

// Reads one column of the current row. Integers arrive as doubles and reals as
// truncated ints: the page was written against exactly this mapping.
bool readColumn(sqlite3_stmt* stmt, int column, QVariant* value) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      *value = sqlite3_column_double(stmt, column);
      return true;
    case SQLITE_FLOAT:
      *value = sqlite3_column_int(stmt, column);
      return true;
    case SQLITE_TEXT:
      *value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
      return true;
    case SQLITE_BLOB: {
      const char* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      if (!blob || size <= 0) {
        *value = QString();
        return true;
      }
      const void* nul = std::memchr(blob, '\0', static_cast<size_t>(size));
      const int used = nul ? static_cast<int>(static_cast<const char*>(nul) - blob) : size;
      *value = QString::fromUtf8(blob, used);
      return true;
    }
    case SQLITE_NULL:
      *value = QVariant();
      return true;
    default:
      return false;
  }
}

// The UTF-8 texts of one run's values, kept until the statement has stepped, so that
// SQLite can use them in place instead of copying each.
using BoundTexts = QVarLengthArray<QByteArray, 16>;

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value, BoundTexts* texts) {
  const auto type = static_cast<QMetaType::Type>(value.type());
  // A text is stored as a text, also an empty one that happens to be a null QString.
  if (type != QMetaType::QString && (!value.isValid() || value.isNull())) {
    return sqlite3_bind_null(stmt, index);
  }
  switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return sqlite3_bind_double(stmt, index, value.toDouble());
    default:
      texts->append(value.toString().toUtf8());
      return sqlite3_bind_text(stmt, index, texts->last().constData(), texts->last().size(), SQLITE_STATIC);
  }
}

template <typename Iterator>
bool bindValues(sqlite3_stmt* stmt, Iterator begin, Iterator end, BoundTexts* texts) {
  // Reserved up front: the bound pointers must not move when the list grows.
  texts->reserve(static_cast<int>(std::distance(begin, end)));
  int index = 1;
  for (Iterator value = begin; value != end; ++value, ++index) {
    if (bindValue(stmt, index, *value, texts) != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace

DatabaseWorker::DatabaseWorker(QObject* parent) : QObject(parent) {}

DatabaseWorker::~DatabaseWorker() {
  if (db_) {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

bool DatabaseWorker::open(const QString& path) {
  if (db_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  // One thread at a time uses a connection (its owner's), so SQLite's own per-call
  // locking would only cost time.
  const int result = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (result != SQLITE_OK) {
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  registerCollations();
  return true;
}

void DatabaseWorker::registerCollations() {
  if (!db_) {
    return;
  }
  sqlite3_create_collation(db_, "pinyin_asc", SQLITE_UTF8, nullptr, &ComparePinyinAsc);
  sqlite3_create_collation(db_, "pinyin_desc", SQLITE_UTF8, nullptr, &ComparePinyinDesc);
}

void DatabaseWorker::commit() {
  if (db_) {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
}

QVariantList DatabaseWorker::exec(const QStringList& statements, bool* ok) {
  QVariantList rows;
  if (!db_) {
    qWarning() << "[DatabaseWorker]::exec() db not open";
    if (ok) {
      *ok = false;
    }
    return rows;
  }
  for (const QString& statement : statements) {
    if (!runStatement(statement.toUtf8(), nullptr, &rows)) {
      endRun(true);
      if (ok) {
        *ok = false;
      }
      return rows;
    }
  }
  endRun(false);
  if (ok) {
    *ok = true;
  }
  return rows;
}

QVariantList DatabaseWorker::exec(const QString& sql, bool* ok) {
  return exec(sql.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive), ok);
}

void DatabaseWorker::execTransaction(const QString& sql, bool* ok) {
  if (!db_) {
    qWarning() << "[DatabaseWorker]::execTransaction() db not open";
    if (ok) {
      *ok = false;
    }
    return;
  }
  const QByteArray script = QByteArrayLiteral("begin transaction;") + sql.toUtf8() + QByteArrayLiteral("commit transaction;");
  char* message = nullptr;
  const int result = sqlite3_exec(db_, script.constData(), nullptr, nullptr, &message);
  if (result != SQLITE_OK) {
    qWarning() << "[DatabaseWorker]::execTransaction() error:" << sql << QString::fromUtf8(message ? message : "");
    // Nothing of a failed transaction stays, and the next one can begin.
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_free(message);
  if (ok) {
    *ok = result == SQLITE_OK;
  }
}

QVariantList DatabaseWorker::execBound(const QString& statement, const QVariantList& values, bool* ok) {
  QVariantList rows;
  if (!db_) {
    qWarning() << "[DatabaseWorker]::exec() db not open";
    if (ok) {
      *ok = false;
    }
    return rows;
  }
  const bool done = runStatement(statement.toUtf8(), &values, &rows);
  // A transaction the caller opened stays open after a success; a failure rolls it back.
  if (!done && !sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (ok) {
    *ok = done;
  }
  return rows;
}

// Prepares and steps one statement, appending its rows; false (after logging) when it
// fails to prepare, to bind or to step.
bool DatabaseWorker::runStatement(const QByteArray& statement, const QVariantList* values, QVariantList* rows) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, statement.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    logError(statement);
    sqlite3_finalize(stmt);
    return false;
  }
  if (!stmt) {
    // Text with nothing but blanks or comments: no statement, no rows.
    return true;
  }
  BoundTexts texts;
  const bool done =
      (!values || bindValues(stmt, values->constBegin(), values->constEnd(), &texts)) && stepStatement(stmt, rows);
  if (!done) {
    logError(statement);
  }
  sqlite3_finalize(stmt);
  return done;
}

// Steps the bound statement to its end, appending its rows (when rows is given).
bool DatabaseWorker::stepStatement(sqlite3_stmt* stmt, QVariantList* rows) {
  const int columns = sqlite3_column_count(stmt);
  int result = SQLITE_OK;
  while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!rows) {
      continue;
    }
    SqlRow row;
    for (int column = 0; column < columns; ++column) {
      QVariant value;
      if (readColumn(stmt, column, &value)) {
        row.insert(QString::fromUtf8(sqlite3_column_name(stmt, column)), value);
      }
    }
    rows->append(row);
  }
  // Anything but the end is a failure: a constraint violation or a lock that outlasted
  // the busy timeout means the statement did not do its work, which the caller must
  // hear about.
  return result == SQLITE_DONE;
}

void DatabaseWorker::logError(const QByteArray& statement) const {
  qWarning() << "[DatabaseWorker]::exec() error:" << QString::fromUtf8(statement)
             << QString::fromUtf8(sqlite3_errmsg(db_));
}

std::unique_ptr<DatabaseWorker::Statement> DatabaseWorker::prepare(const QString& statement) {
  if (!db_) {
    qWarning() << "[DatabaseWorker]::prepare() db not open";
    return nullptr;
  }
  const QByteArray text = statement.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, text.constData(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
    logError(text);
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return std::unique_ptr<Statement>(new Statement(this, stmt, text));
}

DatabaseWorker::Statement::Statement(DatabaseWorker* worker, sqlite3_stmt* stmt, const QByteArray& text)
    : worker_(worker), stmt_(stmt), text_(text) {}

DatabaseWorker::Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

bool DatabaseWorker::Statement::run(std::initializer_list<QVariant> values, QVariantList* rows) {
  BoundTexts texts;
  const bool done = bindValues(stmt_, values.begin(), values.end(), &texts) && worker_->stepStatement(stmt_, rows);
  if (!done) {
    worker_->logError(text_);
  }
  // Ready for the next run, holding neither its values nor a read lock.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return done;
}

// Ends a run of statements: a transaction that a statement opened is committed after a
// clean run and rolled back after a failure, so a half-done change never lands.
void DatabaseWorker::endRun(bool failed) {
  if (failed && !sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return;
  }
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

int ComparePinyinAsc(void* user_data, int len1, const void* text1, int len2, const void* text2) {
  Q_UNUSED(user_data);
  return PinyinCollation::compare(len1, text1, len2, text2);
}

int ComparePinyinDesc(void* user_data, int len1, const void* text1, int len2, const void* text2) {
  return -ComparePinyinAsc(user_data, len1, text1, len2, text2);
}

QString ConvertToPinyin(const QString& text) {
  return PinyinCollation::convert(text);
}

}  // namespace service
