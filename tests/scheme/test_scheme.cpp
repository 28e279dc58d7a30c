#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>
#include <cstring>
#include <memory>

#include "app/application.h"
#include "base/file_util.h"
#include "qtcef/browser/file_upload_scheme_handler.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/browser/storage_manager_scheme_storage.h"
#include "qtcef/browser/sync_method_handler.h"
#include "qtcef/common/request_cipher.h"
#include "service/album_cover_cache.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

namespace {

// The scheme must be known before the application object exists.
const bool g_scheme_registered = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qtcef::RegisterCustomSchemes();
  return true;
}();

const char kPage[] = "vireola://vireola/scheme-test/index.html";

QString pct(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The program's page storage, with a gate that holds picture scaling until released.
class GatedStorage : public qtcef::StorageManagerSchemeStorage {
 public:
  QString scaleImage(const QString& path, int width, int height, int scale_type) override {
    ++scaling;
    gate.acquire();
    return StorageManagerSchemeStorage::scaleImage(path, width, height, scale_type);
  }

  QSemaphore gate;
  std::atomic<int> scaling{0};
};

// Every message logged while a capture is installed.
QMutex g_log_mutex;
QStringList g_log;
QtMessageHandler g_previous_handler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    QMutexLocker lock(&g_log_mutex);
    g_log << message;
  }
  g_previous_handler(type, context, message);
}

// A page that reports the results of its requests through its console.
class ReportingPage : public QWebEnginePage {
  Q_OBJECT

 public:
  using QWebEnginePage::QWebEnginePage;

  QMap<int, QVariantMap> results;

 signals:
  void resultReady();

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    if (message.startsWith(QLatin1String("RESULT "))) {
      const QVariantMap result = QJsonDocument::fromJson(message.mid(7).toUtf8()).object().toVariantMap();
      results.insert(result.value(QStringLiteral("id")).toInt(), result);
      emit resultReady();
    }
  }
};

}  // namespace

class SchemeTest : public QObject {
  Q_OBJECT

 private:
  QWebEngineProfile* profile_ = nullptr;
  qtcef::SchemeHandler* handler_ = nullptr;
  tests::WiredManagers* wired_ = nullptr;
  ReportingPage* page_ = nullptr;
  int next_id_ = 0;

  // Starts a request in the page and returns its id; the result arrives later.
  int startFetch(const QString& url, ReportingPage* page = nullptr) {
    const int id = ++next_id_;
    const QString script = QStringLiteral(
                               "(function(id, url) {"
                               "  function b64(buffer) {"
                               "    var bytes = new Uint8Array(buffer), text = '';"
                               "    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);"
                               "    return btoa(text);"
                               "  }"
                               "  function report(r) { r.id = id; console.log('RESULT ' + JSON.stringify(r)); }"
                               "  var x = new XMLHttpRequest();"
                               "  x.open('GET', url);"
                               "  x.responseType = 'arraybuffer';"
                               "  x.onload = function() {"
                               "    report({ok: true, status: x.status, type: x.getResponseHeader('content-type'),"
                               "            body: b64(x.response)});"
                               "  };"
                               "  x.onerror = function() { report({ok: false, error: 'request failed'}); };"
                               "  x.send();"
                               "})(%1, %2);")
                               .arg(id)
                               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact))
                                        .mid(1)
                                        .chopped(1));
    (page ? page : page_)->runJavaScript(script);
    return id;
  }

  QVariantMap waitForResult(int id, ReportingPage* page = nullptr) {
    page = page ? page : page_;
    QSignalSpy spy(page, &ReportingPage::resultReady);
    while (!page->results.contains(id) && spy.wait(60000)) {
    }
    return page->results.value(id);
  }

  QVariantMap fetch(const QString& url) { return waitForResult(startFetch(url)); }

  static QByteArray body(const QVariantMap& result) {
    return QByteArray::fromBase64(result.value(QStringLiteral("body")).toByteArray());
  }

  QVariant runJs(const QString& script) {
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page_->runJavaScript(script, [state, &loop](const QVariant& value) {
      *state = {true, value};
      loop.quit();
    });
    if (!state->first) {
      loop.exec();
    }
    return state->second;
  }

  // The page's synchronous helper call, as its bridge script makes it.
  QJsonObject callNative(const QString& name, const QJsonArray& args) {
    const QString url = QStringLiteral("vireola://native/%1?args=%2")
                            .arg(name, pct(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))));
    const QVariant text = runJs(QStringLiteral("(function() { var x = new XMLHttpRequest();"
                                               " x.open('GET', '%1', false); x.send(); return x.responseText; })()")
                                    .arg(url));
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
  }

  static QString writeFile(const QString& relative_path, const QByteArray& content) {
    const QString path = QDir::home().filePath(relative_path);
    file_util::EnsureParentDir(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
      return QString();
    }
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(g_scheme_registered);
    profile_ = new QWebEngineProfile(this);
    handler_ = qtcef::SchemeHandler::installOn(profile_);
    QCOMPARE(qtcef::SchemeHandler::installOn(profile_), handler_);
    // The handler serves from the storage manager once the wiring hands it over.
    wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager}, nullptr, handler_);
    page_ = new ReportingPage(profile_, profile_);
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    page_->load(QUrl(QString::fromLatin1(kPage)));
    QVERIFY(loaded.wait(60000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(runJs(QStringLiteral("window.schemeTestLoaded === true")).toBool(), true);
  }

  void cleanupTestCase() {
    delete page_;
    page_ = nullptr;
    delete wired_;
    wired_ = nullptr;
  }

  void servesCompiledInFiles_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("mime");
    QTest::newRow("page") << kPage << ":/webapp/scheme-test/index.html"
                          << "text/html";
    QTest::newRow("query and fragment ignored")
        << "vireola://vireola/scheme-test/app.js?v=3#x" << ":/webapp/scheme-test/app.js"
        << "application/javascript";
    QTest::newRow("svg") << "vireola://vireola/scheme-test/icon.svg" << ":/webapp/scheme-test/icon.svg"
                         << "image/svg+xml";
    QTest::newRow("empty file") << "vireola://vireola/scheme-test/empty.css" << ":/webapp/scheme-test/empty.css"
                                << "text/css";
    QTest::newRow("skin") << "vireola://skin/default/scheme-test/web/css/skin.ls.css"
                          << ":/webapp/style/skin/scheme-test/web/css/skin.ls.css"
                          << "text/css";
    QTest::newRow("host in upper case") << "vireola://SKIN/default/scheme-test/web/css/skin.ls.css"
                                        << ":/webapp/style/skin/scheme-test/web/css/skin.ls.css"
                                        << "text/css";
  }

  void servesCompiledInFiles() {
    QFETCH(QString, url);
    QFETCH(QString, resource);
    QFETCH(QString, mime);
    const QVariantMap result = fetch(url);
    QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
    QCOMPARE(result.value(QStringLiteral("status")).toInt(), 200);
    QVERIFY(result.value(QStringLiteral("type")).toString().startsWith(mime));
    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(body(result), file.readAll());
  }

  void refusesOrMisses_data() {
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

  void refusesOrMisses() {
    QFETCH(QString, url);
    const QVariantMap result = fetch(url);
    QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
  }

  void mimeTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("mime");
    QTest::newRow("css") << "a.css" << QByteArray("text/css");
    QTest::newRow("less") << "x/a.less" << QByteArray("text/less");
    QTest::newRow("gif") << "a.gif" << QByteArray("image/gif");
    QTest::newRow("jpeg") << "a.b.jpeg" << QByteArray("image/jpeg");
    QTest::newRow("upper case") << "a.PNG" << QByteArray("application/octet-stream");
    QTest::newRow("digest") << "0cc175b9c0f1b6a831c399e269772661" << QByteArray("application/octet-stream");
  }

  void mimeTypes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, mime);
    QCOMPARE(qtcef::SchemeHandler::mimeTypeForExtension(name), mime);
  }

  void servesTemporaryCopies() {
    const QByteArray content("\x89PNG\r\n\x1a\nnot really a picture", 27);
    const QDir temp_dir = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("TempFiles"));
    QFile source(temp_dir.filePath(QStringLiteral("preview-font.png")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(content);
    source.close();

    QVariantMap result = fetch(QStringLiteral("vireola://vireola/storage/local?file=preview/font.png"));
    QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
    QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("image/png"));
    QCOMPARE(body(result), content);
    QVERIFY(QFile::exists(temp_dir.filePath(QStringLiteral("temp-preview-font.png"))));

    result = fetch(QStringLiteral("vireola://vireola/storage/localx?file=missing.png"));
    QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
  }

  void servesCachedCovers() {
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
    QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("application/octet-stream"));
    QCOMPARE(body(result), picture);

    // A cover not cached yet is not served; its download is asked for.
    const QString missing_url = QStringLiteral("vireola://cache/?http://127.0.0.1/cover/2.jpg");
    QSignalSpy download(wired_->albumCoverCache, &service::AlbumCoverCache::download);
    result = fetch(missing_url);
    QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(download.count(), 1);
    QCOMPARE(download.first().first().toString(), missing_url);
  }

  void scalesPictures_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QSize>("size");
    QTest::newRow("to height") << "width=60&height=60&scale_type=1" << QSize(120, 60);
    QTest::newRow("to width") << "width=50&height=60&scale_type=2" << QSize(50, 25);
    QTest::newRow("both") << "width=30&height=70&scale_type=0" << QSize(30, 70);
    QTest::newRow("no scale type") << "width=60&height=40" << QSize(80, 40);
  }

  void scalesPictures() {
    QFETCH(QString, query);
    QFETCH(QSize, size);
    // An "&" in the picture's name must survive the query.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = QDir::home().filePath(QStringLiteral("pictures & more/a&b.png"));
    file_util::EnsureParentDir(path);
    QVERIFY(picture.save(path));

    const QVariantMap result =
        fetch(QStringLiteral("vireola://image/?path=%1&%2").arg(pct(path), query));
    QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
    QCOMPARE(result.value(QStringLiteral("type")).toString(), QStringLiteral("image/jpeg"));
    QImage scaled;
    QVERIFY(scaled.loadFromData(body(result), "JPG"));
    QCOMPARE(scaled.size(), size);
  }

  void refusesBadPictureRequests_data() {
    QTest::addColumn<QString>("query");
    const QString path = pct(QDir::home().filePath(QStringLiteral("pictures & more/a&b.png")));
    QTest::newRow("path twice") << QStringLiteral("path=%1&path=%1&width=6&height=6").arg(path);
    QTest::newRow("no width") << QStringLiteral("path=%1&height=6").arg(path);
    QTest::newRow("no height") << QStringLiteral("path=%1&width=6").arg(path);
    QTest::newRow("not a picture") << QStringLiteral("path=%1&width=6&height=6").arg(pct(QDir::homePath()));
    QTest::newRow("parent segment")
        << QStringLiteral("path=%1&width=6&height=6").arg(pct(QDir::homePath() + QStringLiteral("/x/../a.png")));
  }

  void refusesBadPictureRequests() {
    QFETCH(QString, query);
    const QVariantMap result = fetch(QStringLiteral("vireola://image/?") + query);
    QCOMPARE(result.value(QStringLiteral("ok")).toBool(), false);
  }

  // Scaling runs off the GUI thread: the handler returns at once and the answer follows.
  void scalingDoesNotBlock() {
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = QDir::home().filePath(QStringLiteral("slow.png"));
    QVERIFY(picture.save(path));
    GatedStorage storage;
    handler_->setStorage(&storage);
    const int id = startFetch(QStringLiteral("vireola://image/?path=%1&width=10&height=10&scale_type=1").arg(pct(path)));
    QTRY_VERIFY_WITH_TIMEOUT(storage.scaling > 0, 60000);
    // The GUI thread still serves other requests while the picture waits.
    const QVariantMap page = fetch(QStringLiteral("vireola://vireola/scheme-test/app.js"));
    QVERIFY(page.value(QStringLiteral("ok")).toBool());
    QVERIFY(!page_->results.contains(id));
    storage.gate.release();
    const QVariantMap result = waitForResult(id);
    handler_->setStorage(nullptr);
    QVERIFY(result.value(QStringLiteral("ok")).toBool());
    QImage scaled;
    QVERIFY(scaled.loadFromData(body(result), "JPG"));
    QCOMPARE(scaled.size(), QSize(10, 10));
  }

  void uploadsPictures() {
    tests::HttpTestServer server;
    QVERIFY(server.start(QDir::homePath()));
    const QByteArray content("\x00\x01picture\r\n--bytes\xff", 19);
    const QString path = writeFile(QStringLiteral("up&load/pic.PNG"), content);
    QVERIFY(!path.isEmpty());
    const QString cookie = QStringLiteral("MUSIC_U=abc; __csrf=d&e=f");
    const QString url = QStringLiteral("vireola://upload?url=%1&cookie=%2&path=%3")
                            .arg(pct(server.url(QStringLiteral("/upload/pic?x=1")).toString()), pct(cookie), pct(path));

    g_previous_handler = qInstallMessageHandler(captureMessage);
    const QVariantMap result = fetch(url);
    qInstallMessageHandler(g_previous_handler);
    QVERIFY2(result.value(QStringLiteral("ok")).toBool(), qPrintable(result.value(QStringLiteral("error")).toString()));
    QCOMPARE(body(result), QByteArray("ok"));
    {
      // The cookie is the user's login: it must not reach the log.
      QMutexLocker lock(&g_log_mutex);
      QVERIFY(!g_log.isEmpty());
      for (const QString& line : qAsConst(g_log)) {
        QVERIFY2(!line.contains(QLatin1String("MUSIC_U")), qPrintable(line));
      }
    }
    QVERIFY(server.waitForRequests(1));

    const QVariantMap request = server.requests().constFirst();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/upload/pic?x=1"));
    const QVariantMap headers = request.value(QStringLiteral("headers")).toMap();
    QCOMPARE(headers.value(QStringLiteral("Cookie")).toString(), cookie);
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
  void uploadWaitsForTheEndpoint() {
    QTcpServer endpoint;
    QVERIFY(endpoint.listen(QHostAddress::LocalHost, 0));
    const QString path = writeFile(QStringLiteral("slow-upload.png"), QByteArray(4096, 'p'));
    const int id = startFetch(QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2")
                                  .arg(pct(QStringLiteral("http://127.0.0.1:%1/up").arg(endpoint.serverPort())), pct(path)));
    QTRY_VERIFY_WITH_TIMEOUT(endpoint.hasPendingConnections(), 60000);
    QTcpSocket* socket = endpoint.nextPendingConnection();
    QByteArray request;
    QTRY_VERIFY_WITH_TIMEOUT((request += socket->readAll()).contains(QByteArray(4096, 'p') + "\r\n--"), 60000);

    const QVariantMap page = fetch(QStringLiteral("vireola://vireola/scheme-test/app.js"));
    QVERIFY(page.value(QStringLiteral("ok")).toBool());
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

  void uploadBodyEdges_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray b("0xKhTmLbOuNdArY-0EACC579-4631-4F5D-AC62-21DF87C1674B");
    QTest::newRow("empty file, no suffix")
        << "/p/blank" << QByteArray()
        << "--" + b + "\r\nContent-Disposition: form-data;name=\"pic\";filename=\"blank\"\r\nContent-Type:image/\r\n\r\n\r\n--" +
               b + "--\r\n";
    QTest::newRow("hidden file") << "/p/.jpg" << QByteArray("x")
                                 << "--" + b +
                                        "\r\nContent-Disposition: form-data;name=\"pic\";filename=\".jpg\"\r\n"
                                        "Content-Type:image/jpg\r\n\r\nx\r\n--" +
                                        b + "--\r\n";
  }

  void uploadBodyEdges() {
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QCOMPARE(qtcef::FileUploadSchemeHandler::multipartBody(path, content), expected);
  }

  void refusesBadUploads() {
    tests::HttpTestServer server;
    QVERIFY(server.start(QDir::homePath()));
    const QString endpoint = pct(server.url(QStringLiteral("/upload")).toString());
    const QString path = pct(writeFile(QStringLiteral("upload-ok.png"), "x"));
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
    QVERIFY(server.requests().isEmpty());
  }

  // Only the program's own pages reach the scheme: a remote page can neither make an
  // upload, nor ask for a token, nor read the program's files.
  void remotePagesAreKeptOut() {
    const QString picture = writeFile(QStringLiteral("remote/pic.png"), "x");
    tests::HttpTestServer server;
    QVERIFY(server.start(QDir::home().filePath(QStringLiteral("remote"))));
    ReportingPage remote(profile_);
    QSignalSpy loaded(&remote, &QWebEnginePage::loadFinished);
    remote.setHtml(QStringLiteral("<!DOCTYPE html><p>remote</p>"), server.url(QStringLiteral("/page.html")));
    QVERIFY(loaded.wait(60000));
    QVERIFY(loaded.first().first().toBool());

    const QStringList urls = {
        QStringLiteral("vireola://native/encryptId?args=%1").arg(pct(QStringLiteral("[\"1\"]"))),
        QStringLiteral("vireola://upload?url=%1&cookie=c&path=%2")
            .arg(pct(server.url(QStringLiteral("/steal")).toString()), pct(picture)),
        QStringLiteral("vireola://vireola/scheme-test/app.js"),
    };
    for (const QString& url : urls) {
      QCOMPARE(waitForResult(startFetch(url, &remote), &remote).value(QStringLiteral("ok")).toBool(), false);
    }
    for (const QVariantMap& request : server.requests()) {
      QVERIFY(request.value(QStringLiteral("method")).toString() != QLatin1String("POST"));
    }
  }

  void synchronousHelpers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonArray>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // Expected values from the openssl command line with the default secrets.
    QTest::newRow("serialData") << "serialData" << QJsonArray{"hello"} << true
                                << "5585E6DA229DD88D7EE433C620E240A3";
    QTest::newRow("serialData2, whole block")
        << "serialData2" << QJsonArray{"0123456789abcdef"} << true
        << "6B7EA2DFBECF825C49CF54434367A9803C80BB042A2EE7C8246B8DC0451DE2CE";
    QTest::newRow("serialData, UTF-8") << "serialData" << QJsonArray{QString::fromUtf8("Grüße")} << true
                                       << "A49DB1271D720A476A9020CF41DBF3DC";
    QTest::newRow("encryptId") << "encryptId" << QJsonArray{"12345"} << true << "yDHNb5OHObsKjB1OV8-GDg==";
    QTest::newRow("encodeAnonymousId") << "encodeAnonymousId" << QJsonArray{"device-1"} << true
                                       << "ZGV2aWNlLTEgazhaSXhMcEFKeXhtMUNNc1ZNMkUtdz09";
    QTest::newRow("encodeAnonymousId2") << "encodeAnonymousId2" << QJsonArray{"device-1"} << true
                                        << "ZGV2aWNlLTEgazhaSXhMcEFKeXhtMUNNc1ZNMkUtdz09";
    QTest::newRow("number") << "encryptId" << QJsonArray{12345} << false << "Argument 0 should be a string";
    QTest::newRow("no argument") << "serialData" << QJsonArray{} << false << "Argument count mismatch, expecting 1";
    QTest::newRow("two arguments") << "serialData" << QJsonArray{"a", "b"} << false
                                   << "Argument count mismatch, expecting 1";
    QTest::newRow("empty id") << "encryptId" << QJsonArray{""} << false << "Step 1 failed";
    QTest::newRow("empty data") << "serialData2" << QJsonArray{""} << false << "Step 2 failed";
    QTest::newRow("empty anonymous id") << "encodeAnonymousId" << QJsonArray{""} << false << "Step 2 failed";
  }

  void synchronousHelpers() {
    QFETCH(QString, name);
    QFETCH(QJsonArray, args);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const QJsonObject answer = callNative(name, args);
    QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), ok);
    QCOMPARE(answer.value(ok ? QStringLiteral("value") : QStringLiteral("error")).toString(), text);
  }

  void idTokenStopsAtZeroByte() {
    qtcef::SyncMethodHandler helpers;
    QString with_zero, plain, exception;
    QVERIFY(helpers.execute(QStringLiteral("encryptId"), QJsonArray{QStringLiteral("12345") + QChar(0) + "9"},
                            &with_zero, &exception));
    QVERIFY(helpers.execute(QStringLiteral("encryptId"), QJsonArray{QStringLiteral("12345")}, &plain, &exception));
    QCOMPARE(with_zero, plain);
    QString data_with_zero, data_plain;
    QVERIFY(helpers.execute(QStringLiteral("serialData"), QJsonArray{QStringLiteral("ab") + QChar(0)},
                            &data_with_zero, &exception));
    QVERIFY(helpers.execute(QStringLiteral("serialData"), QJsonArray{QStringLiteral("ab")}, &data_plain, &exception));
    QVERIFY(data_with_zero != data_plain);
    QVERIFY(!helpers.execute(QStringLiteral("serialData3"), QJsonArray{"a"}, &plain, &exception));
  }

  void payloadLengths_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<unsigned int>("hex_length");
    QTest::newRow("15") << 15 << 32u;
    QTest::newRow("16") << 16 << 64u;
    QTest::newRow("31") << 31 << 64u;
    QTest::newRow("32") << 32 << 96u;
  }

  void payloadLengths() {
    QFETCH(int, bytes);
    QFETCH(unsigned int, hex_length);
    qtcef::SyncMethodHandler::loadStoredSecrets();
    const QByteArray in(bytes, 'q');
    unsigned int len = 0;
    QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), nullptr, &len), 2);
    QCOMPARE(len, hex_length);
    // A buffer of half the size is answered with the size again and left alone.
    QByteArray half(static_cast<int>(hex_length / 2), '#');
    len = hex_length / 2;
    QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), half.data(), &len), 2);
    QCOMPARE(len, hex_length);
    QCOMPARE(half, QByteArray(static_cast<int>(hex_length / 2), '#'));
    QByteArray out(static_cast<int>(hex_length), '\0');
    QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), out.data(), &len), 1);
    QCOMPARE(len, hex_length);
    QVERIFY(QByteArray::fromHex(out).size() == static_cast<int>(hex_length / 2));
  }

  void anonymousIdDecodes() {
    qtcef::SyncMethodHandler::loadStoredSecrets();
    const QByteArray in("machine-4711");
    unsigned int len = 0;
    QCOMPARE(SerialAnonymousId(in.constData(), in.size(), nullptr, &len), 2);
    QCOMPARE(len, (in.size() + 28u) / 3 * 4 + 1);
    QByteArray out(static_cast<int>(len), '\0');
    unsigned int short_len = len - 1;
    QCOMPARE(SerialAnonymousId(in.constData(), in.size(), out.data(), &short_len), 2);
    QCOMPARE(short_len, len);
    QCOMPARE(SerialAnonymousId(in.constData(), in.size(), out.data(), &len), 1);
    QCOMPARE(len, 4 * ((in.size() + 25u + 2) / 3));
    out.resize(static_cast<int>(len));
    const QByteArray decoded = QByteArray::fromBase64(out, QByteArray::Base64UrlEncoding);
    char token[25];
    unsigned int token_len = sizeof(token);
    QCOMPARE(SerialDoc(in.constData(), token, &token_len), 1);
    QCOMPARE(token_len, 24u);
    QCOMPARE(decoded, in + ' ' + QByteArray(token, 24));
  }

  void storedObjects() {
    qtcef::SyncMethodHandler::loadStoredSecrets();
    // The util key deciphers to a zero-terminated text.
    char* key = nullptr;
    QCOMPARE(StrAutoAlloc(en_util_key, &key), 1);
    QCOMPARE(QByteArray(key), QByteArray("tune-garden-xor-key"));
    QCOMPARE(RecyleMemory(&key), 1);
    QVERIFY(key == nullptr);

    // 256 characters are read; 257 are too many.
    QByteArray stored(2 * 257 + 2, '\0');
    for (int i = 0; i < 257; ++i) {
      stored[2 * i] = 'A';
    }
    unsigned int len = 0;
    QCOMPARE(Str(stored.constData(), nullptr, &len), 19);
    stored[2 * 256] = '\0';
    QCOMPARE(Str(stored.constData(), nullptr, &len), 2);
    QCOMPARE(len, 256u / 4 * 3 + 2);
    QCOMPARE(Str("\0\0", nullptr, &len), 12);
  }

  // The payload cipher, checked from outside: openssl deciphers it with the stored key
  // into the two texts, the stored boundary, the digest of the stored frame and padding.
  void serialDataDeciphers() {
    qtcef::SyncMethodHandler::loadStoredSecrets();
    auto stored = [](const char* secret) {
      char* text = nullptr;
      const bool ok = StrAutoAlloc(secret, &text) == 1;
      const QByteArray value = ok ? QByteArray(text) : QByteArray();
      RecyleMemory(&text);
      return value;
    };
    const QByteArray key = stored(en_key), boundary = stored(en_boundary), prefix = stored(en_nobody),
                     infix = stored(en_use), suffix = stored(en_md5);
    QVERIFY(key.size() >= 16 && boundary.size() == 13 && prefix.size() == 6 && infix.size() == 3 &&
            suffix.size() == 13);
    const QByteArray first("song-4711"), second("{\"quality\":\"hq\"}");
    unsigned int len = 0;
    QCOMPARE(SerialData(first.constData(), first.size(), second.constData(), second.size(), nullptr, &len), 2);
    QByteArray out(int(len), '\0');
    QCOMPARE(SerialData(first.constData(), first.size(), second.constData(), second.size(), out.data(), &len), 1);
    QVERIFY(out == out.toUpper());

    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-ecb"),
                                             QStringLiteral("-nopad"), QStringLiteral("-K"),
                                             QString::fromLatin1(key.left(16).toHex())});
    QVERIFY(openssl.waitForStarted(30000));
    openssl.write(QByteArray::fromHex(out));
    openssl.closeWriteChannel();
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    const QByteArray plain = openssl.readAllStandardOutput();

    QByteArray expected = first + boundary + second + boundary +
                          QCryptographicHash::hash(prefix + first + infix + second + suffix, QCryptographicHash::Md5)
                              .toHex();
    const int pad = 16 - expected.size() % 16;
    expected.append(QByteArray(pad, char(pad)));
    QCOMPARE(plain, expected);
  }

  // The address token, computed again from its definition: the MD5 of the address
  // XOR-ed with the key made from its seed, in base64 with "-" and "_", folded onto
  // itself and digested once more.
  void serialUrlKnownAnswer() {
    char key[19];
    unsigned int key_len = sizeof(key);
    QCOMPARE(CreateKey(0x2A61u, key, &key_len), 1);
    const QByteArray url_key(key, int(key_len));
    auto token = [&](const QByteArray& in) {
      QByteArray mixed(in.size(), '\0');
      for (int i = 0; i < in.size(); ++i) {
        mixed[i] = char(in[i] ^ url_key[i % url_key.size()]);
      }
      return QCryptographicHash::hash(mixed, QCryptographicHash::Md5).toBase64().replace('+', '-').replace('/', '_');
    };
    const QByteArray url("http://127.0.0.1/a.mp3");
    QByteArray first = token(url);
    QByteArray folded;
    for (int i = 0, j = 22; i < j; ++i, --j) {
      folded.append(char((first[i] ^ first[j]) & 0x7f));
    }
    const QByteArray expected = token(folded);

    char out[25];
    unsigned int len = sizeof(out);
    QCOMPARE(SerialUrl(url.constData(), out, &len), 1);
    QCOMPARE(len, 24u);
    QCOMPARE(QByteArray(out, int(len)), expected);
    // Another address gives another token.
    len = sizeof(out);
    QCOMPARE(SerialUrl("http://127.0.0.1/b.mp3", out, &len), 1);
    QVERIFY(QByteArray(out, int(len)) != expected);
  }

  void helpersOfTheLibrary() {
    char text[] = "a+b/c=d+/";
    ReplaceSpecChars(text, sizeof(text) - 1);
    QCOMPARE(QByteArray(text), QByteArray("a-b_c=d-_"));

    unsigned int len = 0;
    QCOMPARE(CreateKey(7, nullptr, &len), 2);
    QCOMPARE(len, 19u);
    char key[19];
    len = 18;
    QCOMPARE(CreateKey(7, key, &len), 10);
    len = 19;
    QCOMPARE(CreateKey(7, key, &len), 1);
    for (char c : key) {
      QVERIFY(c > 32 && c < 127);
    }

    QCOMPARE(SerialDoc("", nullptr, &len), 2);
    QCOMPARE(len, 25u);
    char token[25];
    QCOMPARE(SerialDoc("", token, &len), 12);
    // A buffer shorter than the size asked for is answered with the size, not overrun.
    char small[26] = "untouched";
    len = 10;
    QCOMPARE(SerialDoc("12345", small, &len), 2);
    QCOMPARE(len, 25u);
    QCOMPARE(QByteArray(small), QByteArray("untouched"));
    len = 10;
    QCOMPARE(SerialData("ab", 2, "cde", 3, small, &len), 2);
    QCOMPARE(len, 128u);
    QCOMPARE(QByteArray(small), QByteArray("untouched"));

    char url_token[25];
    QCOMPARE(SerialUrl("http://127.0.0.1/a.mp3", nullptr, &len), 2);
    QCOMPARE(SerialUrl("http://127.0.0.1/a.mp3", url_token, &len), 1);
    QCOMPARE(len, 24u);
    QCOMPARE(SerialUrl("", url_token, &len), 13);

    // The older payload cipher: T = 2 + 3 + 58 = 63 bytes pad to 64.
    QCOMPARE(SerialData("ab", 2, "cde", 3, nullptr, &len), 2);
    QCOMPARE(len, 128u);
    QByteArray out(128, '\0');
    QCOMPARE(SerialData("ab", 2, "cde", 3, out.data(), &len), 1);
    QVERIFY(QByteArray::fromHex(out).size() == 64);
  }
};

TG_TEST_MAIN_APP(SchemeTest)

#include "test_scheme.moc"
