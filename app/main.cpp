#include <QByteArray>
#include <QDebug>

#include "app/application.h"
#include "app/argument_list.h"
#include "app/unix_signal_watcher.h"
#include "service/command_line.h"
#include "service/process_manager.h"
#include "service/running_instance.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORMTHEME") != "gtk2") {
    qputenv("QT_QPA_PLATFORMTHEME", "gtk2");
  }

  ArgumentList cef_arguments;
  buildCefArguments(cef_arguments, argc, argv);

  ArgumentList qt_arguments;
  buildQtArguments(qt_arguments, argc, argv);

  {
    g_app = new Application(qt_arguments.argc(), qt_arguments.argv());
    // SIGTERM and SIGINT end the loop like a last window closing, so that the managers
    // are deleted in order.
    UnixSignalWatcher signal_watcher;
    QObject::connect(&signal_watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);

    if (raiseRunningInstance()) {
      // Another instance runs: hand it the media file, if any, and leave once the
      // messages are out.
      const QString media_file = getLocalMediaFile(g_app);
      if (!media_file.isEmpty()) {
        openUriInRunningInstance(media_file);
      }
      g_app->quitCefMessageLoop();
    } else {
      g_app->initManagers();
    }
    g_app->exec();
    delete g_app;
    g_app = nullptr;
  }
  service::ProcessManager::startPendingRestart();
  return 0;
}
