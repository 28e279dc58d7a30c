/*
 * Declares the shared fixture for the custom-scheme tests: a percent-encoding helper, a storage
 * that holds picture scaling on a semaphore, a message handler that captures log lines, and a web
 * page that reports XMLHttpRequest results through console lines. SchemeTest drives that page:
 * startFetch injects a request script with a fresh id, the page's console handler files the JSON
 * result under that id, and waitForResult or fetch wait on resultReady until it appears. runJs and
 * callNative run script and synchronous native calls, and writeFile puts fixture files under the
 * home directory.
 */
#pragma once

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

namespace scheme_test {

extern const bool g_scheme_registered;

const char kPage[] = "vireola://vireola/scheme-test/index.html";

inline QString pct(const QString& text) {
  // QUrl::toPercentEncoding keeps only letters, digits and "-._~", so "&", "=", ";" and quotes in
  // a value cannot split a query or end a script string.
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The program's page storage, with a gate that holds picture scaling until released.
class GatedStorage : public qtcef::StorageManagerSchemeStorage {
 public:
  QString scaleImage(const QString& path, int width, int height, int scale_type) override {
    // The counter rises before the wait so a test can see that a scaling request has arrived while
    // the gate still holds it.
    ++scaling;
    // Each call takes one permit; a test must release one per pending call or the call stays
    // blocked.
    gate.acquire();
    return StorageManagerSchemeStorage::scaleImage(path, width, height, scale_type);
  }

  QSemaphore gate;
  // Atomic because it is written by whatever thread runs scaleImage and read by the test.
  std::atomic<int> scaling{0};
};

// Every message logged while a capture is installed.
inline QMutex g_log_mutex;
// Guarded by g_log_mutex because the handler can be called from any thread that logs.
inline QStringList g_log;
// Must hold qInstallMessageHandler's return value before captureMessage is installed, since
// captureMessage forwards to it without a null check.
inline QtMessageHandler g_previous_handler = nullptr;

inline void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    QMutexLocker lock(&g_log_mutex);
    // The lock covers only the append, so forwarding below runs without it.
    g_log << message;
  }
  g_previous_handler(type, context, message);
}

// A page that reports the results of its requests through its console.
class ReportingPage : public QWebEnginePage {
  Q_OBJECT

 public:
  using QWebEnginePage::QWebEnginePage;

  // Results by request id, filled by javaScriptConsoleMessage and never cleared, so ids must not
  // repeat on one page.
  QMap<int, QVariantMap> results;

 signals:
  void resultReady();

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    // Only console lines starting "RESULT " count; those 7 characters are dropped and the rest is
    // parsed as a JSON object whose "id" keys the result, replacing any earlier one with that id.
    if (message.startsWith(QLatin1String("RESULT "))) {
      const QVariantMap result = QJsonDocument::fromJson(message.mid(7).toUtf8()).object().toVariantMap();
      results.insert(result.value(QStringLiteral("id")).toInt(), result);
      emit resultReady();
    }
  }
};

}  // namespace scheme_test

// The helpers above, by their plain names in every source of this program.
using namespace scheme_test;

// The scheme tests, one source per class under test (test_*.cpp of this folder).
class SchemeTest : public QObject {
  Q_OBJECT

 private:
  QWebEngineProfile* profile_ = nullptr;
  qtcef::SchemeHandler* handler_ = nullptr;
  tests::WiredManagers* wired_ = nullptr;
  // The page startFetch, waitForResult, runJs and callNative use when no other page is given.
  ReportingPage* page_ = nullptr;
  int next_id_ = 0;

  // Starts a request in the page and returns its id; the result arrives later.
  int startFetch(const QString& url, ReportingPage* page = nullptr) {
    // Ids start at 1 and never repeat within a SchemeTest, whichever page runs the request.
    const int id = ++next_id_;
    // Non-2xx statuses still reach onload with ok true and their status; only network errors
    // report ok false. The body is read as an ArrayBuffer and base64-encoded byte by byte so
    // binary replies survive the console's text. The URL is passed as a one-element JSON array
    // with its brackets cut off, leaving a quoted literal with quotes and backslashes escaped.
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
    // Any result wakes the wait, not only this id's; the loop ends when this id is present or no
    // result comes for 60 s, and then an empty map is returned, whose "ok" reads as false.
    while (!page->results.contains(id) && spy.wait(60000)) {
    }
    return page->results.value(id);
  }

  QVariantMap fetch(const QString& url) { return waitForResult(startFetch(url)); }

  static QByteArray body(const QVariantMap& result) {
    // Undoes the base64 the page script applied to the response bytes.
    return QByteArray::fromBase64(result.value(QStringLiteral("body")).toByteArray());
  }

  QVariant runJs(const QString& script) {
    // The state lives in a shared pointer that the callback copies, so the flag and value it
    // writes stay valid for it.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page_->runJavaScript(script, [state, &loop](const QVariant& value) {
      *state = {true, value};
      loop.quit();
    });
    // If the callback already ran, the loop is skipped; otherwise it runs until the callback or
    // the 60 s timer quits it, and an invalid QVariant comes back on timeout.
    if (!state->first) {
      loop.exec();
    }
    return state->second;
  }

  // The page's synchronous helper call, as its bridge script makes it.
  QJsonObject callNative(const QString& name, const QJsonArray& args) {
    // The arguments go as compact JSON, percent-encoded so its quotes cannot close the
    // single-quoted URL in the script; the name is inserted as it is.
    const QString url = QStringLiteral("vireola://native/%1?args=%2")
                            .arg(name, pct(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))));
    // The third argument false makes the XMLHttpRequest synchronous, so the script returns the
    // response text as runJs's value.
    const QVariant text = runJs(QStringLiteral("(function() { var x = new XMLHttpRequest();"
                                               " x.open('GET', '%1', false); x.send(); return x.responseText; })()")
                                    .arg(url));
    // A reply that is not a JSON object yields an empty QJsonObject.
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
  }

  static QString writeFile(const QString& relative_path, const QByteArray& content) {
    const QString path = QDir::home().filePath(relative_path);
    file_util::EnsureParentDir(path);
    QFile file(path);
    // Parent directories are created first; an empty string is returned if the file cannot be
    // opened or is written short.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
      return QString();
    }
    return path;
  }

 private slots:
  // QtTest runs these slots in declared order, each _data slot supplying rows to the slot after
  // it.
  void initTestCase();
  void cleanupTestCase();
  void servesCompiledInFiles_data();
  void servesCompiledInFiles();
  void refusesOrMisses_data();
  void refusesOrMisses();
  void mimeTypes_data();
  void mimeTypes();
  void servesTemporaryCopies();
  void servesCachedCovers();
  void scalesPictures_data();
  void scalesPictures();
  void refusesBadPictureRequests_data();
  void refusesBadPictureRequests();
  void scalingDoesNotBlock();
  void uploadsPictures();
  void uploadWaitsForTheEndpoint();
  void uploadBodyEdges_data();
  void uploadBodyEdges();
  void refusesBadUploads();
  void remotePagesAreKeptOut();
  void synchronousHelpers_data();
  void synchronousHelpers();
  void idTokenStopsAtZeroByte();
  void payloadLengths_data();
  void payloadLengths();
  void anonymousIdDecodes();
  void storedObjects();
  void serialDataDeciphers();
  void serialUrlKnownAnswer();
  void helpersOfTheLibrary();
};
