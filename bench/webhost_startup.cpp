// Start-up to the entry page: the time from starting a process until the entry page
// has loaded, for the program's own start-up path against a bare QWebEngineView that
// loads the same page from the same scheme server, as a ratio (medians of several
// alternating runs). Run under an X server.
//
//   bench_webhost_startup [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "bench/web_child.h"
#include "app/browser_start.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

const char kEntryPage[] = "vireola://vireola/pub/checkdata.html";

void reportLoaded(bool ok) {
  std::printf("%s\n", ok ? "loaded" : "failed");
  std::fflush(stdout);
  QCoreApplication::exit(ok ? 0 : 1);
}

// The program's own start-up, as main does it, up to the entry page's load.
int runProgram(int argc, char** argv) {
  BrowserStart start(argc, argv);
  start.createApplication();
  g_app->initManagers();
  g_app->windowManager->initMainWindow();
  QWebEnginePage* page = g_app->windowManager->windows().first()->webview()->browser()->page();
  QObject::connect(page, &QWebEnginePage::loadFinished, reportLoaded);
  const int result = g_app->exec();
  delete g_app;
  return result;
}

// The floor: a bare view on the same page, served by the same scheme server.
int runBare(int argc, char** argv) {
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(&app));
  QWebEngineView view;
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, reportLoaded);
  view.load(QUrl(QString::fromLatin1(kEntryPage)));
  view.resize(800, 600);
  view.show();
  return app.exec();
}

// Milliseconds from starting a child in `mode` until it reports the page loaded; -1 on
// failure.
double timeChild(const QString& mode, const QString& home) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bench-child=") + mode});
  double elapsed = -1;
  while (child.waitForReadyRead(120000)) {
    if (child.readAll().contains("loaded")) {
      elapsed = timer.nsecsElapsed() / 1e6;
      break;
    }
  }
  child.kill();
  child.waitForFinished(30000);
  return elapsed;
}

double median(QVector<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  int child_result = 0;
  if (bench::runWebChild(argc, argv, runProgram, runBare, &child_result)) {
    return child_result;
  }

  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  QTemporaryDir home;
  QVector<double> program_times;
  QVector<double> bare_times;
  // One warm-up of each, so that both find the system's caches alike.
  timeChild(QStringLiteral("bare"), home.path());
  timeChild(QStringLiteral("program"), home.path());
  for (int i = 0; i < runs; ++i) {
    bare_times.append(timeChild(QStringLiteral("bare"), home.path()));
    program_times.append(timeChild(QStringLiteral("program"), home.path()));
  }
  if (bare_times.contains(-1) || program_times.contains(-1)) {
    std::printf("a child did not load the entry page\n");
    return 1;
  }
  const double program = median(program_times);
  const double bare = median(bare_times);
  std::printf("start-up to entry page loaded, median of %d runs\n", runs);
  std::printf("  program:          %8.1f ms\n", program);
  std::printf("  bare web view:    %8.1f ms\n", bare);
  std::printf("start-up time, program over bare web view (below 1 is better): ratio %.2f\n", program / bare);
  return 0;
}
