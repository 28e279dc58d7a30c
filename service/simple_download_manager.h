#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace service {

class SimpleDownloadWorker;

// A small pool of downloaders fetching a URL into a file. Requests for a pair already
// running or waiting are merged, a target that exists is answered at once, the rest
// wait for the first idle worker. The base of the song and album-cover caches.
class SimpleDownloadManager : public QObject {
  Q_OBJECT

 public:
  explicit SimpleDownloadManager(QObject* parent = nullptr);
  ~SimpleDownloadManager() override;

  // Creates the workers on the calling thread; only the first call counts.
  void initWorkers(int num_workers);
  // A transfer receiving nothing for this long fails; set before the first request.
  void setTransferTimeout(int timeout_ms);

 signals:
  // The request; may be emitted on any thread, runs on the pool's thread.
  void download(const QString& url, const QString& filepath);
  void onDownloaded(const QString& url, const QString& filepath);
  void onError(const QString& url, const QString& filepath);

 private slots:
  void handleDownload(const QString& url, const QString& filepath);
  void handleWorkerDownloaded(const QString& url, const QString& filepath);
  void handleWorkerError(const QString& url, const QString& filepath);

 private:
  struct WorkerRecord {
    SimpleDownloadWorker* worker = nullptr;
    QString url;
    QString filepath;
    bool idle = true;
  };

  void dispatchTasks();
  bool markWorkerIdle(const QString& url, const QString& filepath);

  QList<QPair<QString, QString>> tasks_;
  QList<WorkerRecord> workers_;
  bool inited_ = false;
};

}  // namespace service
