/*
 * Runs the page's SQL on its own DatabaseWorker, which the constructor opens on the library
 * database. The request signals execSql and execTransaction are connected to this object's
 * handlers. Each handler runs the single text or the list of statements, then answers with
 * onExecSqlDone, carrying the request's id so the page can match answer to request.
 */
#include "service/local_music_slave.h"

#include "service/database_worker.h"
#include "service/library_backend.h"

namespace service {

namespace {

// Packs one answer for the page: error is 0 on success and 1 otherwise, and the rows go in value
// either way.
QVariantMap execSqlResult(const QString& id, bool ok, const QVariantList& rows) {
  return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("error"), ok ? 0 : 1}, {QStringLiteral("value"), rows}};
}

}  // namespace

LocalMusicSlave::LocalMusicSlave() : QObject(nullptr) {
  db_worker_ = new DatabaseWorker(this);
  setObjectName(QStringLiteral("local_music_slave"));
  connectSignals();
  db_worker_->open(LibraryBackend::databasePath());
}

LocalMusicSlave::~LocalMusicSlave() = default;

void LocalMusicSlave::connectSignals() {
  connect(this, &LocalMusicSlave::execSql, this, &LocalMusicSlave::handleExecSql);
  connect(this, &LocalMusicSlave::execTransaction, this, &LocalMusicSlave::handleExecTransaction);
}

void LocalMusicSlave::handleExecSql(const QString& id, const QString& statement) {
  bool ok = true;
  const QVariantList rows = db_worker_->exec(statement, &ok);
  emit onExecSqlDone(execSqlResult(id, ok, rows));
}

void LocalMusicSlave::handleExecTransaction(const QString& id, const QStringList& statements) {
  bool ok = true;
  const QVariantList rows = db_worker_->exec(statements, &ok);
  emit onExecSqlDone(execSqlResult(id, ok, rows));
}

}  // namespace service
