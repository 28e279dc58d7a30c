/*
 * Tests the upload scheme handler end to end and through its static multipartBody. The page
 * requests an upload address whose query names the endpoint, the cookie and a local file, and the
 * handler POSTs that file as one multipart form field to the endpoint and hands the endpoint's
 * reply back to the page. The tests check the exact body bytes, header forwarding, that the cookie
 * stays out of the log, that a pending upload does not block other requests, and which requests
 * are refused.
 */
#include "tests/scheme/scheme_test.h"

void SchemeTest::uploadsPictures() {
  tests::HttpTestServer server;
  QVERIFY(server.start(QDir::homePath()));
  // 19 bytes with a NUL, CRLF, a boundary-like "--" and a non-ASCII byte, so the file must be
  // copied into the body byte for byte.
  const QByteArray content("\x00\x01picture\r\n--bytes\xff", 19);
  // The "&" in the directory and the upper-case suffix check that the path survives
  // percent-encoding and that the part's type is lower-cased while its filename is not.
  const QString path = writeFile(QStringLiteral("up&load/pic.PNG"), content);
  QVERIFY(!path.isEmpty());
  const QString cookie = QStringLiteral("MUSIC_U=abc; __csrf=d&e=f");
  const QString url = QStringLiteral("vireola://upload?url=%1&cookie=%2&path=%3")
                          .arg(pct(server.url(QStringLiteral("/upload/pic?x=1")).toString()), pct(cookie), pct(path));

  // Logging is captured only around this one request.
  g_previous_handler = qInstallMessageHandler(captureMessage);
  const QVariantMap result = fetch(url);
  qInstallMessageHandler(g_previous_handler);
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  QCOMPARE(body(result), QByteArray("ok"));
  {
    // The cookie is the user's login: it must not reach the log.
    QMutexLocker lock(&g_log_mutex);
    // A non-empty log keeps the check below from passing with nothing to inspect.
    QVERIFY(!g_log.isEmpty());
    for (const QString& line : qAsConst(g_log)) {
      QVERIFY2(!line.contains(QLatin1String("MUSIC_U")), qPrintable(line));
    }
  }
  QVERIFY(server.waitForRequests(1));

  const QVariantMap request = server.requests().constFirst();
  QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
  // The endpoint's own query string is kept in the POST path.
  QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/upload/pic?x=1"));
  const QVariantMap headers = request.value(QStringLiteral("headers")).toMap();
  QCOMPARE(headers.value(QStringLiteral("Cookie")).toString(), cookie);
  // No space follows the semicolon, and the boundary is the same fixed string multipartBody uses.
  QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString(),
           QStringLiteral("multipart/form-data;boundary=0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B"));
  const QByteArray expected =
      QByteArray("--0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B\r\n"
                 "Content-Disposition: form-data;name=\"pic\";filename=\"pic.PNG\"\r\n"
                 "Content-Type:image/png\r\n\r\n") +
      content + QByteArray("\r\n--0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B--\r\n");
  QCOMPARE(request.value(QStringLiteral("body")).toByteArray(), expected);
}

// The page's request waits for the endpoint's answer without holding up the GUI thread,
// and gets the endpoint's body and type.
void SchemeTest::uploadWaitsForTheEndpoint() {
  // A bare TCP server lets the test read the upload and choose when the reply is sent.
  QTcpServer endpoint;
  QVERIFY(endpoint.listen(QHostAddress::LocalHost, 0));
  const QString path = writeFile(QStringLiteral("slow-upload.png"), QByteArray(4096, 'p'));
  const int id = startFetch(QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2")
                                .arg(pct(QStringLiteral("http://127.0.0.1:%1/up").arg(endpoint.serverPort())), pct(path)));
  QTRY_VERIFY_WITH_TIMEOUT(endpoint.hasPendingConnections(), 60000);
  QTcpSocket* socket = endpoint.nextPendingConnection();
  QByteArray request;
  // Reading until the file's bytes are followed by CRLF and "--" means the whole body up to the
  // closing boundary has arrived.
  QTRY_VERIFY_WITH_TIMEOUT((request += socket->readAll()).contains(QByteArray(4096, 'p') + "\r\n--"), 60000);

  // A second fetch completing while the upload is unanswered shows the pending upload does not
  // block the page's other requests.
  const QVariantMap page = fetch(QStringLiteral("vireola://vireola/scheme-test/app.js"));
  QVERIFY(page.value(QStringLiteral("ok")).toBool());
  // The upload's result must still be absent at this point.
  QVERIFY(!page_->results.contains(id));

  const QByteArray answer("{\"picInfo\":{\"id\":7}}");
  socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
  socket->flush();
  const QVariantMap result = waitForResult(id);
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("application/json"));
  QCOMPARE(body(result), answer);
}

void SchemeTest::uploadBodyEdges_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray b("0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B");
  // A name without a dot yields an empty suffix and the type "image/"; empty content still leaves
  // the blank line and the CRLF before the closing boundary.
  QTest::newRow("empty file, no suffix")
      << "/p/blank" << QByteArray()
      << "--" + b + "\r\nContent-Disposition: form-data;name=\"pic\";filename=\"blank\"\r\nContent-Type:image/\r\n\r\n\r\n--" +
             b + "--\r\n";
  // A name that starts with a dot still takes its suffix from after that dot, giving image/jpg,
  // and keeps ".jpg" as its filename.
  QTest::newRow("hidden file") << "/p/.jpg" << QByteArray("x")
                               << "--" + b +
                                      "\r\nContent-Disposition: form-data;name=\"pic\";filename=\".jpg\"\r\n"
                                      "Content-Type:image/jpg\r\n\r\nx\r\n--" +
                                      b + "--\r\n";
}

void SchemeTest::uploadBodyEdges() {
  QFETCH(QString, path);
  QFETCH(QByteArray, content);
  QFETCH(QByteArray, expected);
  QCOMPARE(qtcef::FileUploadSchemeHandler::multipartBody(path, content), expected);
}

void SchemeTest::refusesBadUploads() {
  tests::HttpTestServer server;
  QVERIFY(server.start(QDir::homePath()));
  const QString endpoint = pct(server.url(QStringLiteral("/upload")).toString());
  const QString path = pct(writeFile(QStringLiteral("upload-ok.png"), "x"));
  // Refused: a file that does not exist, a missing cookie parameter, and an endpoint with the file
  // scheme.
  const QStringList urls = {
      QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2").arg(endpoint, pct(QDir::home().filePath("none.png"))),
      QStringLiteral("vireola://upload?url=%1&path=%2").arg(endpoint, path),
      QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2").arg(pct(QStringLiteral("file:///tmp/x")), path),
  };
  for (const QString& url : urls) {
    QCOMPARE(fetch(url).value(QStringLiteral("ok")).toBool(), false);
  }
  // A transfer that reaches no endpoint fails the page's request too.
  const QString gone = pct(server.url(QStringLiteral("/upload")).toString());
  server.stop();
  QCOMPARE(fetch(QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2").arg(gone, path))
               .value(QStringLiteral("ok"))
               .toBool(),
           false);
  // Neither the refused requests nor the one after stop left an entry in the server's request log.
  QVERIFY(server.requests().isEmpty());
}
