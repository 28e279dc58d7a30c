/*
 * Each appender writes either to stderr or to one file it keeps open; write filters by level and
 * formats before taking the mutex, so only the output itself and its flush are serialised.
 */
#include "base/log_appender.h"

#include <QDateTime>
#include <QMutexLocker>

#include <cstdio>

namespace base {

LogAppender::LogAppender(const QString& file_path, QtMsgType details_level, const QString& format)
    : file_path_(file_path), details_level_(details_level), formatter_(format) {
  if (!file_path_.isEmpty()) {
    file_.setFileName(file_path_);
    // A failed open is not reported here; isOpen reports it, and write then drops every line meant
    // for this file.
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
  }
}

bool LogAppender::isOpen() const {
  QMutexLocker lock(&mutex_);
  return file_path_.isEmpty() || file_.isOpen();
}

void LogAppender::write(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (LogFormatter::severity(type) < LogFormatter::severity(details_level_)) {
    return;
  }
  const QByteArray line =
      formatter_.format(type, context.file, context.line, context.function, message, QDateTime::currentDateTime())
          .toLocal8Bit();
  QMutexLocker lock(&mutex_);
  if (file_path_.isEmpty()) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
  } else if (file_.isOpen()) {
    file_.write(line);
    // Flushed after every line, so each line reaches the file as soon as it is written.
    file_.flush();
  }
}

}  // namespace base
