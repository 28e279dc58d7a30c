#include "native/app.h"

#include "base/required_peer.h"
#include "native/window_opener.h"
#include "service/signal_manager.h"

namespace native {

App::App(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("app"));
  connectSignals();
}

// The dialogs' answers reach every open page, whichever page asked.
void App::connectSignals() {
  if (base::HasPeer(peers_.signalManager, "App", "signal manager")) {
    connect(peers_.signalManager, &service::SignalManager::onPlayLocalMusic, this, &App::onplaylocalmusic);
  }
  if (WindowOpener* windows = peers_.windowOpener; base::HasPeer(windows, "App", "window opener")) {
    connect(windows, &WindowOpener::onChooseColor, this, &App::onchooseColorResult);
    connect(windows, &WindowOpener::onSaveFile, this, &App::onSaveFileDialog);
    connect(windows, &WindowOpener::onSelectFiles, this, &App::onSelectFileLimitCount);
    connect(windows, &WindowOpener::onSelectFolder, this, &App::onselectsystemfile);
  }
}

}  // namespace native
