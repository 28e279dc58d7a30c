/*
 * Builds the program's logging at start-up. It finds or creates the Logs folder and trims the
 * three logs to their size limits. It registers a fileless appender and one for native.log, both
 * at QtCriticalMsg, then opens the two page logs for appending. Page text arrives through the log
 * and statis signals and is handled in handleLog and handleStatis. The upload copies and
 * truncations take the same per-log mutex as those writes, so none of them can run in the middle
 * of another on the same log.
 */
#include "service/log_manager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

#include "base/file_util.h"
#include "base/logger.h"

namespace service {

namespace {

const char kLineFormat[] = "%{time}{MM-dd, HH:mm:ss} [%{type:-7}] [%{file:-25} %{line}] %{message}\n";
// Byte limits: 1048576 is 1 MiB for native.log and 65536 is 64 KiB for each page log at start-up.
// 262144 is 256 KiB for an upload copy, and the copy moves 64 KiB per read.
constexpr qint64 kNativeLogLimit = 1048576;
constexpr qint64 kPageLogLimit = 65536;
constexpr qint64 kUploadCopyLimit = 262144;
constexpr qint64 kCopyBlockSize = 65536;

// When the log is missing, CopyTruncatedFile returns before touching the copy, so removing the old
// copy first keeps an earlier upload from being handed out again. The copy's result is ignored and
// the path is returned regardless.
QString uploadCopy(const QString& log, const QString& copy) {
  if (QFile::exists(copy)) {
    QFile::remove(copy);
  }
  CopyTruncatedFile(log, copy, kUploadCopyLimit);
  return copy;
}

// Closing and reopening with Truncate empties the file but keeps the same QFile, so later writes
// start at offset 0; if the reopen fails, the file stays closed and the handlers fall back to
// qWarning.
void reopenTruncated(QFile* file) {
  if (!file) {
    return;
  }
  file->close();
  file->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

}  // namespace

LogManager::LogManager() {
  setObjectName(QStringLiteral("log_manager"));

  const QDir logs = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("Logs"));
  webview_log_ = logs.absoluteFilePath(QStringLiteral("webview.log"));
  webview_tmp_log_ = logs.absoluteFilePath(QStringLiteral("webview-tmp.log"));
  native_log_ = logs.absoluteFilePath(QStringLiteral("native.log"));
  statis_log_ = logs.absoluteFilePath(QStringLiteral("web-statis.log"));
  statis_tmp_log_ = logs.absoluteFilePath(QStringLiteral("web-statis-tmp.log"));

  // Trimming runs before any file is opened, so the appenders and page logs continue from the
  // trimmed files.
  trimLogFile(native_log_, kNativeLogLimit);
  trimLogFile(webview_log_, kPageLogLimit);
  trimLogFile(statis_log_, kPageLogLimit);

  const QString format = QLatin1String(kLineFormat);
  base::Logger::registerAppender(std::make_shared<base::LogAppender>(QString(), QtCriticalMsg, format));
  auto native = std::make_shared<base::LogAppender>(native_log_, QtCriticalMsg, format);
  const bool native_open = native->isOpen();
  base::Logger::registerAppender(native);
  if (!native_open) {
    qCritical() << "[LogManager]::init() failed to open" << native_log_;
  }

  // A file that fails to open is still kept; handleLog and handleStatis check isOpen on each write
  // and then send the text to qWarning instead.
  webview_file_ = openForAppend(webview_log_, "[LogManager]::init() failed to init log file!");
  statis_file_ = openForAppend(statis_log_, "[LogManager]::init() failed to init statis file!");

  connect(this, &LogManager::log, this, &LogManager::handleLog);
  connect(this, &LogManager::statis, this, &LogManager::handleStatis);
}

LogManager::~LogManager() {
  // Both mutexes are taken, so that any write, copy or truncation under way on another thread
  // finishes before the files are deleted.
  QMutexLocker webview_lock(&webview_mutex_);
  QMutexLocker statis_lock(&statis_mutex_);
  delete webview_file_;
  webview_file_ = nullptr;
  delete statis_file_;
  statis_file_ = nullptr;
}

QFile* LogManager::openForAppend(const QString& path, const char* failure_message) {
  auto* file = new QFile(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
    qWarning() << failure_message << file->errorString();
  }
  return file;
}

QString LogManager::getLogUploadFile() {
  QMutexLocker lock(&webview_mutex_);
  return uploadCopy(webview_log_, webview_tmp_log_);
}

QString LogManager::getStatisUploadFile() {
  QMutexLocker lock(&statis_mutex_);
  return uploadCopy(statis_log_, statis_tmp_log_);
}

void LogManager::truncateLog() {
  QMutexLocker lock(&webview_mutex_);
  reopenTruncated(webview_file_);
}

void LogManager::truncateStatis() {
  QMutexLocker lock(&statis_mutex_);
  reopenTruncated(statis_file_);
}

void LogManager::handleLog(const QString& msg) {
  QMutexLocker lock(&webview_mutex_);
  // Each page line gets a newline and is flushed at once, so an upload copy taken right after the
  // write already holds it.
  if (webview_file_ && webview_file_->isOpen()) {
    webview_file_->write(msg.toLocal8Bit());
    webview_file_->write("\n");
    webview_file_->flush();
  } else {
    qWarning() << "[LogManager]::log()" << msg;
  }
}

void LogManager::handleStatis(const QString& msg) {
  QMutexLocker lock(&statis_mutex_);
  if (statis_file_ && statis_file_->isOpen()) {
    // Statistics text is written exactly as given, with no newline added.
    statis_file_->write(msg.toLocal8Bit());
    statis_file_->flush();
  } else {
    qWarning() << "[LogManager]::statis()" << msg;
  }
}

bool CopyTruncatedFile(const QString& source, const QString& destination, qint64 max_bytes) {
  QFile in(source);
  if (!in.exists() || !in.open(QIODevice::ReadOnly)) {
    return false;
  }
  // Unbuffered, so that a failed write shows at once rather than at close.
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    return false;
  }
  const qint64 size = in.size();
  // Skips to the last max_bytes: a 300000-byte log with the 262144 limit is copied from byte 37856
  // on.
  if (size > max_bytes && !in.seek(size - max_bytes)) {
    qWarning() << "CopyTruncatedFile() failed to read file";
    return false;
  }
  while (!in.atEnd()) {
    const QByteArray block = in.read(kCopyBlockSize);
    // An empty block without an error writes nothing, and the loop checks atEnd again.
    if (block.isEmpty() && in.error() != QFileDevice::NoError) {
      qWarning() << "CopyTruncatedFile() failed to read file";
      return false;
    }
    if (out.write(block) != block.size()) {
      qWarning() << "CopyTruncatedFile() failed to write file" << destination;
      return false;
    }
  }
  // Closing the output reports a final error through error(), which decides the result.
  out.close();
  return out.error() == QFileDevice::NoError;
}

void trimLogFile(const QString& path, qint64 max_bytes) {
  const QFileInfo info(path);
  if (!info.exists() || info.size() <= max_bytes) {
    return;
  }
  // The temporary sits next to the log, e.g. "native.log" gives "native.logtmp-file".
  const QString temporary = path + QStringLiteral("tmp-file");
  // rename() replaces the log in one step, so the log is never missing or half
  // written, whatever happens in between.
  const bool copied = CopyTruncatedFile(path, temporary, max_bytes) &&
                      QFileInfo(temporary).size() == max_bytes &&
                      std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
  // On any failure the partial temporary is removed and the log is left as it was.
  if (!copied) {
    QFile::remove(temporary);
  }
}

}  // namespace service
