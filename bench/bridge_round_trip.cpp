// Round trip of a page call through the bridge (page -> "MethodCall" -> dispatcher ->
// "CallReturn" -> page callback) for a trivial method, in a real web window, against a
// bare web-channel echo page in the same process. Both pages stay loaded and are
// measured in alternating rounds, so that both sides see the same machine load; each
// round times sequential calls and yields its median. Prints min/median/max over the
// rounds of each side's median and of the per-round ratio bridge/echo (a cost: below 1
// is better); the last line ends with that median ratio.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/manager_wiring.h"
#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

constexpr int kRounds = 9;
constexpr int kCallsPerRound = 3000;
constexpr int kWarmUpCalls = 500;
constexpr int kTimeoutMs = 5 * 60 * 1000;

// measure(id, count): times `count` sequential calls of once(callback) one by one (the
// page's clock counts in 5 us steps) and writes [id, median ms, p99 ms] into the title.
const char kMeasure[] =
    "function measure(id, count) {\n"
    "  var times = [], i = 0;\n"
    "  function next() {\n"
    "    var t0 = performance.now();\n"
    "    once(function() {\n"
    "      times.push(performance.now() - t0);\n"
    "      if (++i < count) { next(); return; }\n"
    "      times.sort(function(a, b) { return a - b; });\n"
    "      document.title = JSON.stringify([id, times[Math.floor(times.length * 0.5)],\n"
    "                                       times[Math.floor(times.length * 0.99)]]); }); }\n"
    "  next();\n"
    "}\n";

// Serves the bridge page under the program's scheme, where the page side of the bridge
// is installed.
class BenchPageHandler : public QWebEngineUrlSchemeHandler {
 public:
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QByteArray page = QByteArray("<html><head><title>loading</title><script>\n") + kMeasure +
                            "function once(cb) { channel.call('winhelper.getWindowOpacity', cb, []); }\n"
                            "window.addEventListener('load', function() { document.title = 'ready'; });\n"
                            "</script></head><body></body></html>\n";
    auto* body = new QBuffer(job);
    body->setData(page);
    job->reply("text/html", body);
  }
};

class Echo : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE int echo(int value) { return value; }
};

// Waits until the page's title is `wanted`, or (with an empty `wanted`) a round's
// figures; false on time-out.
bool waitForTitle(QWebEnginePage* page, const QString& wanted, double* median = nullptr, double* p99 = nullptr,
                  int round = -1) {
  QEventLoop loop;
  bool ok = false;
  auto check = [&](const QString& title) {
    if (!wanted.isEmpty()) {
      ok = title == wanted;
    } else {
      const QJsonArray figures = QJsonDocument::fromJson(title.toUtf8()).array();
      ok = figures.size() == 3 && figures.at(0).toInt() == round;
      if (ok) {
        *median = figures.at(1).toDouble();
        *p99 = figures.at(2).toDouble();
      }
    }
    if (ok) loop.quit();
  };
  QObject::connect(page, &QWebEnginePage::titleChanged, &loop, check);
  check(page->title());
  if (!ok) {
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return ok;
}

// One round on one page: its median and p99 in ms.
void runRound(QWebEnginePage* page, int round, int calls, double* median, double* p99) {
  page->runJavaScript(QStringLiteral("measure(%1, %2);").arg(round).arg(calls));
  if (!waitForTitle(page, QString(), median, p99, round)) {
    std::fprintf(stderr, "round %d gave no result on %s\n", round, qPrintable(page->url().toString()));
    std::exit(1);
  }
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// The native share of a call: the dispatcher alone, from "MethodCall" to "CallReturn".
double dispatcherMedian(const native::Peers& peers) {
  ui::WebView window(peers);
  channel::Channel& bridge = *window.webview()->channel();
  const channel::ProcessMessage call{QStringLiteral("MethodCall"),
                                     {QStringLiteral("winhelper.getWindowOpacity"), QStringLiteral("[]"), 1}};
  std::vector<double> times;
  QElapsedTimer timer;
  for (int i = 0; i < kWarmUpCalls + kCallsPerRound; ++i) {
    timer.start();
    const auto answer = channel::MethodDispatcher::dispatch(call, bridge);
    const qint64 elapsed = timer.nsecsElapsed();
    if (!answer) {
      std::fprintf(stderr, "the call was not answered\n");
      std::exit(1);
    }
    if (i >= kWarmUpCalls) times.push_back(elapsed / 1e6);
  }
  return spread(times).median;
}

}  // namespace

int main(int argc, char** argv) {
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Outlives the application, so the engine has let go of its files when it goes.
  QTemporaryDir storage;
  // The services the bridge objects use keep their files in a private home.
  qputenv("HOME", QFile::encodeName(storage.filePath(QStringLiteral("home"))));
  QDir().mkpath(storage.filePath(QStringLiteral("home")));
  QApplication app(argc, argv);
  Managers managers;
  ManagerWiring wiring(managers, nullptr, nullptr);
  wiring.create({ManagerId::windowManager});
  native::Peers peers = wiring.nativePeers();
  peers.windowOpener = managers.windowManager;
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  profile->setPersistentStoragePath(storage.filePath(QStringLiteral("storage")));
  profile->setCachePath(storage.filePath(QStringLiteral("cache")));
  BenchPageHandler handler;
  profile->installUrlSchemeHandler("vireola", &handler);

  // The floor: a page calling a native echo through a bare web channel.
  QWebEngineView echo_view;
  Echo echo;
  QWebChannel web_channel;
  web_channel.registerObject(QStringLiteral("echo"), &echo);
  echo_view.page()->setWebChannel(&web_channel);
  const QString echo_page = QStringLiteral(
                                "<html><head><title>loading</title>"
                                "<script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>\n") +
                            QString::fromLatin1(kMeasure) +
                            QStringLiteral(
                                "var once = null;\n"
                                "new QWebChannel(qt.webChannelTransport, function(ch) {\n"
                                "  once = function(cb) { ch.objects.echo.echo(1, cb); };\n"
                                "  document.title = 'ready';\n"
                                "});\n</script></head><body></body></html>\n");
  echo_view.resize(200, 100);
  echo_view.show();
  echo_view.setHtml(echo_page, QUrl(QStringLiteral("qrc:/")));

  ui::WebView window(peers);
  window.resize(200, 100);
  window.load(QUrl(QStringLiteral("vireola://vireola/bench.html")));
  QWebEnginePage* bridge_page = window.webview()->browser()->page();

  if (!waitForTitle(echo_view.page(), QStringLiteral("ready")) || !waitForTitle(bridge_page, QStringLiteral("ready"))) {
    std::fprintf(stderr, "the pages did not load\n");
    return 1;
  }

  double median = 0;
  double p99 = 0;
  runRound(echo_view.page(), 0, kWarmUpCalls, &median, &p99);
  runRound(bridge_page, 0, kWarmUpCalls, &median, &p99);

  std::vector<double> echo_medians, bridge_medians, echo_p99s, bridge_p99s, ratios;
  for (int round = 1; round <= kRounds; ++round) {
    // Alternate which side goes first, so neither always follows the other.
    double echo_median = 0, echo_p99 = 0, bridge_median = 0, bridge_p99 = 0;
    if (round % 2) {
      runRound(echo_view.page(), round, kCallsPerRound, &echo_median, &echo_p99);
      runRound(bridge_page, round, kCallsPerRound, &bridge_median, &bridge_p99);
    } else {
      runRound(bridge_page, round, kCallsPerRound, &bridge_median, &bridge_p99);
      runRound(echo_view.page(), round, kCallsPerRound, &echo_median, &echo_p99);
    }
    echo_medians.push_back(echo_median);
    echo_p99s.push_back(echo_p99);
    bridge_medians.push_back(bridge_median);
    bridge_p99s.push_back(bridge_p99);
    ratios.push_back(bridge_median / echo_median);
  }

  const Spread bridge = spread(bridge_medians);
  const Spread floor = spread(echo_medians);
  const Spread ratio = spread(ratios);
  std::printf("%d alternating rounds of %d sequential calls each; min/median/max over the rounds\n", kRounds,
              kCallsPerRound);
  std::printf("bridge round trip p50:        %.3f / %.3f / %.3f ms (p99 median %.3f ms)\n", bridge.min,
              bridge.median, bridge.max, spread(bridge_p99s).median);
  std::printf("bare web-channel echo p50:    %.3f / %.3f / %.3f ms (p99 median %.3f ms)\n", floor.min, floor.median,
              floor.max, spread(echo_p99s).median);
  std::printf("dispatcher alone p50:         %.4f ms\n", dispatcherMedian(peers));
  std::printf("per-round p50 ratio bridge/echo (a cost, below 1 is better): %.2f / %.2f / %.2f\n", ratio.min,
              ratio.median, ratio.max);
  std::printf("bridge p50 %.3f ms (goal <= 0.200), ratio %.2f\n", bridge.median, ratio.median);
  wiring.destroy();
  return 0;
}

#include "bridge_round_trip.moc"
