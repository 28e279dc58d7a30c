/*
 * Tests the feedback manager's multipart uploads of user feedback and statistics to a local HTTP
 * test server. Log lines go through one shared log manager into files under the cache Logs folder.
 * Uploads puts a feedback manager on a worker thread, so the signals emitted here reach it queued,
 * and the tests wait on the requests the server records. Each recorded request is split into
 * parts, and the zip body is opened with QuaZip to compare the packed log with the file. The tests
 * expect a log file to be emptied after a successful answer, and left alone after a failed one or
 * for an address outside the URL table.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "base/system_info.h"
#include "service/feedback_manager.h"
#include "service/log_manager.h"
#include "service/url_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/desktop/desktop_test.h"

namespace {

// The log manager takes over Qt's message handler for good, so there is one for the
// whole program, made by the first upload test (these run last).
service::LogManager* logManager() {
  // Made on the first call and never deleted.
  static service::LogManager* manager = new service::LogManager();
  return manager;
}

QString logsFolder() {
  return QDir::home().filePath(QStringLiteral(".cache/tarnvik-tune-garden/Logs"));
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  // A marker, unlike an empty array, cannot match an empty log by chance.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The feedback manager on a worker thread, with a URL table and the test server.
struct Uploads {
  // The URL table is attached before the move, and moveToThread is called from the thread that
  // owns the manager, as Qt requires.
  Uploads() : manager(new service::FeedbackManager(logManager())) {
    manager->setUrlManager(&urls);
    thread.start();
    manager->moveToThread(&thread);
    // The server serves the test's home directory; server_up records whether it started, so each
    // test can check it.
    server_up = server.start(QDir::homePath());
  }
  // The thread is stopped and waited for before the manager is deleted, and before the QThread
  // member is destroyed, since destroying a running QThread aborts.
  ~Uploads() {
    thread.quit();
    thread.wait(30000);
    delete manager;
  }
  service::UrlManager urls;
  QThread thread;
  service::FeedbackManager* manager;
  tests::HttpTestServer server;
  bool server_up = false;
};

// The one entry of a zip archive: its name and bytes.
QPair<QString, QByteArray> zipEntry(const QByteArray& archive) {
  // QBuffer needs a non-const array, hence the copy.
  QByteArray data = archive;
  QBuffer buffer(&data);
  QuaZip zip(&buffer);
  // Anything other than exactly one readable entry yields a marker name, which then fails the name
  // comparison with a visible value.
  if (!zip.open(QuaZip::mdUnzip) || zip.getEntriesCount() != 1 || !zip.goToFirstFile()) {
    return {QStringLiteral("<not one entry>"), QByteArray()};
  }
  QuaZipFile entry(&zip);
  if (!entry.open(QIODevice::ReadOnly)) {
    return {QStringLiteral("<unreadable>"), QByteArray()};
  }
  return {zip.getCurrentFileName(), entry.readAll()};
}

// Each header is a two-string list of name and value, in the order sent.
QVariantList headers(const QVariant& part) {
  return part.toMap().value(QStringLiteral("headers")).toList();
}

QVariantList disposition(const QString& value) {
  return {QStringList{QStringLiteral("Content-Disposition"), value}};
}

}  // namespace

void DesktopTest::feedbackUploadParts() {
  Uploads uploads;
  QVERIFY(uploads.server_up);
  QCOMPARE(uploads.manager->objectName(), QStringLiteral("feedback_manager"));
  // More page log than the upload takes: the last 256 KiB go.
  for (int i = 0; i < 300; ++i) {
    emit logManager()->log(QStringLiteral("line %1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(1000, QLatin1Char('x')));
  }
  const QString page_log = logsFolder() + QStringLiteral("/webview.log");
  const QByteArray whole = fileBytes(page_log);
  QVERIFY(whole.size() > 262144);
  const QString url = uploads.server.url(QStringLiteral("/feedback/upload")).toString();
  // The table holds exactly the address the page names; feedbackOnlyToUrlTable shows that any
  // other address is refused.
  uploads.urls.initUrls({{QStringLiteral("feedback"), url}});
  emit uploads.manager->sendFeedback({{"title", "Bug"},
                                      {"resolution", "1920x1080"},
                                      {"content", QString::fromUtf8("播放时卡住")},
                                      {"url", url},
                                      {"cookie", QString::fromUtf8("uid=7; nick=王")}});
  QVERIFY(uploads.server.waitForRequests(1));
  const QVariantMap request = uploads.server.requests().at(0);
  QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
  QCOMPARE(request.value("path").toString(), QStringLiteral("/feedback/upload"));
  const QVariantMap request_headers = request.value("headers").toMap();
  // The header's Latin-1 bytes must equal the cookie's UTF-8 bytes, so the non-ASCII cookie
  // reaches the server as its raw UTF-8 byte sequence.
  QCOMPARE(request_headers.value("Cookie").toString().toLatin1(), QString::fromUtf8("uid=7; nick=王").toUtf8());
  QVERIFY(request_headers.value("Content-Type").toString().startsWith(QLatin1String("multipart/form-data; boundary=")));

  const QVariantList parts = request.value("parts").toList();
  // Seven text parts, then the archive.
  QCOMPARE(parts.size(), 8);
  const QList<QPair<QString, QByteArray>> text_parts = {
      {"title", "Bug"},
      {"resolution", "1920x1080"},
      {"contact", ""},  // missing from the map: an empty part all the same
      {"content", QString::fromUtf8("播放时卡住").toUtf8()},
      {"osVersion", base::GetDistribDescription().toUtf8()},
      {"clientVersion", "1.0.0"},
      {"cpu", base::GetCPUModelName().toUtf8()},
  };
  // Each text part has a single Content-Disposition header naming it, and its body is compared as
  // UTF-8 bytes.
  for (int i = 0; i < text_parts.size(); ++i) {
    QCOMPARE(headers(parts.at(i)), disposition(QStringLiteral("form-data; name=\"%1\"").arg(text_parts.at(i).first)));
    QCOMPARE(parts.at(i).toMap().value("body").toByteArray(), text_parts.at(i).second);
  }
  QVERIFY(base::GetCPUModelName().startsWith(QLatin1String(": ")));
  // The archive part: its type first, and no blanks in its disposition.
  QCOMPARE(headers(parts.at(7)), (QVariantList{QStringList{"Content-Type", "application/zip"},
                                               QStringList{"Content-Disposition",
                                                           "form-data;name=\"file\";filename=\"log.zip\""}}));
  const auto entry = zipEntry(parts.at(7).toMap().value("body").toByteArray());
  QCOMPARE(entry.first, QStringLiteral("webview-tmp.log"));
  // The archive holds the tail of the file: the oldest bytes are dropped, not the newest.
  QCOMPARE(entry.second, whole.right(262144));
  // Answered with success: the page log starts afresh.
  QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(page_log).size(), qint64(0), 20000);
}

void DesktopTest::statisUploadParts() {
  Uploads uploads;
  QVERIFY(uploads.server_up);
  const QString statis_log = logsFolder() + QStringLiteral("/web-statis.log");
  // Two JSON lines are written as one statistics entry, and the file must end with them.
  emit logManager()->statis(QStringLiteral("{\"a\":1}\n{\"b\":2}\n"));
  const QByteArray lines = fileBytes(statis_log);
  QVERIFY(lines.endsWith("{\"b\":2}\n"));
  uploads.urls.initUrls({{QStringLiteral("statis"), uploads.server.url(QStringLiteral("/statis")).toString()}});
  // The test expects this signal once for each statistics upload that has data to send, so its
  // count tells real uploads from empty ones.
  QSignalSpy started(uploads.manager, &service::FeedbackManager::onSendStatis);
  emit uploads.manager->sendStatis(QStringLiteral("uid=7"));
  QVERIFY(uploads.server.waitForRequests(1));
  QCOMPARE(started.count(), 1);
  const QVariantMap request = uploads.server.requests().at(0);
  QCOMPARE(request.value("path").toString(), QStringLiteral("/statis"));
  QCOMPARE(request.value("headers").toMap().value("Cookie").toString(), QStringLiteral("uid=7"));
  const QVariantList parts = request.value("parts").toList();
  QCOMPARE(parts.size(), 1);
  QCOMPARE(headers(parts.at(0)), (QVariantList{QStringList{"Content-Type", "application/zip"},
                                               QStringList{"Content-Disposition",
                                                           "form-data; name=\"file\"; filename=\"statis.zip\""}}));
  const auto entry = zipEntry(parts.at(0).toMap().value("body").toByteArray());
  QCOMPARE(entry.first, QStringLiteral("web-statis-tmp.log"));
  // Unlike the page log, the statistics archive holds the whole file.
  QCOMPARE(entry.second, lines);
  QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(statis_log).size(), qint64(0), 20000);

  // Nothing written since: nothing to send, and no start reported. A feedback upload
  // queued behind it shows the statistics request has been handled.
  uploads.urls.initUrls({{QStringLiteral("feedback"), uploads.server.url(QStringLiteral("/fb")).toString()}});
  emit uploads.manager->sendStatis(QStringLiteral("uid=7"));
  emit uploads.manager->sendFeedback({{"url", uploads.server.url(QStringLiteral("/fb")).toString()}});
  QVERIFY(uploads.server.waitForRequests(2));
  // The second request being /fb means no second /statis request was made in between.
  QCOMPARE(uploads.server.requests().at(1).value("path").toString(), QStringLiteral("/fb"));
  QCOMPARE(started.count(), 1);
}

void DesktopTest::failedUploadKeepsLog() {
  Uploads uploads;
  QVERIFY(uploads.server_up);
  const QString page_log = logsFolder() + QStringLiteral("/webview.log");
  const QString statis_log = logsFolder() + QStringLiteral("/web-statis.log");
  emit logManager()->log(QStringLiteral("kept page line"));
  emit logManager()->statis(QStringLiteral("kept statis line\n"));
  const QByteArray page_before = fileBytes(page_log);
  const QByteArray statis_before = fileBytes(statis_log);
  QVERIFY(!page_before.isEmpty() && !statis_before.isEmpty());
  // One failing address on the test server is used for both uploads.
  const QString failing = uploads.server.url(QStringLiteral("/status/500")).toString();
  uploads.urls.initUrls({{QStringLiteral("feedback"), failing}, {QStringLiteral("statis"), failing}});
  QSignalSpy started(uploads.manager, &service::FeedbackManager::onSendStatis);
  emit uploads.manager->sendFeedback({{"url", failing}, {"title", "t"}});
  emit uploads.manager->sendStatis(QStringLiteral("c"));
  QVERIFY(uploads.server.waitForRequests(2));
  // The statistics upload counts as started even though its answer is a failure.
  QCOMPARE(started.count(), 1);
  // The failures carry no signal: give their answers time to be handled, then the
  // logs are still whole.
  QTest::qWait(1000);
  QCOMPARE(fileBytes(page_log), page_before);
  QCOMPARE(fileBytes(statis_log), statis_before);
}

void DesktopTest::feedbackOnlyToUrlTable() {
  Uploads uploads;
  QVERIFY(uploads.server_up);
  const QString page_log = logsFolder() + QStringLiteral("/webview.log");
  emit logManager()->log(QStringLiteral("private line"));
  const QByteArray before = fileBytes(page_log);
  uploads.urls.initUrls({{QStringLiteral("feedback"), uploads.server.url(QStringLiteral("/listed")).toString()}});
  // An address the page names but the URL table does not hold gets nothing: neither the
  // cookie nor the log.
  emit uploads.manager->sendFeedback({{"url", uploads.server.url(QStringLiteral("/elsewhere")).toString()},
                                      {"cookie", "secret=1"}});
  // An empty address is refused as well.
  emit uploads.manager->sendFeedback({{"url", QString()}, {"cookie", "secret=1"}});
  emit uploads.manager->sendFeedback({{"url", uploads.server.url(QStringLiteral("/listed")).toString()}});
  QVERIFY(uploads.server.waitForRequests(1));
  // Gives a refused upload time to show up as a late request before the count is checked.
  QTest::qWait(300);
  QCOMPARE(uploads.server.requests().size(), 1);
  QCOMPARE(uploads.server.requests().at(0).value("path").toString(), QStringLiteral("/listed"));
  // Confirms the log did hold the line, so a request carrying the log would have carried it too.
  QVERIFY(before.contains("private line"));
}
