#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include "base/log_formatter.h"

namespace base {

// Writes formatted messages at or above its detail level to standard error (console
// appender) or to the end of one file (file appender). Thread-safe.
class LogAppender {
 public:
  // An empty path makes a console appender.
  LogAppender(const QString& file_path, QtMsgType details_level, const QString& format);
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;

  // Where the lines go: the file's path, or an empty text for the console.
  QString target() const { return file_path_; }
  // False for a file appender whose file could not be opened.
  bool isOpen() const;

  void write(QtMsgType type, const QMessageLogContext& context, const QString& message);

 private:
  const QString file_path_;
  const QtMsgType details_level_;
  const LogFormatter formatter_;
  mutable QMutex mutex_;
  QFile file_;
};

}  // namespace base
