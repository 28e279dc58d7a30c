/*
 * Waits up to 30 s for the program to finish and answers its standard output decoded as UTF-8.
 * Standard error is never returned, and a timeout or a failed start gives an empty string.
 */
#include "tests/common/program_output.h"

#include <QProcess>

namespace tests {

QString programOutput(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) {
    return QString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace tests
