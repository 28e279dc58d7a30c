// The songs view with a library of 10,000 songs: the time from asking the library for
// the songs to the first rows on screen, and the scripting time of each frame while the
// list scrolls from end to end; against a plain page that reads the same songs with the
// same query and writes them all into one table, in the same run.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sqlite3.h>

#include "app/application.h"
#include "base/file_util.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

constexpr int kSongs = 10000;
constexpr int kRuns = 5;

// Pumps the event loop in slices of up to 20 ms, with a 5 ms sleep between checks, because script
// answers and page loads arrive only as events; the last check after the deadline lets a condition
// that came true in the final slice still count.
bool waitUntil(const std::function<bool()>& condition, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeout_ms) {
    if (condition()) {
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return condition();
}

// The answer sits in a shared_ptr that the callback holds too, so an answer arriving after the 30
// s wait gave up writes into memory that is still alive; on a timeout the result is an invalid
// QVariant.
QVariant eval(QWebEnginePage* page, const QString& script) {
  auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  page->runJavaScript(script, [answer](const QVariant& value) { *answer = {true, value}; });
  waitUntil([&answer] { return answer->first; }, 30000);
  return answer->second;
}

// Polls a page expression until it gives a number; -1 after the time limit.
double waitForNumber(QWebEnginePage* page, const QString& expression, int timeout_ms) {
  double value = -1;
  waitUntil([&] {
    // The try/catch turns a missing performance entry, whose startTime lookup throws, into null;
    // null and the invalid value from a timed-out eval both mean not yet, so polling goes on.
    const QVariant v = eval(page, QStringLiteral("(function(){try{return %1;}catch(e){return null;}})()").arg(expression));
    if (v.isValid() && !v.isNull()) {
      value = v.toDouble();
      return true;
    }
    return false;
  }, timeout_ms);
  return value;
}

// Runs the schema from the resource file, then inserts kSongs rows in one transaction; ok chains
// every step, so the first failure skips the remaining work and makes the result false.
bool seedLibrary() {
  const QByteArray path = file_util::GetConfigDir().absoluteFilePath(QStringLiteral("OfflineLibrary.db")).toUtf8();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
    return false;
  }
  QFile schema(QStringLiteral(":/misc/offline-db.sql"));
  schema.open(QIODevice::ReadOnly);
  bool ok = sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "INSERT INTO track (file, dir, title, album, artist, duration, timestamp, bitrate, "
                                "filesize, id, parentdir, librarypath, tracknumber) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                -1, &insert, nullptr) == SQLITE_OK;
  // Titles cycle through ten words with a zero-padded index, mixing Chinese and Latin; for example
  // i = 13 gives "River 00013".
  const QStringList words{QString::fromUtf8("阿里山"), "Banana", QString::fromUtf8("青花瓷"), "River", "zebra",
                          QString::fromUtf8("月亮"), "Morning", "echo", QString::fromUtf8("北京"), "Summer"};
  // The ok in the condition ends the loop at the first insert that does not finish with
  // SQLITE_DONE.
  for (int i = 0; ok && i < kSongs; ++i) {
    const QByteArray title = QStringLiteral("%1 %2").arg(words.at(i % words.size())).arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    // Twelve tracks share an album and forty an artist; for i = 25 the row gets Album 2, Artist 0,
    // file /music/2/25.mp3 and track number 25 % 12 + 1 = 2.
    const QByteArray album = QStringLiteral("Album %1").arg(i / 12).toUtf8();
    const QByteArray artist = QStringLiteral(",Artist %1,").arg(i / 40).toUtf8();
    const QByteArray file = QStringLiteral("/music/%1/%2.mp3").arg(i / 12).arg(i).toUtf8();
    const QByteArray dir = QStringLiteral("/music/%1").arg(i / 12).toUtf8();
    // The id is the hex of the decimal text, so i = 25 gives "25" and then "3235".
    const QByteArray id = QByteArray::number(i).toHex();
    // SQLITE_TRANSIENT makes SQLite copy these buffers, which are temporaries of this iteration;
    // the constant "/music" can be bound as static.
    sqlite3_bind_text(insert, 1, file.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "/music", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, title.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, album.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, artist.constData(), -1, SQLITE_TRANSIENT);
    // Durations cycle through 120 values, from 180000 up to 299000.
    sqlite3_bind_double(insert, 6, 180000 + (i % 120) * 1000);
    sqlite3_bind_int64(insert, 7, 1700000000 + i);
    sqlite3_bind_int(insert, 8, 320);
    sqlite3_bind_int(insert, 9, 5000000);
    sqlite3_bind_text(insert, 10, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 11, dir.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 12, "/music", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 13, i % 12 + 1);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // The reset lets the one prepared statement be bound again for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Sorts a copy, so the caller's order is kept; for an even count it takes the upper middle. A
// failed run's -1 sorts lowest and can pull the median down.
double median(QVector<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// One load of the songs view: asking for the songs to the first rows shown.
double timeFirstRows(QWebEnginePage* page, bool reload) {
  // After a reload, waiting for the new document's ready flag keeps the mark lookup from running
  // against the page being replaced.
  if (reload) {
    eval(page, QStringLiteral("location.reload()"));
    waitUntil([page] { return eval(page, QStringLiteral("document.body && document.body.dataset.ready === 'true'")).toBool(); },
              60000);
  }
  // Both marks share the document's time origin, so their difference is the milliseconds from the
  // query's start to the first rows.
  return waitForNumber(page,
                       QStringLiteral("performance.getEntriesByName('songs-first-rows')[0].startTime - "
                                      "performance.getEntriesByName('songs-query-start')[0].startTime"),
                       60000);
}

double timePlain(QWebEnginePage* page, bool reload) {
  if (reload) {
    eval(page, QStringLiteral("location.reload()"));
    // This page has no ready flag, so a short pause stands in before polling begins.
    QThread::msleep(50);
  }
  // The limit is twice the songs view's, since this page writes every row before its mark.
  return waitForNumber(page,
                       QStringLiteral("performance.getEntriesByName('plain-painted')[0].startTime - "
                                      "performance.getEntriesByName('plain-query-start')[0].startTime"),
                       120000);
}

}  // namespace

int main(int argc, char** argv) {
  // Chromium's helper processes run this same executable and must leave before any application
  // setup.
  if (qtcef::ClientAppBrowser::isSubProcess(argc, argv)) {
    return qtcef::ClientAppBrowser::runSubProcess(argc, argv);
  }
  QTemporaryDir home;
  // HOME points at a temporary directory that is removed when main returns.
  qputenv("HOME", home.path().toUtf8());
  qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink sync=true");
  qtcef::ClientAppBrowser::prepareEnvironment({}, {});
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  g_app = new Application(argc, argv);
  if (!seedLibrary()) {
    std::printf("the library could not be seeded\n");
    return 1;
  }
  qtcef::ClientAppBrowser::initProfile(QWebEngineProfile::defaultProfile());
  qtcef::ClientAppBrowser::onContextInitialized(QWebEngineProfile::defaultProfile());
  g_app->setSchemeHandler(qtcef::SchemeHandler::installOn(QWebEngineProfile::defaultProfile()));
  g_app->initManagers();
  g_app->windowManager->initMainWindow();
  ui::WebView* window = g_app->windowManager->windows().first();
  QWebEnginePage* page = window->webview()->browser()->page();
  window->resize(1280, 800);

  // The program's page: the first load warms the caches, the runs after it count.
  if (timeFirstRows(page, false) < 0) {
    std::printf("the songs view never showed its rows\n");
    return 1;
  }
  // Each timed run reloads the page, and the median of the kRuns results is reported.
  QVector<double> ours;
  for (int i = 0; i < kRuns; ++i) {
    ours.append(timeFirstRows(page, true));
  }
  // The whole list follows the first page; scroll once it is all there.
  const int rows = static_cast<int>(waitForNumber(
      page,
      QStringLiteral("(function(){const n=parseInt(document.querySelector('[data-test=song-count]').textContent);"
                     "return n === %1 ? n : null;})()")
          .arg(kSongs),
      60000));

  // Scroll end to end, 12 rows a frame, and read each render's scripting time.
  eval(page, QStringLiteral("window.benchFinished = false; globalThis.tgMeasureLists = true;"
                            "performance.clearMeasures('vlist-render');"
                            "(function(){const list=document.querySelector('[data-test=song-list]');"
                            "let last=performance.now(), worst=0;"
                            "function step(now){worst=Math.max(worst, now-last); last=now;"
                            "if(list.scrollTop+list.clientHeight>=list.scrollHeight-1){window.benchWorstFrame=worst;"
                            "window.benchFinished=true;return;}"
                            "list.scrollTop+=480;requestAnimationFrame(step);}"
                            "requestAnimationFrame(step);})()"));
  // The script moves scrollTop down by 480 px per animation frame and records the longest gap
  // between frames. It sets benchFinished once the bottom is reached, and up to 300 s are allowed
  // for that.
  waitUntil([page] { return eval(page, QStringLiteral("window.benchFinished === true")).toBool(); }, 300000);
  // clearMeasures ran before scrolling began, so these durations come from this scroll alone.
  const QVariantList renders =
      eval(page, QStringLiteral("performance.getEntriesByName('vlist-render').map(e => e.duration)")).toList();
  double worst_render = 0;
  double total_render = 0;
  for (const QVariant& value : renders) {
    worst_render = std::max(worst_render, value.toDouble());
    total_render += value.toDouble();
  }
  const double worst_frame = eval(page, QStringLiteral("window.benchWorstFrame")).toDouble();

  // The plain page in a window of its own, the same size.
  g_app->windowManager->openWindow(QStringLiteral("vireola://vireola/bench-list/plain.html"), true, true, nullptr);
  // The window opened just before is taken to be the last in the list.
  ui::WebView* plain_window = g_app->windowManager->windows().last();
  plain_window->resize(1280, 800);
  plain_window->show();
  // The view's browser can be null until it is created, so the page is fetched only after it
  // exists.
  waitUntil([&] { return plain_window->webview()->browser() != nullptr; }, 30000);
  QWebEnginePage* plain_page = plain_window->webview()->browser()->page();
  // As with the songs view, this first load warms up and only its failure counts.
  if (timePlain(plain_page, false) < 0) {
    std::printf("the plain page never showed its table\n");
    return 1;
  }
  QVector<double> plain;
  for (int i = 0; i < kRuns; ++i) {
    plain.append(timePlain(plain_page, true));
  }

  const double ours_ms = median(ours);
  const double plain_ms = median(plain);
  // rows is -1 when the count never reached kSongs within the limit.
  std::printf("songs view with %d songs (listed: %d), median of %d loads\n", kSongs, rows, kRuns);
  std::printf("  first rows on screen:     %8.1f ms after the request\n", ours_ms);
  std::printf("  plain table of all rows:  %8.1f ms after the request\n", plain_ms);
  std::printf("scrolling end to end: %d renders, worst %.2f ms, mean %.3f ms of scripting per frame; "
              "longest frame interval %.1f ms\n",
              renders.size(), worst_render, renders.isEmpty() ? 0.0 : total_render / renders.size(), worst_frame);
  // Both parts must hold; for example, with a plain median of 1000 ms, the first rows must come
  // within 200 ms, and no single render may exceed 16 ms.
  std::printf("goal: first rows <= 0.2 x plain table, no render over 16 ms: %s\n",
              ours_ms <= 0.2 * plain_ms && worst_render <= 16 ? "met" : "missed");
  // -1 stands for a plain median that is not positive, which would make the ratio meaningless.
  std::printf("ratio %.3f\n", plain_ms > 0 ? ours_ms / plain_ms : -1.0);
  // Output is flushed before the application is torn down.
  std::fflush(stdout);
  delete g_app;
  return 0;
}
