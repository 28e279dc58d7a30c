#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace service {

// Fetches one URL at a time into "<filepath>.tmp" with a plain GET, following
// redirects, and renames the file to filepath once the whole body has arrived.
class SimpleDownloadWorker : public QObject {
  Q_OBJECT

 public:
  SimpleDownloadWorker();
  ~SimpleDownloadWorker() override;

  // A transfer that receives nothing for this long fails (0: wait for ever).
  void setTransferTimeout(int timeout_ms);

 signals:
  // The pool's order; runs handleStartDownload on the worker's thread.
  void download(const QString& url, const QString& filepath);
  void onDownloaded(const QString& url, const QString& filepath);
  void onError(const QString& url, const QString& filepath);

 private slots:
  void handleStartDownload(const QString& url, const QString& filepath);
  void handleReadyRead();
  void handleFinished();

 private:
  void startDownload();
  void issueRequest();
  void fail();
  void reset();

  QString filepath_;
  QString temp_filepath_;
  QString url_;
  QFile* file_ = nullptr;
  QNetworkAccessManager* network_manager_ = nullptr;
  QNetworkRequest* request_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  int redirects_ = 0;
  bool write_failed_ = false;
  std::atomic<int> transfer_timeout_ms_;
};

}  // namespace service
