/*
 * Runs the Python server script as a child process and reads its standard output line by line. A
 * "PORT n" line sets the port that start waits for. Every other line that holds a JSON object
 * becomes one request map in requests_, with its base64 bodies decoded, and emits requestFinished.
 * requests() first parses whatever output is already buffered, waitForRequests runs short event
 * loops until enough maps exist, and stop asks the child to end before killing it.
 */
#include "tests/common/http_test_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "tests/common/test_environment.h"

namespace tests {

HttpTestServer::HttpTestServer() {
  // readOutput runs whenever output arrives, either during an event loop or inside
  // waitForReadyRead.
  connect(&process_, &QProcess::readyReadStandardOutput, this, &HttpTestServer::readOutput);
  // Standard error goes straight to the test's own stderr, so only protocol lines reach
  // readOutput.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

HttpTestServer::~HttpTestServer() {
  stop();
}

bool HttpTestServer::start(const QString& root_dir) {
  process_.start(QStringLiteral("python3"),
                 {commonDir() + QStringLiteral("/http_test_server.py"), QStringLiteral("--root"), root_dir});
  if (!process_.waitForStarted(10000)) {
    return false;
  }
  // The loop waits up to 20 s for the PORT line, which readOutput stores. It ends early if the
  // script exits first.
  QDeadlineTimer deadline(20000);
  while (port_ == 0 && !deadline.hasExpired() && process_.state() == QProcess::Running) {
    process_.waitForReadyRead(200);
  }
  return port_ != 0;
}

void HttpTestServer::stop() {
  if (process_.state() == QProcess::NotRunning) {
    return;
  }
  // Closing standard input comes first; the child is killed only if it is still running after 3 s.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QUrl HttpTestServer::url(const QString& path_and_query) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path_and_query));
}

void HttpTestServer::readOutput() {
  pending_ += process_.readAllStandardOutput();
  int newline;
  // Only complete lines are parsed here. A partial last line stays in pending_ until the rest of
  // it arrives.
  while ((newline = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(newline).trimmed();
    pending_.remove(0, newline + 1);
    if (line.startsWith("PORT ")) {
      // For example, "PORT 8080" gives 8080. A non-numeric value gives 0, so start keeps waiting.
      port_ = static_cast<quint16>(line.mid(5).toUInt());
      continue;
    }
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    // Lines that are not a JSON object, or that hold an empty object, are skipped.
    if (object.isEmpty()) {
      continue;
    }
    QVariantMap entry = object.toVariantMap();
    // These insertions overwrite the generic conversion with typed values: status as an int and
    // body as the decoded bytes.
    entry.insert(QStringLiteral("status"), object.value(QStringLiteral("status")).toInt());
    entry.insert(QStringLiteral("body"), QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1()));
    QVariantList parts;
    for (const QJsonValue& value : object.value(QStringLiteral("parts")).toArray()) {
      const QJsonObject part = value.toObject();
      QVariantList headers;
      for (const QJsonValue& header : part.value(QStringLiteral("headers")).toArray()) {
        // Each header arrives as a two-element [name, value] array.
        headers.append(QStringList{header.toArray().at(0).toString(), header.toArray().at(1).toString()});
      }
      parts.append(QVariantMap{
          {QStringLiteral("headers"), headers},
          {QStringLiteral("body"), QByteArray::fromBase64(part.value(QStringLiteral("body")).toString().toLatin1())}});
    }
    entry.insert(QStringLiteral("parts"), parts);
    requests_.append(entry);
    emit requestFinished();
  }
}

QList<QVariantMap> HttpTestServer::requests() {
  // A zero-timeout poll picks up output that arrived while no event loop was running.
  process_.waitForReadyRead(0);
  readOutput();
  return requests_;
}

void HttpTestServer::clearRequests() {
  // Draining before clearing keeps requests that were already written out of the next requests()
  // call.
  requests();
  requests_.clear();
}

bool HttpTestServer::waitForRequests(int count, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (requests().size() < count && !deadline.hasExpired()) {
    QEventLoop loop;
    // The wake-up is min(100, remaining) ms but at least 1 ms. For example, 250 ms remaining gives
    // 100 ms, and 0 ms remaining gives 1 ms.
    QTimer::singleShot(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime())), &loop, &QEventLoop::quit);
    connect(this, &HttpTestServer::requestFinished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return requests_.size() >= count;
}

}  // namespace tests
