#include "app/application.h"

#include <QDebug>
#include <QIcon>
#include <QLibraryInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <type_traits>

#include "service/album_cover_cache.h"
#include "service/command_line.h"
#include "service/download_manager.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/log_manager.h"
#include "service/lrc_manager.h"
#include "service/media_metadata.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"
#include "service/process_manager.h"
#include "service/proxy_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "service/url_manager.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/mini_player.h"
#include "ui/views/native_window_peers.h"
#include "ui/window_manager.h"

Application* g_app = nullptr;

namespace {

// How long a worker thread may take to finish the work in hand at shut-down.
constexpr int kWorkerStopTimeoutMs = 10000;

// Deletes a manager and clears its member. A manager living on a worker thread is
// deleted only once that thread has finished (quit, then a bounded wait), so that its
// destructor never races a slot of its own; one whose thread does not finish in time
// is left undeleted rather than deleted under a running slot.
template <typename T>
void deleteManager(T*& manager) {
  if (!manager) {
    return;
  }
  if constexpr (std::is_base_of_v<QObject, T>) {
    service::ThreadManager::deleteObject(manager, kWorkerStopTimeoutMs);
  } else {
    delete manager;
  }
  manager = nullptr;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  auto* qt_translator = new QTranslator(this);
  if (qt_translator->load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_zh_CN.qm"))) {
    installTranslator(qt_translator);
  }
  auto* translator = new QTranslator(this);
  const QString own_translation = QStringLiteral(":/i18n/tune-garden_zh_CN.qm");
  if (translator->load(own_translation)) {
    installTranslator(translator);
  } else {
    qCritical() << "[main] Failed to load zh cn qm file: " << own_translation;
  }

  setApplicationName(QStringLiteral("tarnvik-tune-garden"));
  setApplicationVersion(QStringLiteral("1.0.0"));
  setApplicationDisplayName(QObject::tr("Tune Garden"));
  setWindowIcon(QIcon(QStringLiteral(":/misc/tarnvik-tune-garden.png")));
  setQuitOnLastWindowClosed(false);
}

Application::~Application() {
  deleteManagers();
  if (g_app == this) {
    g_app = nullptr;
  }
}

// The creation order: later managers use earlier ones through g_app (every manager on a
// worker thread reads threadManager, the storage manager the album-cover cache, ...).
// Full order: signalManager, logManager, threadManager, settingsManager,
// resourcesManager, commandLine, feedbackManager, keybinder, localMusicManager,
// localMusicSlave, albumCoverCache, downloadManager, skinManager, mediaPlayerCache,
// mediaMetadata, mediaPlayer, dbusManager, cookieJar, urlManager, systemTrayIcon,
// popupMenuManager, processManager, storageManager, lrcManager, proxyManager,
// desktopLyrics, miniPlayer, windowManager.
void Application::initManagers() {
  signalManager = new service::SignalManager();
  logManager = new service::LogManager();
  threadManager = new service::ThreadManager();
  settingsManager = new service::SettingsManager();
  commandLine = new service::CommandLine();
  localMusicManager = new service::LocalMusicManager();
  localMusicSlave = new service::LocalMusicSlave();
  albumCoverCache = new service::AlbumCoverCache();
  downloadManager = new service::DownloadManager();
  skinManager = new service::SkinManager(settingsManager);
  mediaPlayerCache = new service::MediaPlayerCache();
  mediaMetadata = new service::MediaMetadata();
  mediaPlayer = new service::MediaPlayer();
  urlManager = new service::UrlManager();
  processManager = new service::ProcessManager();
  storageManager = new service::StorageManager();
  lrcManager = new service::LrcManager();
  proxyManager = new service::ProxyManager();
  // The desktop lyrics before the mini player: its renderer looks the lyric line up on
  // each position report before the mini player reads it.
  ui::NativeWindowPeers window_peers;
  window_peers.lrcManager = lrcManager;
  window_peers.mediaPlayer = mediaPlayer;
  window_peers.settingsManager = settingsManager;
  window_peers.signalManager = signalManager;
  window_peers.skinManager = skinManager;
  window_peers.storageManager = storageManager;
  desktopLyrics = new ui::DesktopLyrics(window_peers);
  miniPlayer = new ui::MiniPlayer(window_peers);
  windowManager = new ui::WindowManager(nullptr);
  windowManager->setNativeWindows(desktopLyrics, miniPlayer);
}

// The deletion order: the window and lyric managers before the media player they show,
// the services before the threads they run on, the log manager last of all.
// Full order: cookieJar, commandLine, dbusManager, feedbackManager, keybinder,
// localMusicManager, localMusicSlave, lrcManager, desktopLyrics, miniPlayer,
// windowManager, mediaPlayer, popupMenuManager, proxyManager, processManager,
// resourcesManager, signalManager, skinManager, systemTrayIcon, urlManager,
// mediaMetadata, storageManager, settingsManager, albumCoverCache, downloadManager,
// mediaPlayerCache, threadManager, logManager.
void Application::deleteManagers() {
  deleteManager(commandLine);
  deleteManager(localMusicManager);
  deleteManager(localMusicSlave);
  deleteManager(lrcManager);
  deleteManager(desktopLyrics);
  deleteManager(miniPlayer);
  deleteManager(windowManager);
  deleteManager(mediaPlayer);
  deleteManager(proxyManager);
  deleteManager(processManager);
  deleteManager(signalManager);
  deleteManager(skinManager);
  deleteManager(urlManager);
  deleteManager(mediaMetadata);
  deleteManager(storageManager);
  deleteManager(settingsManager);
  deleteManager(albumCoverCache);
  deleteManager(downloadManager);
  deleteManager(mediaPlayerCache);
  deleteManager(threadManager);
  deleteManager(logManager);
}

native::Peers Application::nativePeers() const {
  native::Peers peers;
  peers.lrcManager = lrcManager;
  peers.mediaPlayer = mediaPlayer;
  peers.signalManager = signalManager;
  peers.skinManager = skinManager;
  peers.storageManager = storageManager;
  peers.desktopLyrics = desktopLyrics;
  peers.miniPlayer = miniPlayer;
  return peers;
}

void Application::quitCefMessageLoop() {
  QTimer::singleShot(1000, this, &Application::handleQuitCefMessageLoopg);
}

void Application::handleQuitCefMessageLoopg() {
  quit();
}
