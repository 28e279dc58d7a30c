#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace service {

class DatabaseWorker;

// Runs the page's SQL on the local library's database, on a connection and a thread of
// its own, so that the page's queries do not queue behind the library's scans.
class LocalMusicSlave : public QObject {
  Q_OBJECT

 public:
  LocalMusicSlave();
  ~LocalMusicSlave() override;

 signals:
  // Answer to every request: "id", "error" (0 or 1) and "value" (the rows).
  void onExecSqlDone(const QVariantMap& result);
  // Requests: one text, split at every ';', or a list of statements.
  void execSql(const QString& id, const QString& statement);
  void execTransaction(const QString& id, const QStringList& statements);

 private slots:
  void handleExecSql(const QString& id, const QString& statement);
  void handleExecTransaction(const QString& id, const QStringList& statements);

 private:
  void connectSignals();

  DatabaseWorker* db_worker_ = nullptr;
};

}  // namespace service
