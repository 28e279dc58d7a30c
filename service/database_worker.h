#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace service {

// One result row: column name -> value.
using SqlRow = QVariantMap;

// One SQLite connection, owned by one service and called directly on that service's
// thread (it is a Qt child of its owner and follows it there). Every connection that
// opens gets the collations "pinyin_asc" and "pinyin_desc".
class DatabaseWorker : public QObject {
  Q_OBJECT

 public:
  // One statement compiled once and run many times with fresh values, for work that
  // repeats a statement per row (a library scan). It must be destroyed before the
  // worker that prepared it.
  class Statement {
   public:
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values by position, steps to the end and appends the rows (when rows
    // is given); false (after logging) when it fails to bind or to step. A transaction
    // that the caller opened stays the caller's, also after a failure: one failed row
    // of a batch must not take the rows before it along.
    bool run(std::initializer_list<QVariant> values, QVariantList* rows = nullptr);

   private:
    friend class DatabaseWorker;
    Statement(DatabaseWorker* worker, sqlite3_stmt* stmt, const QByteArray& text);

    DatabaseWorker* worker_;
    sqlite3_stmt* stmt_;
    QByteArray text_;
  };

  explicit DatabaseWorker(QObject* parent);
  ~DatabaseWorker() override;

  // Opens (or creates) the database file; true when it opened.
  bool open(const QString& path);
  void registerCollations();
  // Commits an open transaction; harmless when none is open.
  void commit();

  // Runs the statements in order and returns the rows of all of them. On the first
  // statement that fails (to prepare or to step) the error is logged, an open
  // transaction is rolled back, *ok becomes false and the rows so far are returned.
  QVariantList exec(const QStringList& statements, bool* ok);
  // The same for a text split at every ';'.
  QVariantList exec(const QString& sql, bool* ok);
  // Runs sql (which should end with ';') inside one transaction; rolled back and
  // reported through *ok when any statement of it fails.
  void execTransaction(const QString& sql, bool* ok);
  // Runs one statement with values bound to its parameters by position, so that
  // outside values never become part of the SQL text. Unlike exec it leaves a
  // transaction that the caller opened to the caller, unless the statement fails, which
  // rolls it back.
  QVariantList execBound(const QString& statement, const QVariantList& values, bool* ok);
  // Compiles one statement for repeated runs; null (after logging) when it does not
  // compile or no connection is open.
  std::unique_ptr<Statement> prepare(const QString& statement);

  // The connection handle; null until open.
  sqlite3* handle() const { return db_; }

 private:
  bool runStatement(const QByteArray& statement, const QVariantList* values, QVariantList* rows);
  bool stepStatement(sqlite3_stmt* stmt, QVariantList* rows);
  void logError(const QByteArray& statement) const;
  void endRun(bool failed);

  sqlite3* db_ = nullptr;
};

// SQLite collation callbacks: order texts by the pinyin of their Chinese characters.
int ComparePinyinAsc(void* user_data, int len1, const void* text1, int len2, const void* text2);
int ComparePinyinDesc(void* user_data, int len1, const void* text1, int len2, const void* text2);

// The text with every character that has a Mandarin reading replaced by that reading
// ("中国" -> "zhong1guo2"); other characters stay.
QString ConvertToPinyin(const QString& text);

}  // namespace service
