#include "native/app.h"

#include "app/application.h"
#include "service/signal_manager.h"

namespace native {

App::App(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("app"));
  connectSignals();
}

void App::connectSignals() {
  if (g_app && g_app->signalManager) {
    connect(g_app->signalManager, &service::SignalManager::onPlayLocalMusic, this, &App::onplaylocalmusic);
  }
}

}  // namespace native
