#include <QByteArray>

#include "app/application.h"
#include "app/argument_list.h"
#include "app/unix_signal_watcher.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORMTHEME") != "gtk2") {
    qputenv("QT_QPA_PLATFORMTHEME", "gtk2");
  }

  ArgumentList cef_arguments;
  buildCefArguments(cef_arguments, argc, argv);

  ArgumentList qt_arguments;
  buildQtArguments(qt_arguments, argc, argv);

  int exit_code = 0;
  {
    g_app = new Application(qt_arguments.argc(), qt_arguments.argv());
    // SIGTERM and SIGINT end the loop like a last window closing, so that the managers
    // are deleted in order.
    UnixSignalWatcher signal_watcher;
    QObject::connect(&signal_watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);
    g_app->initManagers();
    exit_code = g_app->exec();
    delete g_app;
    g_app = nullptr;
  }
  return exit_code;
}
