#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace service {

class DownloadWorker;

// The page's song downloads: turns each request into a DownloadTask with its paths
// worked out and hands it to an idle DownloadWorker (a new one when all are busy).
// Lives on the download thread together with its workers.
class DownloadManager : public QObject {
  Q_OBJECT

 public:
  DownloadManager();
  ~DownloadManager() override;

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
  void deleteWorkers();

  QList<DownloadWorker*> workers_;
};

}  // namespace service
