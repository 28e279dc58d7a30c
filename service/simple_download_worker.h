#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace service {

// Fetches one URL at a time into a temporary file beside the target (see
// temporaryPathOf) with a plain GET, following redirects, and renames the file to
// filepath once the whole body has arrived.
class SimpleDownloadWorker : public QObject {
  Q_OBJECT

 public:
  SimpleDownloadWorker();
  ~SimpleDownloadWorker() override;

  // A transfer that receives nothing for this long fails (0: wait for ever).
  void setTransferTimeout(int timeout_ms);

  // Where the body of filepath is written while it arrives.
  static QString temporaryPathOf(const QString& filepath);
  // True for a name of such a file, which holds no complete download.
  static bool isTemporaryPath(const QString& path);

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
  bool write_failed_ = false;
  std::atomic<int> transfer_timeout_ms_;
};

}  // namespace service
