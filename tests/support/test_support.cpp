// Checks the tests' own HTTP server, on which the download and cache tests rely.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

#include "tests/common/http_test_server.h"
#include "tests/common/test_environment.h"

namespace {

// The outcome of one GET as plain values: status 0 when no HTTP status came back, the body read
// after completion, Qt's error code and the raw Location header.
struct Answer {
  int status = 0;
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray location;
};

// Sends a GET and blocks in a nested event loop until the reply finishes, then copies out what the
// checks compare. Redirects are set to manual, so 3xx answers and their Location reach the caller
// instead of being followed. An empty range sends no Range header.
Answer fetch(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& range = QByteArray()) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!range.isEmpty()) request.setRawHeader("Range", range);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Answer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll();
  answer.error = reply->error();
  answer.location = reply->rawHeader("Location");
  // The reply is freed later from the event loop, after every field has been copied out of it.
  reply->deleteLater();
  return answer;
}

}  // namespace

class SupportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    QFile file(root_.filePath("data.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The 1000 bytes run 0 to 250 and start over, so each byte's value depends on its offset: byte
    // 900 holds 900 % 251 = 147. A returned slice is therefore checked by position, not only by
    // length.
    for (int i = 0; i < 1000; ++i) data_.append(char(i % 251));
    file.write(data_);
    file.close();
    // The server serves this temporary folder, so it is started only after data.bin is written.
    QVERIFY(server_.start(root_.path()));
  }

  void answers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    // Each row gives the expected status and the slice of data_ the body must equal. For example,
    // "bytes=10-19" expects 206 with ten bytes from offset 10, and "bytes=900-" expects the last
    // 100.
    QTest::newRow("whole") << "/data.bin" << QByteArray() << 200 << 0 << 1000;
    QTest::newRow("open range") << "/data.bin" << QByteArray("bytes=900-") << 206 << 900 << 100;
    QTest::newRow("closed range") << "/data.bin" << QByteArray("bytes=10-19") << 206 << 10 << 10;
    QTest::newRow("range ignored") << "/data.bin?norange=1" << QByteArray("bytes=900-") << 200 << 0 << 1000;
    // A range starting at the file's size, 1000, cannot be satisfied, hence 416. The zero from and
    // length go unused because bodies are only compared below 300.
    QTest::newRow("past the end") << "/data.bin" << QByteArray("bytes=1000-") << 416 << 0 << 0;
    QTest::newRow("chunked") << "/data.bin?chunked=1" << QByteArray() << 200 << 0 << 1000;
    QTest::newRow("missing") << "/nothing" << QByteArray() << 404 << 0 << 0;
    QTest::newRow("escape refused") << "/../etc/passwd" << QByteArray() << 404 << 0 << 0;
  }

  void answers() {
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, from);
    QFETCH(int, length);
    const Answer answer = fetch(manager_, server_.url(path), range);
    QCOMPARE(answer.status, status);
    if (status < 300) QCOMPARE(answer.body, data_.mid(from, length));
  }

  void redirects() {
    // The path carries a hop count and the kind of Location. With 2 hops and "abs", the first
    // answer is a 302 whose Location is a full loopback address with the count lowered to 1 and
    // the query kept.
    Answer abs = fetch(manager_, server_.url("/redirect/2/abs/data.bin?x=1"));
    QCOMPARE(abs.status, 302);
    QCOMPARE(abs.body, QByteArray("redirect body"));
    QVERIFY(abs.location.startsWith("http://127.0.0.1:"));
    QVERIFY(abs.location.endsWith("/redirect/1/abs/data.bin?x=1"));
    Answer rel = fetch(manager_, server_.url("/redirect/1/rel/data.bin"));
    // With one hop left and "rel", the Location is the bare target path.
    QCOMPARE(rel.location, QByteArray("/data.bin"));
  }

  void brokenTransfers() {
    // drop_after ends the connection after 100 bytes, so the reply must carry an error and at most
    // those bytes.
    const Answer dropped = fetch(manager_, server_.url("/data.bin?drop_after=100"));
    QVERIFY(dropped.error != QNetworkReply::NoError);
    QVERIFY(dropped.body.size() <= 100);

    // stall_after stops sending after 10 bytes without closing the connection. The reply is
    // therefore polled directly instead of through fetch, which would wait for a finish that never
    // comes, and it is aborted once the bytes have arrived.
    QNetworkReply* stalled = manager_.get(QNetworkRequest(server_.url("/data.bin?stall_after=10")));
    QTRY_VERIFY(stalled->bytesAvailable() >= 10);
    QVERIFY(!stalled->isFinished());
    stalled->abort();
    stalled->deleteLater();
  }

  void recordsRequests() {
    server_.clearRequests();
    QNetworkRequest request(server_.url("/upload?a=1"));
    request.setRawHeader("Cookie", "k=v");
    // The payload contains a zero byte, so its length of 13 is given explicitly to keep all of it;
    // the recorded body must match byte for byte.
    QNetworkReply* reply = manager_.post(request, QByteArray("payload\0bytes", 13));
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();
    // The server's record can lag behind the client seeing the reply finish, so the test waits for
    // it before reading the last entry.
    QVERIFY(server_.waitForRequests(1));
    const QVariantMap entry = server_.requests().last();
    QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(entry.value("path").toString(), QStringLiteral("/upload?a=1"));
    QCOMPARE(entry.value("body").toByteArray(), QByteArray("payload\0bytes", 13));
    QCOMPARE(entry.value("headers").toMap().value("Cookie").toString(), QStringLiteral("k=v"));
  }

 private:
  QTemporaryDir root_;
  QByteArray data_;
  tests::HttpTestServer server_;
  QNetworkAccessManager manager_;
};

TG_TEST_MAIN(SupportTest)
#include "test_support.moc"
