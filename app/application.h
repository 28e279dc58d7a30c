#pragma once

#include <QApplication>

#include "native/peers.h"

namespace service {
class AlbumCoverCache;
class CookieJar;
class CommandLine;
class DBusManager;
class DownloadManager;
class FeedbackManager;
class Keybinder;
class LocalMusicManager;
class LocalMusicSlave;
class LogManager;
class LrcManager;
class MediaMetadata;
class MediaPlayer;
class MediaPlayerCache;
class PopupMenuManager;
class ProcessManager;
class ProxyManager;
class ResourcesManager;
class SettingsManager;
class SignalManager;
class SkinManager;
class StorageManager;
class SystemTrayIcon;
class ThreadManager;
class UrlManager;
}  // namespace service

namespace ui {
class WindowManager;
class DesktopLyrics;
class MiniPlayer;
}  // namespace ui

// The program's QApplication: owns every manager, creates them in one fixed order and
// deletes them in another (see application.cpp). Other code reaches a manager through
// g_app and the manager's member.
class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // Creates the managers; called once, in the first instance only.
  void initManagers();
  // Deletes the managers in their fixed order; the destructor calls it.
  void deleteManagers();
  // The services and windows handed to the bridge objects of each web window.
  native::Peers nativePeers() const;

  service::AlbumCoverCache* albumCoverCache = nullptr;
  service::CookieJar* cookieJar = nullptr;
  service::CommandLine* commandLine = nullptr;
  service::DBusManager* dbusManager = nullptr;
  service::DownloadManager* downloadManager = nullptr;
  service::FeedbackManager* feedbackManager = nullptr;
  service::Keybinder* keybinder = nullptr;
  service::LocalMusicManager* localMusicManager = nullptr;
  service::LocalMusicSlave* localMusicSlave = nullptr;
  service::LogManager* logManager = nullptr;
  service::LrcManager* lrcManager = nullptr;
  service::MediaMetadata* mediaMetadata = nullptr;
  service::MediaPlayer* mediaPlayer = nullptr;
  service::MediaPlayerCache* mediaPlayerCache = nullptr;
  service::PopupMenuManager* popupMenuManager = nullptr;
  service::ProcessManager* processManager = nullptr;
  service::ProxyManager* proxyManager = nullptr;
  service::ResourcesManager* resourcesManager = nullptr;
  service::SettingsManager* settingsManager = nullptr;
  service::SignalManager* signalManager = nullptr;
  service::SkinManager* skinManager = nullptr;
  service::StorageManager* storageManager = nullptr;
  service::SystemTrayIcon* systemTrayIcon = nullptr;
  service::ThreadManager* threadManager = nullptr;
  service::UrlManager* urlManager = nullptr;
  ui::WindowManager* windowManager = nullptr;
  ui::DesktopLyrics* desktopLyrics = nullptr;
  ui::MiniPlayer* miniPlayer = nullptr;

 public slots:
  // Ends the main loop 1000 ms from now.
  void quitCefMessageLoop();

 private slots:
  void handleQuitCefMessageLoopg();

};

extern Application* g_app;
