#include "service/simple_download_worker.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "service/download_request.h"

namespace service {

namespace {

// A server that redirects in a circle must not keep a worker busy for good.
constexpr int kMaxRedirects = 10;
// A transfer that delivers nothing for a minute is taken as dead.
constexpr int kDefaultTransferTimeoutMs = 60000;
// The body is written under the target's name with this suffix until it is complete.
const char kTemporarySuffix[] = ".tmp";

}  // namespace

QString SimpleDownloadWorker::temporaryPathOf(const QString& filepath) {
  return filepath + QLatin1String(kTemporarySuffix);
}

bool SimpleDownloadWorker::isTemporaryPath(const QString& path) {
  return path.endsWith(QLatin1String(kTemporarySuffix));
}

SimpleDownloadWorker::SimpleDownloadWorker()
    : network_manager_(new QNetworkAccessManager()),
      request_(new QNetworkRequest()),
      transfer_timeout_ms_(kDefaultTransferTimeoutMs) {
  connect(this, &SimpleDownloadWorker::download, this, &SimpleDownloadWorker::handleStartDownload);
}

SimpleDownloadWorker::~SimpleDownloadWorker() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    delete reply_;
    reply_ = nullptr;
  }
  delete file_;
  file_ = nullptr;
  delete request_;
  delete network_manager_;
  reset();
}

void SimpleDownloadWorker::setTransferTimeout(int timeout_ms) {
  transfer_timeout_ms_ = timeout_ms;
}

void SimpleDownloadWorker::handleStartDownload(const QString& url, const QString& filepath) {
  if (url.isEmpty() || filepath.isEmpty()) {
    reset();
    emit onError(url, filepath);
    return;
  }
  url_ = url;
  filepath_ = filepath;
  temp_filepath_ = temporaryPathOf(filepath);
  startDownload();
}

void SimpleDownloadWorker::startDownload() {
  delete file_;
  file_ = new QFile(temp_filepath_);
  write_failed_ = false;
  // Unbuffered, so that a failed write shows at once and not at the final close.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate | QIODevice::Unbuffered)) {
    qWarning() << "[SimpleDownloadWorker]::startDownload()"
               << "Failed to open file:" << temp_filepath_;
    fail();
    return;
  }
  DownloadRequest::prepare(request_, QUrl(url_, QUrl::TolerantMode), kMaxRedirects);
  issueRequest();
}

void SimpleDownloadWorker::issueRequest() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->deleteLater();
  }
  request_->setTransferTimeout(transfer_timeout_ms_);
  reply_ = DownloadRequest::get(network_manager_, *request_);
  connect(reply_, &QNetworkReply::finished, this, &SimpleDownloadWorker::handleFinished);
  connect(reply_, &QNetworkReply::readyRead, this, &SimpleDownloadWorker::handleReadyRead);
}

void SimpleDownloadWorker::handleReadyRead() {
  if (!reply_) {
    return;
  }
  const QByteArray data = reply_->readAll();
  if (!file_ || data.isEmpty() || write_failed_) {
    return;
  }
  if (file_->write(data) != data.size()) {
    // A short file must never be renamed into place as if it were complete.
    qWarning() << "[SimpleDownloadWorker]::handleReadyRead() failed to write:" << temp_filepath_
               << file_->errorString();
    write_failed_ = true;
    reply_->abort();
  }
}

void SimpleDownloadWorker::handleFinished() {
  QNetworkReply* reply = reply_;
  if (!reply || sender() != reply) {
    return;
  }
  if (write_failed_) {
    fail();
    return;
  }
  if (reply->error() == QNetworkReply::TooManyRedirectsError) {
    qWarning() << "[SimpleDownloadWorker]::handleFinished() too many redirects:" << url_;
    fail();
    return;
  }
  if (reply->error() != QNetworkReply::NoError) {
    qWarning() << "[SimpleDownloadWorker]::handleFinished() reply error:" << reply->error();
    fail();
    return;
  }
  // Whatever is still buffered belongs to this reply's body.
  handleReadyRead();
  if (write_failed_) {
    fail();
    return;
  }

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 200 || status == 206) {
    file_->close();
    const QString url = url_;
    const QString filepath = filepath_;
    if (QFile::rename(temp_filepath_, filepath_)) {
      temp_filepath_.clear();
      reset();
      emit onDownloaded(url, filepath);
    } else {
      qWarning() << "[SimpleDownloadWorker]::handleFinished()"
                 << "Failed to rename tmp file:" << temp_filepath_;
      fail();
    }
    return;
  }

  qWarning() << "[SimpleDownloadWorker]::handleFinished() invalid http"
             << " status: " << status;
  fail();
}

// Cleans up first, so that the pool, which may hand this worker its next task from
// inside the signal, finds it idle and no temporary file left behind.
void SimpleDownloadWorker::fail() {
  const QString url = url_;
  const QString filepath = filepath_;
  reset();
  emit onError(url, filepath);
}

void SimpleDownloadWorker::reset() {
  if (file_) {
    file_->close();
  }
  if (!temp_filepath_.isEmpty()) {
    QFile::remove(temp_filepath_);
  }
  filepath_.clear();
  temp_filepath_.clear();
  url_.clear();
}

}  // namespace service
