#pragma once

#include <memory>

#include "base/log_appender.h"

namespace base {

// The process's one logger: installed as Qt's message handler when the first appender
// is registered, it hands every message of every thread to each appender. Appenders
// stay registered until the process ends; registering one for a target that already
// has an appender replaces that one, so a log set up again is not written twice.
class Logger {
 public:
  static void registerAppender(std::shared_ptr<LogAppender> appender);

 private:
  static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

}  // namespace base
