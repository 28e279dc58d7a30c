/*
 * Keeps the appenders in a process-wide list behind a mutex. registerAppender replaces by target
 * or appends, installing the handler with the first appender; handleMessage copies the list under
 * the lock and writes outside it, so a replaced appender lives until its write ends.
 */
#include "base/logger.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

namespace base {

namespace {

// Qt's message handler is a plain function, so the appenders it feeds are process-wide.
QMutex g_appenders_mutex;
QVector<std::shared_ptr<LogAppender>> g_appenders;

}  // namespace

void Logger::registerAppender(std::shared_ptr<LogAppender> appender) {
  QMutexLocker lock(&g_appenders_mutex);
  for (auto& existing : g_appenders) {
    if (existing->target() == appender->target()) {
      existing = std::move(appender);
      return;
    }
  }
  if (g_appenders.isEmpty()) {
    qInstallMessageHandler(&Logger::handleMessage);
  }
  g_appenders.append(std::move(appender));
}

void Logger::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QVector<std::shared_ptr<LogAppender>> appenders;
  {
    QMutexLocker lock(&g_appenders_mutex);
    appenders = g_appenders;
  }
  for (const auto& appender : appenders) {
    appender->write(type, context, message);
  }
}

}  // namespace base
