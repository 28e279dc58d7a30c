// Round trip of a page call through the bridge (page -> "MethodCall" -> dispatcher ->
// "CallReturn" -> page callback) for a trivial method, in a real web window, against a
// bare web-channel echo page in the same run. Prints p50 and p99 of each over 10,000
// sequential calls and the ratio of the bridge to the echo.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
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

constexpr int kCalls = 10000;
constexpr int kWarmUp = 500;

// Times `count` sequential calls of once(callback) and puts p50 and p99 (ms) in the title.
const char kMeasure[] =
    "function measure(count, once, done) {\n"
    "  var times = [], i = 0;\n"
    "  function next() { var t0 = performance.now();\n"
    "    once(function() { times.push(performance.now() - t0); if (++i < count) next(); else done(times); }); }\n"
    "  next();\n"
    "}\n"
    "function run(once) {\n"
    "  measure(%2, once, function() { measure(%1, once, function(times) {\n"
    "    times.sort(function(a, b) { return a - b; });\n"
    "    document.title = JSON.stringify([times[Math.floor(times.length * 0.5)], times[Math.floor(times.length * 0.99)]]);\n"
    "  }); });\n"
    "}\n";

QString measureScript() {
  return QString::fromLatin1(kMeasure).arg(kCalls).arg(kWarmUp);
}

// Serves the bridge page under the program's scheme, where the page side of the bridge
// is installed.
class BenchPageHandler : public QWebEngineUrlSchemeHandler {
 public:
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QByteArray page = "<html><head><title>running</title><script>\n" + measureScript().toUtf8() +
                            "window.addEventListener('load', function() {\n"
                            "  run(function(cb) { channel.call('winhelper.getWindowOpacity', cb, []); });\n"
                            "});\n</script></head><body></body></html>\n";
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

bool readFigures(const QString& title, double* p50, double* p99) {
  const QJsonArray figures = QJsonDocument::fromJson(title.toUtf8()).array();
  if (figures.size() != 2) {
    return false;
  }
  *p50 = figures.at(0).toDouble();
  *p99 = figures.at(1).toDouble();
  return true;
}

// The native share of a call: the dispatcher alone, from "MethodCall" to "CallReturn".
void measureDispatcher(const native::Peers& peers) {
  ui::WebView window(peers);
  channel::Channel bridge(&window, peers);
  const qtcef::ProcessMessage call{QStringLiteral("MethodCall"),
                                   {QStringLiteral("winhelper.getWindowOpacity"), QStringLiteral("[]"), 1}};
  std::vector<qint64> times;
  times.reserve(kCalls);
  QElapsedTimer timer;
  for (int i = 0; i < kWarmUp + kCalls; ++i) {
    timer.start();
    const auto answer = channel::MethodDispatcher::dispatch(call, bridge);
    const qint64 elapsed = timer.nsecsElapsed();
    if (!answer) {
      std::fprintf(stderr, "the call was not answered\n");
      std::exit(1);
    }
    if (i >= kWarmUp) times.push_back(elapsed);
  }
  std::sort(times.begin(), times.end());
  std::printf("dispatcher alone:               p50 %.3f ms, p99 %.3f ms\n", times[times.size() / 2] / 1e6,
              times[times.size() * 99 / 100] / 1e6);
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

  double echo_p50 = 0, echo_p99 = 0, bridge_p50 = 0, bridge_p99 = 0;

  // The floor: a page calling a native echo through a bare web channel.
  QWebEngineView echo_view;
  Echo echo;
  QWebChannel web_channel;
  web_channel.registerObject(QStringLiteral("echo"), &echo);
  echo_view.page()->setWebChannel(&web_channel);
  const QString echo_page = QStringLiteral(
                                "<html><head><title>running</title>"
                                "<script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>\n") +
                            measureScript() +
                            QStringLiteral(
                                "new QWebChannel(qt.webChannelTransport, function(ch) {\n"
                                "  run(function(cb) { ch.objects.echo.echo(1, cb); });\n"
                                "});\n</script></head><body></body></html>\n");

  ui::WebView window(peers);
  QObject::connect(echo_view.page(), &QWebEnginePage::titleChanged, [&](const QString& title) {
    if (readFigures(title, &echo_p50, &echo_p99)) {
      window.resize(200, 100);
      window.load(QUrl(QStringLiteral("vireola://vireola/bench.html")));
      QObject::connect(window.webview()->browser()->page(), &QWebEnginePage::titleChanged, [&](const QString& t) {
        if (readFigures(t, &bridge_p50, &bridge_p99)) {
          std::printf("bridge round trip over %d calls: p50 %.3f ms, p99 %.3f ms\n", kCalls, bridge_p50, bridge_p99);
          std::printf("bare web-channel echo:          p50 %.3f ms, p99 %.3f ms\n", echo_p50, echo_p99);
          std::printf("ratio bridge/echo: p50 %.2f, p99 %.2f\n", bridge_p50 / echo_p50, bridge_p99 / echo_p99);
          measureDispatcher(peers);
          QApplication::quit();
        }
      });
    }
  });
  echo_view.setHtml(echo_page, QUrl(QStringLiteral("qrc:/")));
  echo_view.resize(200, 100);

  QTimer::singleShot(10 * 60 * 1000, &app, [] {
    std::fprintf(stderr, "no result within ten minutes\n");
    std::exit(1);
  });
  const int result = app.exec();
  wiring.destroy();
  return result;
}

#include "bridge_round_trip.moc"
