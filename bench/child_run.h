#pragma once

// Helpers for the benchmarks that measure each side in a child process of its own.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace bench {

// User plus system time of this process, all threads, in seconds; -1 when unreadable.
inline double processCpuSeconds() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) {
    return -1;
  }
  const QByteArray line = stat.readAll();
  // The fields after the command name, which is in parentheses and may hold blanks.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs this program again with arguments and answers the blank-separated fields of the
// last line it printed; empty when it did not finish within timeout_ms (it is stopped).
inline QList<QByteArray> childFields(const QString& self, const QStringList& arguments,
                                     const QProcessEnvironment& environment, int timeout_ms) {
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(self, arguments);
  if (!child.waitForFinished(timeout_ms)) {
    child.kill();
    child.waitForFinished(5000);
    return {};
  }
  return child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
}

}  // namespace bench
