/*
 * Builds the objects a single page addresses, each parented to this channel so that it is deleted
 * with it. Every object except the error handler, IPC, proxy handler, subprocess and update gets
 * the shared peers.
 */
#include "channel/channel.h"

namespace channel {

Channel::Channel(native::WindowHost* window, const native::Peers& peers) : QObject(nullptr) {
  setObjectName(QStringLiteral("channel"));
  // Each object connects itself to its services as it is made, in this order.
  app = new native::App(this, peers);
  audio_player = new native::AudioPlayer(this, peers);
  browser = new native::Browser(this, peers);
  download = new native::Download(this, peers);
  error_handler = new native::ErrorHandler(this);
  ipc = new native::IPC(this);
  music_library = new native::MusicLibrary(this, peers);
  os = new native::OS(this, peers);
  player = new native::Player(this, peers);
  proxy_handler = new native::ProxyHandler(this);
  storage = new native::Storage(this, peers);
  subprocess = new native::Subprocess(this);
  tray_icon = new native::TrayIcon(this, peers);
  update = new native::Update(this);
  // Only winhelper gets the web window itself.
  winhelper = new native::WinHelper(this, window, peers);
}

}  // namespace channel
