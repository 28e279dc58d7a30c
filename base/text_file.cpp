/*
 * Reads and writes whole text files through QFile and QTextStream in text mode, and maps a page
 * URL to its compiled-in resource path; each failure is logged with the function name and the
 * path.
 */
#include "base/text_file.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace base {

bool ReadTextFile(const QString& path, QString* content) {
  QFile file(path);
  if (!file.exists()) {
    qWarning() << "[base]::ReadTextFile() failed!" << ", path: " << path;
    return false;
  }
  // Only a missing file gives false; an existing file that cannot be opened yields empty content
  // and still true.
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream stream(&file);
    *content = stream.readAll();
    file.close();
  } else {
    content->clear();
  }
  return true;
}

bool WriteTestFile(const QString& path, const QString& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
    qCritical() << "[base]::WriteTestFile() failed!" << ", path:" << path;
    return false;
  }
  QTextStream stream(&file);
  stream << content;
  stream.flush();
  file.close();
  // A full disk shows only here: report it rather than a success.
  if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
    qCritical() << "[base]::WriteTestFile() failed!" << ", path:" << path;
    return false;
  }
  return true;
}

QString GetWebappResourcePath(const QUrl& url) {
  // Only the decoded path is used, so query and fragment drop out: "/a%20b.html?x=1" becomes
  // ":/webapp/a b.html".
  return QStringLiteral(":/webapp%1").arg(url.path(QUrl::FullyDecoded));
}

}  // namespace base
