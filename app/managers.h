/*
 * Forward-declares the service and ui classes and gathers one pointer to each in Managers, so that
 * code can pass the whole set around while including only this header. Managers owns nothing by
 * itself: it neither creates nor deletes its objects, and copying it copies only the pointers. A
 * holder must include a class's own header before calling through one of its pointers.
 */
#pragma once

namespace service {
// Declarations only: a pointer field needs no complete type, so this header stays free of the
// classes' own headers.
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

// The program's 28 managers, one pointer each, null until the wiring place
// (app/manager_wiring.h) creates it and again once it is deleted. The application
// holds one set; a test holds its own with just the managers it needs.
struct Managers {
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
  // The three ui pointers sit beside the services; every field is a plain public pointer, read
  // directly with no accessor that checks it for null.
  ui::WindowManager* windowManager = nullptr;
  ui::DesktopLyrics* desktopLyrics = nullptr;
  ui::MiniPlayer* miniPlayer = nullptr;
};
