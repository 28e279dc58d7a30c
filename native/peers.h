#pragma once

namespace service {
class CommandLine;
class CookieJar;
class DBusManager;
class DownloadManager;
class FeedbackManager;
class LogManager;
class ProcessManager;
class ResourcesManager;
class SettingsManager;
class UrlManager;
class Keybinder;
class LocalMusicManager;
class LocalMusicSlave;
class LrcManager;
class MediaMetadata;
class MediaPlayer;
class PopupMenuManager;
class SignalManager;
class SkinManager;
class StorageManager;
class SystemTrayIcon;
}  // namespace service

namespace native {

class DesktopLyricsControl;
class MiniPlayerControl;
class WindowOpener;

// The services the bridge objects of a web window use, one field per peer. The wiring
// place fills one and hands it to the window manager, which hands it down through each
// web window to its channel and the bridge objects; none of them looks a service up
// anywhere else. Not owned: the services outlive every window.
struct Peers {
  service::SignalManager* signalManager = nullptr;
  service::MediaPlayer* mediaPlayer = nullptr;
  service::LocalMusicManager* localMusicManager = nullptr;
  service::LocalMusicSlave* localMusicSlave = nullptr;
  service::MediaMetadata* mediaMetadata = nullptr;
  service::StorageManager* storageManager = nullptr;
  service::DownloadManager* downloadManager = nullptr;
  service::CommandLine* commandLine = nullptr;
  service::SettingsManager* settingsManager = nullptr;
  service::UrlManager* urlManager = nullptr;
  service::LogManager* logManager = nullptr;
  service::ProcessManager* processManager = nullptr;
  service::DBusManager* dbusManager = nullptr;
  service::FeedbackManager* feedbackManager = nullptr;
  service::ResourcesManager* resourcesManager = nullptr;
  service::CookieJar* cookieJar = nullptr;
  service::Keybinder* keybinder = nullptr;
  service::PopupMenuManager* popupMenuManager = nullptr;
  service::SystemTrayIcon* systemTrayIcon = nullptr;
  service::LrcManager* lrcManager = nullptr;
  service::SkinManager* skinManager = nullptr;
  // Opens further web windows and reports the answers of the dialogs it shows.
  WindowOpener* windowOpener = nullptr;
  // The two native windows the page drives.
  DesktopLyricsControl* desktopLyrics = nullptr;
  MiniPlayerControl* miniPlayer = nullptr;
};

}  // namespace native
