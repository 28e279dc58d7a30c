#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWebEngineProfile>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/application.h"
#include "app/argument_list.h"
#include "app/unix_signal_watcher.h"
#include "base/file_util.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/common/xutils.h"
#include "ui/window_manager.h"

// The web engine's own process entry, exported by its core library.
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

namespace {

// The engine starts this same executable for its sub-processes ("--type=renderer", ...).
bool isEngineSubProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--type=", 7) == 0) {
      return true;
    }
  }
  return false;
}

// The engine reads its switches from Qt's argument list and from the environment: the
// switches meant for it alone (those of its own list that Qt's list does not carry, such
// as "--disable-gpu") and the program's fixed switches go through the environment.
void prepareWebEngine(const ArgumentList& cef_arguments, const ArgumentList& qt_arguments) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length > 0) {
    qputenv("QTWEBENGINEPROCESS_PATH", QByteArray(self, int(length)));
  }

  QByteArrayList flags;
  const QByteArray inherited = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
  if (!inherited.isEmpty()) {
    flags.append(inherited);
  }
  for (int i = 1; i < cef_arguments.strings().size(); ++i) {
    const QByteArray& argument = cef_arguments.strings().at(i);
    if (!qt_arguments.strings().contains(argument)) {
      flags.append(argument);
    }
  }
  flags.append(qtcef::ClientAppBrowser::commandLineSwitches());
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));

  // The engine's sandbox cannot start as root; everyone else keeps it.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

// The default profile keeps its cache, storage and cookies under "Cef" in the cache
// root; the old engine log goes at every start.
void initBrowserProfile() {
  const QDir cef_dir = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("Cef"));
  QFile::remove(cef_dir.absoluteFilePath(QStringLiteral("console.log")));
  qtcef::ClientAppBrowser::initProfile(QWebEngineProfile::defaultProfile(), cef_dir.absolutePath());
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORMTHEME") != "gtk2") {
    qputenv("QT_QPA_PLATFORMTHEME", "gtk2");
  }
  if (isEngineSubProcess(argc, argv)) {
    // The engine finds its resources through the application object.
    QCoreApplication engine_process(argc, argv);
    return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
  }

  ArgumentList cef_arguments;
  buildCefArguments(cef_arguments, argc, argv);

  ArgumentList qt_arguments;
  buildQtArguments(qt_arguments, argc, argv);

  prepareWebEngine(cef_arguments, qt_arguments);
  qtcef::installXErrorHandlers();
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  int exit_code = 0;
  {
    g_app = new Application(qt_arguments.argc(), qt_arguments.argv());
    initBrowserProfile();
    qtcef::ClientAppBrowser::onContextInitialized(QWebEngineProfile::defaultProfile());
    // SIGTERM and SIGINT end the loop like a last window closing, so that the managers
    // are deleted in order.
    UnixSignalWatcher signal_watcher;
    QObject::connect(&signal_watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);
    g_app->initManagers();
    g_app->windowManager->initMainWindow();
    exit_code = g_app->exec();
    delete g_app;
    g_app = nullptr;
  }
  return exit_code;
}
