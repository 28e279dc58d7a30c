#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "service/database_worker.h"
#include "service/media_record.h"

namespace service {

// The local library's table `track` in "OfflineLibrary.db": the file's name, the
// table's schema and index, and every statement the library runs on it. One backend
// holds one connection; it is a Qt child of its owner and works on the owner's thread.
class LibraryBackend : public QObject {
  Q_OBJECT

 public:
  enum class InsertResult { Inserted, Known, Failed };

  explicit LibraryBackend(QObject* parent);
  ~LibraryBackend() override;

  // "OfflineLibrary.db" in the config folder: the one file both library connections
  // open.
  static QString databasePath();

  // Opens the database and makes sure the table and its index on id exist; false when
  // the schema could not be set up.
  bool open(const QString& path = databasePath());

  // Whether a row with this id exists; *ok is false when the lookup failed.
  bool contains(const QString& id, bool* ok);
  // Inserts the song unless a row with its id exists: a known file is neither inserted
  // again nor updated, and a hidden row stays hidden.
  InsertResult insert(const MediaRecord& record);

  // The stored path of the row with this id, or a null text.
  QString fileOf(const QString& id, bool* ok);
  bool removeById(const QString& id);
  bool removeLibrary(const QString& library_key);
  // Keeps the row but hides it from the page and from later scans.
  bool hide(const QString& id);

  // A scan's writes: begin and end frame the whole scan (its commits are not synced one
  // by one); within it rows go in batches, each begun with the write lock taken and
  // committed so that the page's connection sees the rows so far. Outside a batch each
  // insert commits by itself.
  void beginScan();
  void endScan();
  void beginBatch();
  void commitBatch();

 private:
  DatabaseWorker* db_;
  // Compiled on first use and kept with the connection: a scan runs both per file.
  std::unique_ptr<DatabaseWorker::Statement> contains_;
  std::unique_ptr<DatabaseWorker::Statement> insert_;
  bool batch_open_ = false;
};

}  // namespace service
