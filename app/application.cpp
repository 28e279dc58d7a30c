#include "app/application.h"

#include <QDebug>
#include <QIcon>
#include <QLibraryInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <type_traits>

#include <QWebEngineProfile>

#include "service/album_cover_cache.h"
#include "service/command_line.h"
#include "service/cookie_jar.h"
#include "service/dbus_manager.h"
#include "service/download_manager.h"
#include "service/feedback_manager.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/log_manager.h"
#include "service/lrc_manager.h"
#include "service/media_metadata.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"
#include "service/process_manager.h"
#include "service/proxy_manager.h"
#include "service/resources_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "service/url_manager.h"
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
  resourcesManager = new service::ResourcesManager(settingsManager);
  resourcesManager->moveToThread(threadManager->backgroundThread);
  commandLine = new service::CommandLine();
  localMusicManager = new service::LocalMusicManager();
  localMusicSlave = new service::LocalMusicSlave();
  albumCoverCache = new service::AlbumCoverCache();
  downloadManager = new service::DownloadManager();
  mediaPlayerCache = new service::MediaPlayerCache();
  mediaMetadata = new service::MediaMetadata();
  mediaPlayer = new service::MediaPlayer();
  dbusManager = new service::DBusManager(mediaPlayer, signalManager);
  cookieJar = new service::CookieJar(QWebEngineProfile::defaultProfile()->cookieStore());
  urlManager = new service::UrlManager();
  // The feedback manager reads the URL table, so it follows it.
  feedbackManager = new service::FeedbackManager(logManager, urlManager);
  feedbackManager->moveToThread(threadManager->backgroundThread);
  processManager = new service::ProcessManager();
  processManager->setDBusManager(dbusManager);
  storageManager = new service::StorageManager();
  lrcManager = new service::LrcManager();
  proxyManager = new service::ProxyManager();
  windowManager = new ui::WindowManager(nullptr);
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
  deleteManager(cookieJar);
  deleteManager(commandLine);
  deleteManager(dbusManager);
  deleteManager(feedbackManager);
  deleteManager(localMusicManager);
  deleteManager(localMusicSlave);
  deleteManager(lrcManager);
  deleteManager(windowManager);
  deleteManager(mediaPlayer);
  deleteManager(proxyManager);
  deleteManager(processManager);
  deleteManager(resourcesManager);
  deleteManager(signalManager);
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

native::Peers Application::bridgePeers() const {
  native::Peers peers;
  peers.signalManager = signalManager;
  peers.settingsManager = settingsManager;
  peers.urlManager = urlManager;
  peers.logManager = logManager;
  peers.processManager = processManager;
  peers.dbusManager = dbusManager;
  peers.feedbackManager = feedbackManager;
  peers.resourcesManager = resourcesManager;
  peers.cookieJar = cookieJar;
  return peers;
}

void Application::quitCefMessageLoop() {
  QTimer::singleShot(1000, this, &Application::handleQuitCefMessageLoopg);
}

void Application::handleQuitCefMessageLoopg() {
  quit();
}
