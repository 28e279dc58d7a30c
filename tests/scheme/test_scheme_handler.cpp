/*
 * Checks the custom scheme handler through real page fetches: what it serves, what it refuses, and
 * under which conditions. Table-driven tests compare answers against compiled-in resources or
 * expect a failure. Other tests first put files into the cache, temp or home folders and then
 * fetch them. Each answer is a map with ok, error, status and type keys, and body(result) gives
 * its bytes. Two tests change the setup: one swaps the handler's storage to show that picture
 * scaling does not hold up the GUI thread, and one loads a page from a local HTTP server to check
 * that only the program's own pages get through.
 */
#include "tests/scheme/scheme_test.h"

// Each row gives a scheme URL, the Qt resource it should map to, and the MIME prefix expected. The
// skin host drops its "default" segment and maps onto the :/webapp/style/skin tree.
void SchemeTest::servesCompiledInFiles_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("resource");
  QTest::addColumn<QString>("mime");
  QTest::newRow("page") << kPage << ":/webapp/scheme-test/index.html"
                        << "text/html";
  // The query "?v=3" and the fragment "#x" play no part in choosing the resource, so the plain
  // app.js is expected.
  QTest::newRow("query and fragment ignored")
      << "vireola://vireola/scheme-test/app.js?v=3#x" << ":/webapp/scheme-test/app.js"
      << "application/javascript";
  QTest::newRow("svg") << "vireola://vireola/scheme-test/icon.svg" << ":/webapp/scheme-test/icon.svg"
                       << "image/svg+xml";
  // An empty resource still has to come back as a 200 answer with an empty body.
  QTest::newRow("empty file") << "vireola://vireola/scheme-test/empty.css" << ":/webapp/scheme-test/empty.css"
                              << "text/css";
  QTest::newRow("skin") << "vireola://skin/default/scheme-test/web/css/skin.ls.css"
                        << ":/webapp/style/skin/scheme-test/web/css/skin.ls.css"
                        << "text/css";
  // The host is matched without regard to case: "SKIN" reaches the same file as "skin".
  QTest::newRow("host in upper case") << "vireola://SKIN/default/scheme-test/web/css/skin.ls.css"
                                      << ":/webapp/style/skin/scheme-test/web/css/skin.ls.css"
                                      << "text/css";
}

void SchemeTest::servesCompiledInFiles() {
  QFETCH(QString, url);
  QFETCH(QString, resource);
  QFETCH(QString, mime);
  const QVariantMap result = fetch(url);
  // The fetch's own error text becomes the failure message, so a refusal shows why it happened.
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  QCOMPARE(result.value(QStringLiteral("status")).toInt(), 200);
  // The type is compared by prefix only, so a charset or other parameter after the MIME type does
  // not fail the row.
  QVERIFY(result.value(QStringLiteral("type")).toString().startsWith(mime));
  QFile file(resource);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The body must match the resource byte for byte, which the empty.css row reduces to an empty
  // body.
  QCOMPARE(body(result), file.readAll());
}

// Every row must fail. The rows cover files that don't exist, "..%2F" and "..%5C", which are the
// percent-encoded forms of "/" and "\", skin paths outside "default", hosts this handler does not
// serve, and a native helper that is not known.
void SchemeTest::refusesOrMisses_data() {
  QTest::addColumn<QString>("url");
  QTest::newRow("missing page") << "vireola://vireola/scheme-test/missing.html";
  QTest::newRow("encoded separator") << "vireola://vireola/scheme-test/..%2F..%2Fmisc/default-settings.ini";
  QTest::newRow("encoded backslash") << "vireola://vireola/scheme-test/..%5C..%5Cmisc/default-settings.ini";
  QTest::newRow("skin outside default") << "vireola://skin/scheme-test/web/css/skin.ls.css";
  QTest::newRow("skin encoded separator") << "vireola://skin/default/..%2F..%2F..%2Fmisc/default-settings.ini";
  QTest::newRow("missing skin") << "vireola://skin/default/scheme-test/none.css";
  QTest::newRow("localmusic") << "vireola://localmusic/a.mp3";
  QTest::newRow("storage") << "vireola://storage/a";
  QTest::newRow("unknown host") << "vireola://elsewhere/a";
  QTest::newRow("unknown helper") << "vireola://native/nothing?args=%5B%5D";
}

void SchemeTest::refusesOrMisses() {
  QFETCH(QString, url);
  const QVariantMap result = fetch(url);
  // Only ok is checked, so a missing file and a refused path count alike here.
  QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
}

void SchemeTest::mimeTypes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("mime");
  // The lookup uses the last extension only: "a.b.jpeg" gives image/jpeg, and the folder in
  // "x/a.less" is ignored.
  QTest::newRow("css") << "a.css" << QByteArray("text/css");
  QTest::newRow("less") << "x/a.less" << QByteArray("text/less");
  QTest::newRow("gif") << "a.gif" << QByteArray("image/gif");
  QTest::newRow("jpeg") << "a.b.jpeg" << QByteArray("image/jpeg");
  // Matching is case-sensitive: "PNG" is not known and falls back to application/octet-stream.
  QTest::newRow("upper case") << "a.PNG" << QByteArray("application/octet-stream");
  // A name with no dot at all also falls back to application/octet-stream.
  QTest::newRow("digest") << "0cc175b9c0f1b6a831c399e269772661" << QByteArray("application/octet-stream");
}

void SchemeTest::mimeTypes() {
  QFETCH(QString, name);
  QFETCH(QByteArray, mime);
  QCOMPARE(qtcef::SchemeHandler::mimeTypeForExtension(name), mime);
}

void SchemeTest::servesTemporaryCopies() {
  const QByteArray content("\x89PNG\r\n\x1a\nnot really a picture", 27);
  // The file is written as "preview-font.png" in TempFiles. Below, it is asked for as
  // file=preview/font.png, so the "/" in the file parameter stands for "-" in the stored name.
  const QDir temp_dir = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("TempFiles"));
  QFile source(temp_dir.filePath(QStringLiteral("preview-font.png")));
  QVERIFY(source.open(QIODevice::WriteOnly));
  source.write(content);
  source.close();

  QVariantMap result = fetch(QStringLiteral("vireola://vireola/storage/local?file=preview/font.png"));
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  // The type comes from the ".png" extension of the requested name.
  QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("image/png"));
  QCOMPARE(body(result), content);
  // Serving leaves a copy named with a "temp-" prefix beside the source.
  QVERIFY(QFile::exists(temp_dir.filePath(QStringLiteral("temp-preview-font.png"))));

  // The same request under the path "localx" instead of "local" must be refused.
  result = fetch(QStringLiteral("vireola://vireola/storage/localx?file=missing.png"));
  QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
}

void SchemeTest::servesCachedCovers() {
  const QString cached_url = QStringLiteral("vireola://cache/?http://127.0.0.1/cover/1.jpg");
  const QByteArray picture("cover bytes");
  const QString cover = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("AlbumCover"))
                            .filePath(file_util::GetStringMd5(cached_url));
  QFile file(cover);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(picture);
  file.close();

  QVariantMap result = fetch(cached_url);
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  // The stored name has no extension, so the type falls back to application/octet-stream.
  QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("application/octet-stream"));
  QCOMPARE(body(result), picture);

  // A cover not cached yet is not served; its download is asked for.
  const QString missing_url = QStringLiteral("vireola://cache/?http://127.0.0.1/cover/2.jpg");
  // The spy is attached before the fetch, so exactly one download request for the missing cover
  // can be counted.
  QSignalSpy download(wired_->albumCoverCache, &service::AlbumCoverCache::download);
  result = fetch(missing_url);
  QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
  QCOMPARE(download.count(), 1);
  QCOMPARE(download.first().first().toString(), missing_url);
}

// The source picture is 200x100. Scale type 1 fits the height: 60 high gives 120 wide. Type 2 fits
// the width: 50 wide gives 25 high. Type 0 stretches to exactly 30x70. Without a scale type,
// height 40 gives 80x40, the same as type 1.
void SchemeTest::scalesPictures_data() {
  QTest::addColumn<QString>("query");
  QTest::addColumn<QSize>("size");
  QTest::newRow("to height") << "width=60&height=60&scale_type=1" << QSize(120, 60);
  QTest::newRow("to width") << "width=50&height=60&scale_type=2" << QSize(50, 25);
  QTest::newRow("both") << "width=30&height=70&scale_type=0" << QSize(30, 70);
  QTest::newRow("no scale type") << "width=60&height=40" << QSize(80, 40);
}

void SchemeTest::scalesPictures() {
  QFETCH(QString, query);
  QFETCH(QSize, size);
  // An "&" in the picture's name must survive the query.
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // The folder and the file name both contain "&". pct percent-encodes the path so the query is
  // not split at them.
  const QString path = QDir::home().filePath(QStringLiteral("pictures & more/a&b.png"));
  file_util::EnsureParentDir(path);
  QVERIFY(picture.save(path));

  const QVariantMap result =
      fetch(QStringLiteral("vireola://image/?path=%1&%2").arg(pct(path), query));
  QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
  // The scaled answer is always JPEG, whatever format the source is in.
  QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("image/jpeg"));
  QImage scaled;
  QVERIFY(scaled.loadFromData(body(result), "JPG"));
  QCOMPARE(scaled.size(), size);
}

void SchemeTest::refusesBadPictureRequests_data() {
  QTest::addColumn<QString>("query");
  // This is the same path that scalesPictures saves.
  const QString path = pct(QDir::home().filePath(QStringLiteral("pictures & more/a&b.png")));
  // The rows cover a path given twice, a missing width or height, a folder instead of a picture,
  // and a path with a ".." segment. Each must fail.
  QTest::newRow("path twice") << QStringLiteral("path=%1&path=%1&width=6&height=6").arg(path);
  QTest::newRow("no width") << QStringLiteral("path=%1&height=6").arg(path);
  QTest::newRow("no height") << QStringLiteral("path=%1&width=6").arg(path);
  QTest::newRow("not a picture") << QStringLiteral("path=%1&width=6&height=6").arg(pct(QDir::homePath()));
  QTest::newRow("parent segment")
      << QStringLiteral("path=%1&width=6&height=6").arg(pct(QDir::homePath() + QStringLiteral("/x/../a.png")));
}

void SchemeTest::refusesBadPictureRequests() {
  QFETCH(QString, query);
  const QVariantMap result = fetch(QStringLiteral("vireola://image/?") + query);
  QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
}

// Scaling runs off the GUI thread: the handler returns at once and the answer follows.
void SchemeTest::scalingDoesNotBlock() {
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString path = QDir::home().filePath(QStringLiteral("slow.png"));
  QVERIFY(picture.save(path));
  GatedStorage storage;
  // The handler now uses the test's storage, whose scaling waits on gate. It is reset to nullptr
  // below, before the local goes out of scope.
  handler_->setStorage(&storage);
  const int id = startFetch(QStringLiteral("vireola://image/?path=%1&width=10&height=10&scale_type=1").arg(pct(path)));
  // storage.scaling rising above zero shows the scaling request has reached the storage and is now
  // held there.
  QTRY_VERIFY_WITH_TIMEOUT(storage.scaling > 0, 60000);
  // The GUI thread still serves other requests while the picture waits.
  const QVariantMap page = fetch(QStringLiteral("vireola://vireola/scheme-test/app.js"));
  QVERIFY(page.value(QStringLiteral("ok")).toBool());
  // The picture's answer has not arrived yet: results holds only finished fetches, by the id
  // startFetch returned.
  QVERIFY(!page_->results.contains(id));
  // Releasing the gate lets the held scaling finish, so its answer can be awaited.
  storage.gate.release();
  const QVariantMap result = waitForResult(id);
  handler_->setStorage(nullptr);
  QVERIFY(result.value(QStringLiteral("ok")).toBool());
  QImage scaled;
  QVERIFY(scaled.loadFromData(body(result), "JPG"));
  QCOMPARE(scaled.size(), QSize(10, 10));
}

// Only the program's own pages reach the scheme: a remote page can neither make an
// upload, nor ask for a token, nor read the program's files.
void SchemeTest::remotePagesAreKeptOut() {
  // The picture lives in the folder the test server serves, so an upload would have real bytes to
  // send.
  const QString picture = writeFile(QStringLiteral("remote/pic.png"), "x");
  tests::HttpTestServer server;
  QVERIFY(server.start(QDir::home().filePath(QStringLiteral("remote"))));
  ReportingPage remote(profile_);
  QSignalSpy loaded(&remote, &QWebEnginePage::loadFinished);
  // setHtml with the server's URL as base makes the page's origin the remote server, not the
  // scheme.
  remote.setHtml(QStringLiteral("<!DOCTYPE html><p>remote</p>"), server.url(QStringLiteral("/page.html")));
  QVERIFY(loaded.wait(60000));
  QVERIFY(loaded.first().first().toBool());

  // One URL per kind of access: a native helper call, an upload to the server's /steal with the
  // picture, and a plain file of the program's own pages.
  const QStringList urls = {
      QStringLiteral("vireola://native/encryptId?args=%1").arg(pct(QStringLiteral("[\"1\"]"))),
      QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2")
          .arg(pct(server.url(QStringLiteral("/steal")).toString()), pct(picture)),
      QStringLiteral("vireola://vireola/scheme-test/app.js"),
  };
  for (const QString& url : urls) {
    QCOMPARE(waitForResult(startFetch(url, &remote), &remote).value(QStringLiteral("ok")).toBool(), false);
  }
  // The server log must contain no POST, which shows the upload never reached the server.
  for (const QVariantMap& request : server.requests()) {
    QVERIFY(request.value(QStringLiteral("method")).toString() != QLatin1String("POST"));
  }
}
