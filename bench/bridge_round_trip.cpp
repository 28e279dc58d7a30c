// Round trip of a page call through the bridge (page -> "MethodCall" -> dispatcher ->
// "CallReturn" -> page callback) for a trivial method, against a bare web-channel echo
// from the same page in the same run. Prints p50 and p99 of each over 10,000 calls and
// the ratio of the bridge to the echo.
#include <QApplication>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "channel/method_table.h"

namespace {

constexpr int kCalls = 10000;
constexpr int kWarmUp = 500;

const char kPage[] =
    "<html><head><script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>\n"
    "var transport = null, nextId = 0, callbacks = {};\n"
    "tgBridgeFunctionNames.forEach(function(name) {\n"
    "  window[name] = function(json) { var id = ++nextId; transport.methodCall(name, json, id); return id; };\n"
    "});\n"
    "function callNative(name, args, cb) { callbacks[window[name](JSON.stringify(args))] = cb; }\n"
    "function onCallReturn(id, payload) { var cb = callbacks[id]; delete callbacks[id]; cb.apply(null, JSON.parse(payload)); }\n"
    "function measure(count, once, done) {\n"
    "  var times = [], i = 0;\n"
    "  function next() { var t0 = performance.now();\n"
    "    once(function() { times.push(performance.now() - t0); if (++i < count) next(); else done(times); }); }\n"
    "  next();\n"
    "}\n"
    "function bridgeCall(cb) { callNative('winhelper.getWindowOpacity', [], cb); }\n"
    "function echoCall(cb) { transport.echo(1, cb); }\n"
    "function stats(times) { times.sort(function(a, b) { return a - b; });\n"
    "  return [times[Math.floor(times.length * 0.5)], times[Math.floor(times.length * 0.99)]]; }\n"
    "function run(n, warm) {\n"
    "  measure(warm, echoCall, function() { measure(warm, bridgeCall, function() {\n"
    "    measure(n, echoCall, function(echo) { measure(n, bridgeCall, function(bridge) {\n"
    "      var e = stats(echo), b = stats(bridge);\n"
    "      transport.report(b[0], b[1], e[0], e[1]);\n"
    "    }); }); }); });\n"
    "}\n"
    "new QWebChannel(qt.webChannelTransport, function(ch) { transport = ch.objects.transport; transport.ready(); });\n"
    "</script></head><body></body></html>\n";

// The browser side for the measurement: dispatches the page's calls and answers them
// with the same script the page side runs for every answer.
class Transport : public QObject {
  Q_OBJECT

 public:
  explicit Transport(QWebEngineView* view) : view_(view), channel_(view) {}

 public slots:
  void methodCall(const QString& name, const QString& json, int id) {
    const auto answer = channel::MethodDispatcher::dispatch({QStringLiteral("MethodCall"), {name, json, id}}, channel_);
    if (answer) {
      view_->page()->runJavaScript(
          QStringLiteral("onCallReturn(%1, %2);").arg(answer->intArgument(0)).arg(answer->stringArgument(1)));
    }
  }
  int echo(int value) { return value; }
  void ready() {
    view_->page()->runJavaScript(QStringLiteral("run(%1, %2);").arg(kCalls).arg(kWarmUp));
  }
  void report(double bridge_p50, double bridge_p99, double echo_p50, double echo_p99) {
    std::printf("bridge round trip over %d calls: p50 %.3f ms, p99 %.3f ms\n", kCalls, bridge_p50, bridge_p99);
    std::printf("bare web-channel echo:          p50 %.3f ms, p99 %.3f ms\n", echo_p50, echo_p99);
    std::printf("ratio bridge/echo: p50 %.2f, p99 %.2f\n", bridge_p50 / echo_p50, bridge_p99 / echo_p99);
    QApplication::quit();
  }

 private:
  QWebEngineView* view_;
  channel::Channel channel_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  // A profile of its own that keeps nothing on disk.
  auto* profile = new QWebEngineProfile(&app);
  auto* page = new QWebEnginePage(profile, &view);
  view.setPage(page);
  Transport transport(&view);
  QWebChannel web_channel;
  web_channel.registerObject(QStringLiteral("transport"), &transport);
  page->setWebChannel(&web_channel);
  QWebEngineScript names;
  names.setSourceCode(channel::MethodTable::pageFunctionsScript());
  names.setInjectionPoint(QWebEngineScript::DocumentCreation);
  names.setWorldId(QWebEngineScript::MainWorld);
  page->scripts().insert(names);
  page->setHtml(QString::fromUtf8(kPage), QUrl(QStringLiteral("qrc:/")));
  view.resize(200, 100);
  view.show();
  QTimer::singleShot(10 * 60 * 1000, &app, [] {
    std::fprintf(stderr, "no result within ten minutes\n");
    std::exit(1);
  });
  return app.exec();
}

#include "bridge_round_trip.moc"
