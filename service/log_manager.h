#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

class QFile;

namespace service {

// Sets up the program's own log ("native.log" and the console, errors and worse) and
// keeps the two logs the page writes ("webview.log", "web-statis.log"), all in the
// "Logs" folder of the cache root. The feedback uploads copy and empty the page logs
// from a worker thread while the main thread appends to them: each page log has its own
// mutex, held by the write, the copy and the truncation.
class LogManager : public QObject {
  Q_OBJECT

 public:
  LogManager();
  ~LogManager() override;

  // A copy of the last 256 KiB of the page log (or statistics log) for an upload; the
  // copy's path, whether or not the copy succeeded.
  QString getLogUploadFile();
  QString getStatisUploadFile();
  // Empties the page log (or statistics log); later lines start the file afresh.
  void truncateLog();
  void truncateStatis();

 signals:
  void log(const QString& msg);
  void statis(const QString& msg);

 private slots:
  void handleLog(const QString& msg);
  void handleStatis(const QString& msg);

 private:
  static QFile* openForAppend(const QString& path, const char* failure_message);

  QString webview_log_;
  QString webview_tmp_log_;
  QString native_log_;
  QString statis_log_;
  QString statis_tmp_log_;
  QFile* webview_file_ = nullptr;
  QFile* statis_file_ = nullptr;
  QMutex webview_mutex_;
  QMutex statis_mutex_;
};

// Copies the last max_bytes bytes of source (all of it when shorter) to destination,
// replacing it. False when the source cannot be read or the destination cannot be
// written in full.
bool CopyTruncatedFile(const QString& source, const QString& destination, qint64 max_bytes);
// Cuts a log to its last max_bytes bytes. The log is replaced only by a complete copy;
// when the copy fails, the log stays as it was.
void trimLogFile(const QString& path, qint64 max_bytes);

}  // namespace service
