#include "service/download_worker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include "base/file_util.h"
#include "service/download_request.h"

namespace service {

namespace {

constexpr int kReportIntervalMs = 1000;
// The resume record is rewritten at most this often: it only has to tell a later start
// where to go on, and each rewrite costs a flush of the data before it.
constexpr qint64 kRecordIntervalMs = 1000;
// A chain of redirections longer than this is taken for a loop.
constexpr int kMaxRedirects = 20;
// A server that keeps the connection open but sends nothing for a minute is taken as
// gone, as the song-cache pool does.
constexpr int kDefaultTransferTimeoutMs = 60000;
// How much of the reply is moved to the partial file per read.
constexpr int kCopyBufferBytes = 512 * 1024;

bool isRedirectStatus(int status) {
  return status >= 300 && status < 400;
}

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

DownloadWorker::DownloadWorker() : transfer_timeout_ms_(kDefaultTransferTimeoutMs) {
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

void DownloadWorker::setTransferTimeout(int timeout_ms) {
  transfer_timeout_ms_ = timeout_ms;
}

bool DownloadWorker::isIdle() const {
  return state_ == kStateIdle;
}

void DownloadWorker::handleInit() {
  if (network_manager_) {
    return;
  }
  network_manager_ = new QNetworkAccessManager();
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
  song_info_.reset(task_.temp_path);
  song_info_.md5 = task_.md5;
  requestRemoteFileSize();
}

// The probe is a plain GET of the whole file: its headers give the size, and for a fresh
// download its body is the transfer itself (see startDownload).
void DownloadWorker::requestRemoteFileSize() {
  DownloadRequest::prepare(request_, QUrl(task_.url, QUrl::TolerantMode), kMaxRedirects);
  request_->setTransferTimeout(transfer_timeout_ms_);
  request_->setRawHeader("Range", QByteArray());
  dropReply();
  probing_ = true;
  reply_ = DownloadRequest::get(network_manager_, *request_);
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
  if (reply->error() == QNetworkReply::TooManyRedirectsError) {
    qWarning() << "[DownloadWorker]::handleRequestRemoteFileSize() too many redirections" << task_.id;
    errorExit();
    return;
  }
  const int status = status_value.toInt();
  if (isRedirectStatus(status) && !reply->isFinished()) {
    // Qt is following it; the answer of the new address comes on this same reply.
    return;
  }
  if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 206)) {
    errorExit();
    return;
  }
  disconnect(reply, nullptr, this, nullptr);
  probing_ = false;
  // A resumed transfer asks the address the redirections ended at.
  task_.url = reply->url().toString();
  const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  prepareDownload(size, status == 200);
}

void DownloadWorker::prepareDownload(qint64 size, bool probe_has_whole_file) {
  if (size <= 0) {
    qWarning() << "server file size is invalid:" << size;
    errorExit();
    return;
  }
  if (song_info_.exists() && QFile::exists(task_.temp_path)) {
    song_info_.load();
    if (!keepRecordedPart()) {
      song_info_.downloaded_size = 0;
      QFile::remove(task_.temp_path);
      song_info_.remove();
    }
  } else {
    if (QFile::exists(task_.file_path)) {
      task_.file_path = file_util::GetUniqueFilePath(task_.file_path);
      task_.rel_path = renamedRelPath(task_.rel_path, task_.file_path);
    }
    // A record without its partial file speaks of bytes that are gone.
    song_info_.remove();
    song_info_.downloaded_size = 0;
    song_info_.total_size = size;
  }
  if (song_info_.total_size <= 0) {
    song_info_.total_size = size;
  }
  startDownload(probe_has_whole_file && song_info_.downloaded_size == 0);
}

// The record is written after the bytes it counts, so the partial file may hold more
// than the record says (the program ended between the two) but never less. The bytes
// past the record are cut off and fetched again. False when the part cannot be used.
bool DownloadWorker::keepRecordedPart() {
  const qint64 recorded = song_info_.downloaded_size;
  const qint64 on_disk = QFileInfo(task_.temp_path).size();
  if (recorded <= 0) {
    return false;
  }
  if (recorded > on_disk) {
    qWarning() << "[DownloadWorker]::prepareDownload() partial file" << on_disk << "shorter than its record"
               << recorded << task_.id;
    return false;
  }
  if (on_disk > recorded && !QFile::resize(task_.temp_path, recorded)) {
    qWarning() << "[DownloadWorker]::prepareDownload() cannot cut the partial file to its record" << task_.id;
    return false;
  }
  return true;
}

// Opens the partial file and starts the transfer: the probe's own answer when it holds
// the whole file and nothing was downloaded before, else a request for the bytes the
// partial file lacks.
void DownloadWorker::startDownload(bool reuse_probe) {
  if (data_file_) {
    data_file_->close();
    delete data_file_;
  }
  data_file_ = new QFile(task_.temp_path);
  // A fresh download starts from an empty file, whatever an earlier run left there.
  // Unbuffered: each read from the reply goes to the file in one write.
  const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
      (song_info_.downloaded_size > 0 ? QIODevice::Append : QIODevice::Truncate);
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
  // A resumed part is on record already; a fresh one gets its first record after a
  // second of transfer.
  recorded_size_ = song_info_.downloaded_size > 0 ? song_info_.downloaded_size : -1;
  record_clock_.start();
  transfer_checked_ = false;
  if (reuse_probe) {
    disconnect(reply_, nullptr, this, nullptr);
  } else {
    DownloadRequest::prepare(request_, QUrl(task_.url, QUrl::TolerantMode), kMaxRedirects);
    request_->setTransferTimeout(transfer_timeout_ms_);
  request_->setTransferTimeout(transfer_timeout_ms_);
    request_->setRawHeader("Range", "bytes=" + QByteArray::number(song_info_.downloaded_size) + "-");
    dropReply();
    reply_ = DownloadRequest::get(network_manager_, *request_);
  }
  connect(reply_, &QNetworkReply::finished, this, &DownloadWorker::handleFinished);
  connect(reply_, &QNetworkReply::readyRead, this, &DownloadWorker::handleReadyRead);
  if (reuse_probe) {
    // What the probe received before this point is signalled no more.
    if (reply_->bytesAvailable() > 0) {
      readAvailable();
    }
    if (reply_ && reply_->isFinished() && state_ == kStateDownloading) {
      endTransfer();
    }
  }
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
  readAvailable();
}

void DownloadWorker::readAvailable() {
  if (state_ != kStateDownloading) {
    reply_->readAll();
    return;
  }
  if (!checkTransferStatus()) {
    stopTransfer(true);
    errorExit();
    return;
  }
  if (copy_buffer_.isEmpty()) {
    copy_buffer_.resize(kCopyBufferBytes);
  }
  // The reply is read into one buffer kept for the worker's life: no allocation per chunk.
  while (reply_ && state_ == kStateDownloading) {
    const qint64 count = reply_->read(copy_buffer_.data(), copy_buffer_.size());
    if (count <= 0) {
      break;
    }
    consumeData(copy_buffer_.constData(), count);
  }
}

void DownloadWorker::consumeData(const char* data, qint64 count) {
  if (data_file_->write(data, count) != count) {
    qCritical() << "[DownloadWorker]::handleReadyRead() failed to write" << task_.temp_path;
    stopTransfer(false);
    errorExit();
    return;
  }
  song_info_.downloaded_size += count;
  bytes_since_report_ += count;
  if (song_info_.downloaded_size >= song_info_.total_size) {
    reportProgress(true);
    return;
  }
  saveRecordIfDue();
}

// The data reaches the disk before the record that counts it, so that the record never
// claims more than the partial file holds, also after a power cut. While a transfer
// runs, the flush of the data runs on a pool thread (it can take as long as the disk
// needs for a second's worth of data) and the record, with the size written before the
// flush began, follows once it is done, if the transfer is still the same.
void DownloadWorker::saveRecordIfDue() {
  if (flush_running_ || song_info_.downloaded_size == recorded_size_ || record_clock_.elapsed() < kRecordIntervalMs) {
    return;
  }
  // A descriptor of its own, so that closing the file meanwhile does not end the flush.
  const int fd = ::dup(data_file_->handle());
  if (fd < 0) {
    return;
  }
  flush_running_ = true;
  record_clock_.restart();
  const qint64 size = song_info_.downloaded_size;
  const quint64 transfer = transfer_serial_;
  auto* watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, size, transfer] {
    watcher->deleteLater();
    if (transfer != transfer_serial_) {
      return;
    }
    flush_running_ = false;
    if (!watcher->result()) {
      qWarning() << "[DownloadWorker]::saveRecordIfDue() cannot flush" << task_.temp_path;
      return;
    }
    if (state_ == kStateDownloading) {
      song_info_.save(size);
      recorded_size_ = size;
    }
  });
  watcher->setFuture(QtConcurrent::run([fd] {
    const bool flushed = ::fdatasync(fd) == 0;
    ::close(fd);
    return flushed;
  }));
}

// The same at the end of a transfer (pause, early end), at once.
void DownloadWorker::saveRecord() {
  if (data_file_ && data_file_->isOpen() && ::fdatasync(data_file_->handle()) != 0) {
    qWarning() << "[DownloadWorker]::saveRecord() cannot flush" << task_.temp_path;
    return;
  }
  song_info_.save(song_info_.downloaded_size);
  recorded_size_ = song_info_.downloaded_size;
  record_clock_.restart();
}

void DownloadWorker::handleFinished() {
  if (sender() != reply_ || !reply_ || state_ != kStateDownloading) {
    return;
  }
  endTransfer();
}

void DownloadWorker::endTransfer() {
  // Whatever is still buffered belongs to the file.
  if (reply_->bytesAvailable() > 0) {
    readAvailable();
    if (!reply_ || state_ != kStateDownloading) {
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
  // A transfer that has stalled still gets its record brought up to date.
  if (state_ == kStateDownloading && !probing_ && data_file_ && data_file_->isOpen()) {
    saveRecordIfDue();
  }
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
  file_util::EnsureParentDir(task_.file_path);
  if (QFile::exists(task_.file_path)) {
    // Another file took the name while this one was downloading.
    task_.file_path = file_util::GetUniqueFilePath(task_.file_path);
    task_.rel_path = renamedRelPath(task_.rel_path, task_.file_path);
  }
  // The partial file stays open: it is written unbuffered, so a copy sees every byte.
  QString error;
  if (!file_util::MoveFile(task_.temp_path, task_.file_path, &error)) {
    qCritical() << "[DownloadWorker]::reportProgress() failed to move" << task_.temp_path << "to" << task_.file_path
                << error;
    // The record may lag behind the file: bring it up to the whole file, so that a new
    // start only has to move it.
    stopTransfer(true);
    return false;
  }
  if (data_file_) {
    data_file_->close();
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
    if (save_record) {
      saveRecord();
    }
    data_file_->close();
  }
  probing_ = false;
}

void DownloadWorker::dropReply() {
  // A flush still running belongs to the transfer that ends here: its record is not
  // written, and the next transfer may start its own.
  ++transfer_serial_;
  flush_running_ = false;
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
