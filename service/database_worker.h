#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

namespace service {

// One result row: column name -> value.
using SqlRow = QVariantMap;

// One SQLite connection, owned by one service and called directly on that service's
// thread (it is a Qt child of its owner and follows it there). Every connection that
// opens gets the collations "pinyin_asc" and "pinyin_desc".
class DatabaseWorker : public QObject {
  Q_OBJECT

 public:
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

  // The connection handle; null until open. The local library prepares its insert on it.
  sqlite3* handle() const { return db_; }

 private:
  bool runStatement(const QByteArray& statement, const QVariantList* values, QVariantList* rows);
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
