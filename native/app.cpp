#include "native/app.h"

#include "app/application.h"
#include "service/signal_manager.h"
#include "ui/window_manager.h"

namespace native {

App::App(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("app"));
  connectSignals();
}

// The dialogs' answers reach every open page, whichever page asked.
void App::connectSignals() {
  if (!g_app) {
    return;
  }
  if (g_app->signalManager) {
    connect(g_app->signalManager, &service::SignalManager::onPlayLocalMusic, this, &App::onplaylocalmusic);
  }
  if (ui::WindowManager* windows = g_app->windowManager) {
    connect(windows, &ui::WindowManager::onChooseColor, this, &App::onchooseColorResult);
    connect(windows, &ui::WindowManager::onSaveFile, this, &App::onSaveFileDialog);
    connect(windows, &ui::WindowManager::onSelectFiles, this, &App::onSelectFileLimitCount);
    connect(windows, &ui::WindowManager::onSelectFolder, this, &App::onselectsystemfile);
  }
}

}  // namespace native
