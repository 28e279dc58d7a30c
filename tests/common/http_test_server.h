#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

namespace tests {

// The tests' HTTP server (http_test_server.py) on 127.0.0.1 and a free port, serving
// the files of one folder. See the script for the URL forms that change its answers
// (ranges ignored, chunked, drip-feed, stall, dropped connection, redirects, statuses).
class HttpTestServer : public QObject {
  Q_OBJECT

 public:
  HttpTestServer();
  ~HttpTestServer() override;

  // Starts serving root_dir; false when the server did not come up.
  bool start(const QString& root_dir);
  void stop();

  quint16 port() const { return port_; }
  QUrl url(const QString& path_and_query) const;

  // One map per finished request, oldest first: "method", "path" (with query), "range",
  // "status" (int), "headers" (map), "body" (bytes), "parts" (for a multipart body: one
  // map per part in order, "headers" a list of [name, value] lists in the order sent and
  // "body" bytes).
  QList<QVariantMap> requests();
  void clearRequests();
  // Waits until at least count requests have finished.
  bool waitForRequests(int count, int timeout_ms = 20000);

 signals:
  void requestFinished();

 private:
  void readOutput();

  QProcess process_;
  quint16 port_ = 0;
  QByteArray pending_;
  QList<QVariantMap> requests_;
};

}  // namespace tests
