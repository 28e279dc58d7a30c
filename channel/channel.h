#pragma once

#include <QObject>

#include "native/app.h"
#include "native/audio_player.h"
#include "native/browser.h"
#include "native/download.h"
#include "native/error_handler.h"
#include "native/ipc.h"
#include "native/music_library.h"
#include "native/os.h"
#include "native/peers.h"
#include "native/player.h"
#include "native/proxy_handler.h"
#include "native/storage.h"
#include "native/subprocess.h"
#include "native/tray_icon.h"
#include "native/update.h"
#include "native/win_helper.h"
#include "native/window_host.h"

namespace channel {

// The objects one web window's page addresses by name: each property is named after the
// prefix the page uses ("player.setLineMode"), which can differ from the object's own
// name. Every web window has its own channel and objects; the services behind them
// exist once. The objects are the channel's Qt children and go with it.
class Channel : public QObject {
  Q_OBJECT
  Q_PROPERTY(native::App* app MEMBER app)
  Q_PROPERTY(native::AudioPlayer* audio_player MEMBER audio_player)
  Q_PROPERTY(native::Browser* browser MEMBER browser)
  Q_PROPERTY(native::Download* download MEMBER download)
  Q_PROPERTY(native::ErrorHandler* error_handler MEMBER error_handler)
  Q_PROPERTY(native::IPC* ipc MEMBER ipc)
  Q_PROPERTY(native::MusicLibrary* music_library MEMBER music_library)
  Q_PROPERTY(native::OS* os MEMBER os)
  Q_PROPERTY(native::Player* player MEMBER player)
  Q_PROPERTY(native::ProxyHandler* proxy_handler MEMBER proxy_handler)
  Q_PROPERTY(native::Storage* storage MEMBER storage)
  Q_PROPERTY(native::Subprocess* subprocess MEMBER subprocess)
  Q_PROPERTY(native::TrayIcon* tray_icon MEMBER tray_icon)
  Q_PROPERTY(native::Update* update MEMBER update)
  Q_PROPERTY(native::WinHelper* winhelper MEMBER winhelper)

 public:
  // window: the web window whose page this channel serves (kept by the winhelper object);
  // peers: the services its objects use.
  Channel(native::WindowHost* window, const native::Peers& peers);

  native::App* app = nullptr;
  native::AudioPlayer* audio_player = nullptr;
  native::Browser* browser = nullptr;
  native::Download* download = nullptr;
  native::ErrorHandler* error_handler = nullptr;
  native::IPC* ipc = nullptr;
  native::MusicLibrary* music_library = nullptr;
  native::OS* os = nullptr;
  native::Player* player = nullptr;
  native::ProxyHandler* proxy_handler = nullptr;
  native::Storage* storage = nullptr;
  native::Subprocess* subprocess = nullptr;
  native::TrayIcon* tray_icon = nullptr;
  native::Update* update = nullptr;
  native::WinHelper* winhelper = nullptr;

 signals:
  void onbroadcast();
};

}  // namespace channel
