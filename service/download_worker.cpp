#include "service/download_worker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include "base/file_util.h"

namespace service {

namespace {

constexpr int kReportIntervalMs = 1000;
// A chain of redirections longer than this is taken for a loop.
constexpr int kMaxRedirects = 20;

// The first byte position of a "bytes a-b/c" Content-Range header, or -1.
qint64 contentRangeStart(const QByteArray& header) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-"));
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// rel_path with its file name replaced, in the "/"-rooted form the page is given for a
// renamed download.
QString renamedRelPath(const QString& rel_path, const QString& new_file_path) {
  const QString folder = QFileInfo(rel_path).path();
  QString rel = QDir::cleanPath(folder + QLatin1Char('/') + QFileInfo(new_file_path).fileName());
  if (!rel.startsWith(QLatin1Char('/'))) {
    rel.prepend(QLatin1Char('/'));
  }
  return rel;
}

}  // namespace

DownloadWorker::DownloadWorker() {
  setObjectName(QStringLiteral("download_worker"));
  // A child of the worker, so that it always lives on the worker's thread.
  timer_ = new QTimer(this);
  timer_->setInterval(kReportIntervalMs);
  timer_->start();

  connect(this, &DownloadWorker::cancel, this, &DownloadWorker::handleCancel);
  connect(this, &DownloadWorker::init, this, &DownloadWorker::handleInit);
  connect(this, &DownloadWorker::pause, this, &DownloadWorker::handlePause);
  connect(this, &DownloadWorker::start, this, &DownloadWorker::handleDownload);
  connect(timer_, &QTimer::timeout, this, &DownloadWorker::handleTimeout);
}

DownloadWorker::~DownloadWorker() {
  dropReply();
  delete request_;
  delete network_manager_;
  if (data_file_) {
    data_file_->close();
    delete data_file_;
  }
  timer_->stop();
}

bool DownloadWorker::isIdle() const {
  return state_ == kStateIdle;
}

void DownloadWorker::handleInit() {
  if (network_manager_) {
    return;
  }
  network_manager_ = new QNetworkAccessManager();
  // Redirections are followed by hand, so that each hop is checked here.
  network_manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  request_ = new QNetworkRequest(QUrl());
}

void DownloadWorker::handleDownload(DownloadTask task) {
  if (task.id.isEmpty() || task.url.isEmpty() || task.rel_path.isEmpty()) {
    qCritical() << "[DownloadWorker]::handleDownload() invalid task" << task.id;
    task_.id = task.id;
    errorExit();
    return;
  }
  if (!isIdle()) {
    qCritical() << "[DownloadWorker]::doStartDownload():" << "current worker is still on";
    // The running task goes on; only the new one is refused.
    emit onError(task.id);
    return;
  }
  doStartDownload(task);
}

void DownloadWorker::doStartDownload(const DownloadTask& task) {
  if (!network_manager_) {
    handleInit();
  }
  state_ = kStateDownloading;
  task_ = task;
  bytes_since_report_ = 0;
  redirects_ = 0;
  song_info_.reset(task_.temp_path);
  song_info_.md5 = task_.md5;
  requestRemoteFileSize();
}

void DownloadWorker::requestRemoteFileSize() {
  request_->setUrl(QUrl(task_.url, QUrl::TolerantMode));
  request_->setRawHeader("Range", QByteArray());
  dropReply();
  probing_ = true;
  reply_ = network_manager_->get(*request_);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &DownloadWorker::handleRequestRemoteFileSize);
  // A probe that fails before any header arrives (refused, unreachable) only finishes.
  connect(reply_, &QNetworkReply::finished, this, &DownloadWorker::handleRequestRemoteFileSize);
}

void DownloadWorker::handleRequestRemoteFileSize() {
  QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply || reply != reply_ || !probing_ || state_ != kStateDownloading) {
    return;
  }
  const QVariant status_value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status_value.isValid()) {
    // Headers not there yet; an error without any answer ends the probe.
    if (reply->isFinished() || reply->error() != QNetworkReply::NoError) {
      errorExit();
    }
    return;
  }
  const int status = status_value.toInt();
  if (status == 301 || status == 302 || status == 307) {
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty() || ++redirects_ > kMaxRedirects) {
      qWarning() << "[DownloadWorker]::handleRequestRemoteFileSize() bad redirection" << task_.id << target;
      errorExit();
      return;
    }
    // A relative Location is resolved against the address that gave it.
    task_.url = reply->url().resolved(target).toString();
    requestRemoteFileSize();
    return;
  }
  if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 206)) {
    errorExit();
    return;
  }
  disconnect(reply, nullptr, this, nullptr);
  probing_ = false;
  const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  prepareDownload(size);
}

void DownloadWorker::prepareDownload(qint64 size) {
  if (size <= 0) {
    qWarning() << "server file size is invalid:" << size;
    errorExit();
    return;
  }
  if (song_info_.exists() && QFile::exists(task_.temp_path)) {
    song_info_.load();
    if (QFileInfo(task_.temp_path).size() != song_info_.downloaded_size) {
      song_info_.downloaded_size = 0;
      QFile::remove(task_.temp_path);
      song_info_.remove();
    }
  } else {
    if (QFile::exists(task_.file_path)) {
      task_.file_path = file_util::GetUniqueFilePath(task_.file_path);
      task_.rel_path = renamedRelPath(task_.rel_path, task_.file_path);
    }
    song_info_.downloaded_size = 0;
    song_info_.total_size = size;
  }
  if (song_info_.total_size <= 0) {
    song_info_.total_size = size;
  }
  startDownload();
}

void DownloadWorker::startDownload() {
  if (data_file_) {
    data_file_->close();
    delete data_file_;
  }
  data_file_ = new QFile(task_.temp_path);
  // A fresh download starts from an empty file, whatever an earlier run left there.
  const QIODevice::OpenMode mode = song_info_.downloaded_size > 0
      ? QIODevice::WriteOnly | QIODevice::Append
      : QIODevice::WriteOnly | QIODevice::Truncate;
  if (!file_util::EnsureParentDir(task_.temp_path) || !data_file_->open(mode)) {
    qCritical() << "[DownloadWorker]::startDownload()" << "Failed to open file: " << task_.id;
    errorExit();
    return;
  }
  if (song_info_.downloaded_size >= song_info_.total_size) {
    // An earlier run received everything but could not put the file in place.
    dropReply();
    reportProgress(true);
    return;
  }
  request_->setUrl(QUrl(task_.url, QUrl::TolerantMode));
  request_->setRawHeader("Range", "bytes=" + QByteArray::number(song_info_.downloaded_size) + "-");
  dropReply();
  transfer_checked_ = false;
  reply_ = network_manager_->get(*request_);
  connect(reply_, &QNetworkReply::finished, this, &DownloadWorker::handleFinished);
  connect(reply_, &QNetworkReply::readyRead, this, &DownloadWorker::handleReadyRead);
}

// The answer must continue the partial file: 206 from the byte asked for, or 200 (the
// whole file), which starts the file afresh. Anything else is an error and nothing of
// it reaches the file.
bool DownloadWorker::checkTransferStatus() {
  if (transfer_checked_) {
    return true;
  }
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 206) {
    const qint64 start = contentRangeStart(reply_->rawHeader("Content-Range"));
    if (start != song_info_.downloaded_size) {
      qWarning() << "[DownloadWorker]::handleReadyRead() unexpected range" << reply_->rawHeader("Content-Range")
                 << "for" << task_.id;
      return false;
    }
  } else if (status == 200) {
    if (song_info_.downloaded_size > 0) {
      qWarning() << "[DownloadWorker]::handleReadyRead() range ignored, restarting" << task_.id;
      data_file_->resize(0);
      song_info_.downloaded_size = 0;
    }
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (length > 0) {
      song_info_.total_size = length;
    }
  } else {
    qWarning() << "[DownloadWorker]::handleReadyRead() unexpected status" << status << "for" << task_.id;
    return false;
  }
  transfer_checked_ = true;
  return true;
}

void DownloadWorker::handleReadyRead() {
  if (sender() != reply_ || !reply_) {
    return;
  }
  if (state_ != kStateDownloading) {
    reply_->readAll();
    return;
  }
  if (!checkTransferStatus()) {
    stopTransfer(true);
    errorExit();
    return;
  }
  consumeData(reply_->readAll());
}

void DownloadWorker::consumeData(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    return;
  }
  // The bytes reach the disk before the record counts them, so the record never
  // claims more than the partial file holds.
  if (data_file_->write(bytes) != bytes.size() || !data_file_->flush()) {
    qCritical() << "[DownloadWorker]::handleReadyRead() failed to write" << task_.temp_path;
    stopTransfer(false);
    errorExit();
    return;
  }
  song_info_.downloaded_size += bytes.size();
  song_info_.save();
  bytes_since_report_ += bytes.size();
  if (song_info_.downloaded_size >= song_info_.total_size) {
    reportProgress(true);
  }
}

void DownloadWorker::handleFinished() {
  if (sender() != reply_ || !reply_ || state_ != kStateDownloading) {
    return;
  }
  // Whatever is still buffered belongs to the file.
  if (reply_->bytesAvailable() > 0) {
    if (!checkTransferStatus()) {
      stopTransfer(true);
      errorExit();
      return;
    }
    consumeData(reply_->readAll());
    if (state_ != kStateDownloading) {
      return;
    }
  }
  // The transfer ended short of the total: keep what arrived for a later resume.
  qWarning() << "[DownloadWorker]::handleFinished() transfer ended early" << task_.id << reply_->errorString()
             << song_info_.downloaded_size << "of" << song_info_.total_size;
  stopTransfer(transfer_checked_);
  errorExit();
}

void DownloadWorker::handleTimeout() {
  reportProgress(false);
}

void DownloadWorker::reportProgress(bool force) {
  if (!force && state_ != kStateDownloading) {
    return;
  }
  QVariantMap result;
  result.insert(QStringLiteral("type"), 0);
  result.insert(QStringLiteral("down"), song_info_.downloaded_size);
  result.insert(QStringLiteral("total"), song_info_.total_size);
  result.insert(QStringLiteral("speed"), bytes_since_report_);
  bytes_since_report_ = 0;
  int is_last = 0;
  if (song_info_.total_size > 0 && song_info_.downloaded_size >= song_info_.total_size) {
    if (!finishDownload()) {
      errorExit();
      return;
    }
    is_last = 1;
  }
  result.insert(QStringLiteral("path"), task_.rel_path);
  result.insert(QStringLiteral("islast"), is_last);
  emit onProcess(task_.id, result);
}

// Puts the complete partial file under its final name. On failure the partial file
// and its record stay, so that a new start of the task can finish it.
bool DownloadWorker::finishDownload() {
  state_ = kStateIdle;
  dropReply();
  if (data_file_) {
    data_file_->close();
  }
  file_util::EnsureParentDir(task_.file_path);
  if (QFile::exists(task_.file_path)) {
    // Another file took the name while this one was downloading.
    task_.file_path = file_util::GetUniqueFilePath(task_.file_path);
    task_.rel_path = renamedRelPath(task_.rel_path, task_.file_path);
  }
  QString error;
  if (!file_util::MoveFile(task_.temp_path, task_.file_path, &error)) {
    qCritical() << "[DownloadWorker]::reportProgress() failed to move" << task_.temp_path << "to" << task_.file_path
                << error;
    return false;
  }
  song_info_.remove();
  return true;
}

void DownloadWorker::handlePause(QString task_id) {
  if (task_id != task_.id || state_ != kStateDownloading) {
    return;
  }
  // A probe has not touched the record yet: leave it as the last transfer wrote it.
  stopTransfer(!probing_);
  state_ = kStateIdle;
}

void DownloadWorker::handleCancel(QString task_id) {
  if (task_id != task_.id || state_ != kStateDownloading) {
    return;
  }
  stopTransfer(false);
  QFile::remove(task_.temp_path);
  song_info_.remove();
  state_ = kStateIdle;
  emit onCanceled(task_.id);
}

// Ends the request in hand and closes the partial file, saving the record first when
// asked to.
void DownloadWorker::stopTransfer(bool save_record) {
  dropReply();
  if (data_file_ && data_file_->isOpen()) {
    data_file_->close();
    if (save_record) {
      song_info_.save();
    }
  }
  probing_ = false;
}

void DownloadWorker::dropReply() {
  if (!reply_) {
    return;
  }
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  reply->abort();
  reply->deleteLater();
}

void DownloadWorker::errorExit() {
  dropReply();
  if (data_file_ && data_file_->isOpen()) {
    data_file_->close();
  }
  probing_ = false;
  state_ = kStateError;
  emit onError(task_.id);
  state_ = kStateIdle;
}

}  // namespace service
