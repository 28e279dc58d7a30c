#include "app/application.h"
#include "app/browser_start.h"
#include "app/unix_signal_watcher.h"
#include "qtcef/browser/client_app_browser.h"
#include "service/command_line.h"
#include "service/process_manager.h"
#include "service/dbus_manager.h"
#include "ui/window_manager.h"

int main(int argc, char** argv) {
  if (qtcef::ClientAppBrowser::isSubProcess(argc, argv)) {
    return qtcef::ClientAppBrowser::runSubProcess(argc, argv);
  }
  BrowserStart start(argc, argv);
  {
    start.createApplication();
    // SIGTERM and SIGINT end the loop like a last window closing, so that the managers
    // are deleted in order.
    UnixSignalWatcher signal_watcher;
    QObject::connect(&signal_watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);

    if (service::raiseRunningInstance()) {
      // Another instance runs: hand it the media file, if any, and leave once the
      // messages are out.
      const QString media_file = getLocalMediaFile(g_app);
      if (!media_file.isEmpty()) {
        service::openUriInRunningInstance(media_file);
      }
      g_app->quitCefMessageLoop();
    } else {
      g_app->initManagers();
      g_app->windowManager->initMainWindow();
    }
    g_app->exec();
    delete g_app;
    g_app = nullptr;
  }
  service::ProcessManager::startPendingRestart();
  return 0;
}
