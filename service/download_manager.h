#pragma once

#include <QList>
#include <QObject>

#include <atomic>
#include <QString>
#include <QVariantMap>

namespace service {

class DownloadWorker;
class StorageManager;

// The page's song downloads: turns each request into a DownloadTask with its paths
// worked out and hands it to an idle DownloadWorker (a new one when all are busy).
// Lives on the download thread together with its workers.
class DownloadManager : public QObject {
  Q_OBJECT

 public:
  DownloadManager();
  ~DownloadManager() override;

  // The storage manager that names the download folder; created after this manager.
  void setStorageManager(StorageManager* storage);
  // The workers' timers and network objects belong to the download thread and must be
  // released there: the wiring place calls this when that thread ends at shut-down,
  // before the manager is deleted.
  void deleteWorkers();
  // How many workers the pool has made; read on the download thread, or once it is idle.
  int workerCount() const;
  // How long a transfer may receive nothing before it is given up (60 s unless set), for
  // the workers there are and those still to come. Any thread.
  void setTransferTimeout(int timeout_ms);

 signals:
  void onCanceled(QString task_id);
  void onDownloaded(QString task_id);
  void onError(QString task_id);
  void onProcess(QString task_id, QVariantMap percent);

  void cancel(QString task_id);
  void pause(QString task_id);
  void download(QVariantMap task_info);

 private slots:
  void handleDownload(QVariantMap task_info);

 private:
  QList<DownloadWorker*> workers_;
  StorageManager* storage_ = nullptr;
  std::atomic<int> transfer_timeout_ms_{-1};
};

}  // namespace service
