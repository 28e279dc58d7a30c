#include "channel/channel.h"

#include "app/application.h"

namespace channel {

Channel::Channel(QWidget* window) : QObject(nullptr) {
  setObjectName(QStringLiteral("channel"));
  // Each object connects itself to its services as it is made, in this order.
  app = new native::App(this);
  audio_player = new native::AudioPlayer(this);
  browser = new native::Browser(this);
  download = new native::Download(this);
  error_handler = new native::ErrorHandler(this);
  ipc = new native::IPC(this);
  music_library = new native::MusicLibrary(this);
  os = new native::OS(this);
  // Until the wiring place hands the peers in itself, they come from the application.
  player = new native::Player(this, g_app ? g_app->nativePeers() : native::Peers());
  proxy_handler = new native::ProxyHandler(this);
  storage = new native::Storage(this);
  subprocess = new native::Subprocess(this);
  tray_icon = new native::TrayIcon(this);
  update = new native::Update(this);
  winhelper = new native::WinHelper(this, window);
}

}  // namespace channel
