#include "app/manager_wiring.h"

#include <QSet>
#include <QWebEngineProfile>
#include <QThread>

#include <memory>
#include <type_traits>
#include <vector>

#include "app/application.h"
#include "base/required_peer.h"
#include "qtcef/browser/scheme_handler.h"
#include "service/album_cover_cache.h"
#include "service/command_line.h"
#include "service/cookie_jar.h"
#include "service/dbus_manager.h"
#include "service/download_manager.h"
#include "service/feedback_manager.h"
#include "service/keybinder.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/log_manager.h"
#include "service/lrc_manager.h"
#include "service/media_metadata.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"
#include "service/popup_menu_manager.h"
#include "service/process_manager.h"
#include "service/proxy_manager.h"
#include "service/resources_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "service/system_tray_icon.h"
#include "service/thread_manager.h"
#include "service/url_manager.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/mini_player.h"
#include "ui/views/native_window_peers.h"
#include "ui/views/popup_menu_style.h"
#include "ui/views/skin_path_menu_skin.h"
#include "ui/window_manager.h"

namespace {

using Id = ManagerId;

// How long a worker thread may take to finish the work in hand at shut-down.
constexpr int kWorkerStopTimeoutMs = 10000;

// The thread a manager works on: the main thread or one of the thread manager's five.
enum class Thread { Main, Download, MediaCache, Background, Storage, Library };

QThread* workerThread(const service::ThreadManager* threads, Thread thread) {
  if (!threads) {
    return nullptr;
  }
  switch (thread) {
    case Thread::Download: return threads->downloadThread;
    case Thread::MediaCache: return threads->mediaCacheThread;
    case Thread::Background: return threads->backgroundThread;
    case Thread::Storage: return threads->storageThread;
    case Thread::Library: return threads->libraryThread;
    case Thread::Main: break;
  }
  return nullptr;
}

// The background thread, on which the storage and library managers' folder watchers run.
QThread* watcherThread(const Managers& m) {
  return workerThread(m.threadManager, Thread::Background);
}

// The services of native::Peers, as far as they exist.
native::Peers peersOf(const Managers& m) {
  native::Peers peers;
  peers.signalManager = m.signalManager;
  peers.mediaPlayer = m.mediaPlayer;
  peers.localMusicManager = m.localMusicManager;
  peers.localMusicSlave = m.localMusicSlave;
  peers.mediaMetadata = m.mediaMetadata;
  peers.storageManager = m.storageManager;
  peers.downloadManager = m.downloadManager;
  peers.commandLine = m.commandLine;
  peers.settingsManager = m.settingsManager;
  peers.urlManager = m.urlManager;
  peers.logManager = m.logManager;
  peers.processManager = m.processManager;
  peers.dbusManager = m.dbusManager;
  peers.feedbackManager = m.feedbackManager;
  peers.resourcesManager = m.resourcesManager;
  peers.cookieJar = m.cookieJar;
  peers.keybinder = m.keybinder;
  peers.popupMenuManager = m.popupMenuManager;
  peers.systemTrayIcon = m.systemTrayIcon;
  peers.lrcManager = m.lrcManager;
  peers.skinManager = m.skinManager;
  peers.desktopLyrics = m.desktopLyrics;
  peers.miniPlayer = m.miniPlayer;
  return peers;
}

// The services of the native windows, as far as they exist.
ui::NativeWindowPeers windowPeersOf(const Managers& m) {
  ui::NativeWindowPeers peers;
  peers.lrcManager = m.lrcManager;
  peers.mediaPlayer = m.mediaPlayer;
  peers.settingsManager = m.settingsManager;
  peers.signalManager = m.signalManager;
  peers.skinManager = m.skinManager;
  peers.storageManager = m.storageManager;
  return peers;
}

template <auto member>
QObject* objectOf(const Managers& m) {
  return m.*member;
}

// Deletes a manager and clears its member. `stop_thread`: at shut-down a manager on a
// worker thread is deleted only once that thread has finished (quit, then a bounded
// wait), so that its destructor never races a slot of its own; one whose thread does
// not finish in time is left undeleted rather than deleted under a running slot. A
// manager deleted while the others go on is deleted on its own thread instead, after
// the slot in hand, and its thread keeps serving the others.
template <auto member>
void release(Managers& m, bool stop_thread) {
  auto*& manager = m.*member;
  using T = std::remove_pointer_t<std::remove_reference_t<decltype(manager)>>;
  if (!manager) {
    return;
  }
  if constexpr (std::is_base_of_v<QObject, T>) {
    if (stop_thread) {
      service::ThreadManager::deleteObject(manager, kWorkerStopTimeoutMs);
    } else {
      service::ThreadManager::deleteObject(manager, -1, service::ThreadManager::HomeThread::KeepRunning);
    }
  } else {
    delete manager;
  }
  manager = nullptr;
}

// One manager: its thread, the managers it uses (created before or after it), how it
// is made from the managers before it, and how it is deleted. A row without `create`
// is a manager this program does not have yet; its member stays null.
struct Row {
  Id id;
  const char* name;
  Thread thread;
  std::vector<Id> uses;
  QObject* (*create)(Managers& m);
  QObject* (*object)(const Managers& m);
  void (*release)(Managers& m, bool stop_thread);
};

// Every manager in creation order. Peers created earlier go to the constructor;
// peers created later are handed over by the links below.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {Id::signalManager, "signalManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.signalManager = new service::SignalManager(); },
       objectOf<&Managers::signalManager>, release<&Managers::signalManager>},
      {Id::logManager, "logManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.logManager = new service::LogManager(); },
       objectOf<&Managers::logManager>, release<&Managers::logManager>},
      {Id::threadManager, "threadManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.threadManager = new service::ThreadManager(); },
       objectOf<&Managers::threadManager>, release<&Managers::threadManager>},
      {Id::settingsManager, "settingsManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.settingsManager = new service::SettingsManager(); },
       objectOf<&Managers::settingsManager>, release<&Managers::settingsManager>},
      {Id::resourcesManager, "resourcesManager", Thread::Background, {Id::settingsManager},
       [](Managers& m) -> QObject* { return m.resourcesManager = new service::ResourcesManager(m.settingsManager); },
       objectOf<&Managers::resourcesManager>, release<&Managers::resourcesManager>},
      {Id::commandLine, "commandLine", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.commandLine = new service::CommandLine(); },
       objectOf<&Managers::commandLine>, release<&Managers::commandLine>},
      // Sends only to addresses of the URL table (created later).
      {Id::feedbackManager, "feedbackManager", Thread::Background, {Id::logManager, Id::urlManager},
       [](Managers& m) -> QObject* { return m.feedbackManager = new service::FeedbackManager(m.logManager); },
       objectOf<&Managers::feedbackManager>, release<&Managers::feedbackManager>},
      // Its in-app shortcuts belong to the mini player window (created later).
      {Id::keybinder, "keybinder", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.keybinder = new service::Keybinder(); },
       objectOf<&Managers::keybinder>, release<&Managers::keybinder>},
      // Scans on the library thread, watches folders on the background thread, reads
      // tags through the media metadata (created later).
      {Id::localMusicManager, "localMusicManager", Thread::Library, {Id::threadManager, Id::mediaMetadata},
       [](Managers& m) -> QObject* { return m.localMusicManager = new service::LocalMusicManager(watcherThread(m)); },
       objectOf<&Managers::localMusicManager>, release<&Managers::localMusicManager>},
      {Id::localMusicSlave, "localMusicSlave", Thread::Background, {},
       [](Managers& m) -> QObject* { return m.localMusicSlave = new service::LocalMusicSlave(); },
       objectOf<&Managers::localMusicSlave>, release<&Managers::localMusicSlave>},
      {Id::albumCoverCache, "albumCoverCache", Thread::Download, {},
       [](Managers& m) -> QObject* { return m.albumCoverCache = new service::AlbumCoverCache(); },
       objectOf<&Managers::albumCoverCache>, release<&Managers::albumCoverCache>},
      // Finds the download folder through the storage manager (created later).
      {Id::downloadManager, "downloadManager", Thread::Download, {Id::threadManager, Id::storageManager},
       [](Managers& m) -> QObject* {
         auto* downloads = m.downloadManager = new service::DownloadManager();
         // Its workers' timers and network objects go when their thread ends.
         if (QThread* thread = workerThread(m.threadManager, Thread::Download)) {
           QObject::connect(thread, &QThread::finished, downloads, &service::DownloadManager::deleteWorkers,
                            Qt::DirectConnection);
         }
         return downloads;
       },
       objectOf<&Managers::downloadManager>, release<&Managers::downloadManager>},
      {Id::skinManager, "skinManager", Thread::Main, {Id::settingsManager},
       [](Managers& m) -> QObject* { return m.skinManager = new service::SkinManager(m.settingsManager); },
       objectOf<&Managers::skinManager>, release<&Managers::skinManager>},
      // Trims the song cache to the storage manager's capacity (created later).
      {Id::mediaPlayerCache, "mediaPlayerCache", Thread::MediaCache, {Id::storageManager},
       [](Managers& m) -> QObject* { return m.mediaPlayerCache = new service::MediaPlayerCache(); },
       objectOf<&Managers::mediaPlayerCache>, release<&Managers::mediaPlayerCache>},
      {Id::mediaMetadata, "mediaMetadata", Thread::Background, {Id::settingsManager},
       [](Managers& m) -> QObject* { return m.mediaMetadata = new service::MediaMetadata(m.settingsManager); },
       objectOf<&Managers::mediaMetadata>, release<&Managers::mediaMetadata>},
      {Id::mediaPlayer, "mediaPlayer", Thread::Main, {Id::mediaPlayerCache},
       [](Managers& m) -> QObject* { return m.mediaPlayer = new service::MediaPlayer(m.mediaPlayerCache); },
       objectOf<&Managers::mediaPlayer>, release<&Managers::mediaPlayer>},
      {Id::dbusManager, "dbusManager", Thread::Main, {Id::mediaPlayer, Id::signalManager},
       [](Managers& m) -> QObject* { return m.dbusManager = new service::DBusManager(m.mediaPlayer, m.signalManager); },
       objectOf<&Managers::dbusManager>, release<&Managers::dbusManager>},
      // Over the cookie store of the browser's one profile.
      {Id::cookieJar, "cookieJar", Thread::Main, {},
       [](Managers& m) -> QObject* {
         return m.cookieJar = new service::CookieJar(QWebEngineProfile::defaultProfile()->cookieStore());
       },
       objectOf<&Managers::cookieJar>, release<&Managers::cookieJar>},
      {Id::urlManager, "urlManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.urlManager = new service::UrlManager(); },
       objectOf<&Managers::urlManager>, release<&Managers::urlManager>},
      {Id::systemTrayIcon, "systemTrayIcon", Thread::Main, {Id::signalManager},
       [](Managers& m) -> QObject* { return m.systemTrayIcon = new service::SystemTrayIcon(m.signalManager); },
       objectOf<&Managers::systemTrayIcon>, release<&Managers::systemTrayIcon>},
      // Menus drawn in the palette's colours until the skin manager is wired in.
      // Its menus draw with the current skin's pictures and text colour.
      {Id::popupMenuManager, "popupMenuManager", Thread::Main, {Id::systemTrayIcon, Id::signalManager, Id::skinManager},
       [](Managers& m) -> QObject* {
         service::SkinManager* skins = m.skinManager;
         std::shared_ptr<ui::MenuSkin> skin;
         if (base::HasPeer(skins, "popupMenuManager", "skin manager")) {
           skin = std::make_shared<ui::SkinPathMenuSkin>(
               [skins](const QString& path) { return skins->resolveSkinPath(path); },
               [skins] { return skins->menuTextColor; });
         }
         return m.popupMenuManager = new service::PopupMenuManager(
                    m.systemTrayIcon, m.signalManager, [skin] { return new ui::PopupMenuStyle(skin.get()); });
       },
       objectOf<&Managers::popupMenuManager>, release<&Managers::popupMenuManager>},
      // Asks the window manager (created later) to close every window; takes the MPRIS
      // object off the bus before a restart.
      {Id::processManager, "processManager", Thread::Main, {Id::windowManager, Id::dbusManager},
       [](Managers& m) -> QObject* { return m.processManager = new service::ProcessManager(); },
       objectOf<&Managers::processManager>, release<&Managers::processManager>},
      {Id::storageManager, "storageManager", Thread::Storage,
       {Id::albumCoverCache, Id::mediaPlayerCache, Id::mediaMetadata, Id::settingsManager, Id::threadManager},
       [](Managers& m) -> QObject* {
         return m.storageManager = new service::StorageManager(m.albumCoverCache, m.mediaPlayerCache, m.mediaMetadata,
                                            m.settingsManager, watcherThread(m));
       },
       objectOf<&Managers::storageManager>, release<&Managers::storageManager>},
      {Id::lrcManager, "lrcManager", Thread::Main, {Id::mediaPlayer},
       [](Managers& m) -> QObject* { return m.lrcManager = new service::LrcManager(m.mediaPlayer); },
       objectOf<&Managers::lrcManager>, release<&Managers::lrcManager>},
      {Id::proxyManager, "proxyManager", Thread::Main, {},
       [](Managers& m) -> QObject* { return m.proxyManager = new service::ProxyManager(); },
       objectOf<&Managers::proxyManager>, release<&Managers::proxyManager>},
      // Before the mini player: its renderer looks the lyric line up on each position
      // report before the mini player reads it.
      {Id::desktopLyrics, "desktopLyrics", Thread::Main,
       {Id::lrcManager, Id::mediaPlayer, Id::settingsManager, Id::signalManager, Id::skinManager},
       [](Managers& m) -> QObject* { return m.desktopLyrics = new ui::DesktopLyrics(windowPeersOf(m)); },
       objectOf<&Managers::desktopLyrics>, release<&Managers::desktopLyrics>},
      {Id::miniPlayer, "miniPlayer", Thread::Main,
       {Id::lrcManager, Id::mediaPlayer, Id::settingsManager, Id::signalManager, Id::skinManager, Id::storageManager},
       [](Managers& m) -> QObject* { return m.miniPlayer = new ui::MiniPlayer(windowPeersOf(m)); },
       objectOf<&Managers::miniPlayer>, release<&Managers::miniPlayer>},
      // Its web windows' bridge objects use the services of native::Peers; it shows,
      // hides and measures the two native windows for the pages. The desktop services
      // among the peers (settings, URL table, log, process, D-Bus, feedback, resources,
      // cookie jar) are made before it by the rows above; they are not listed here, so
      // that a test wanting windows does not get them all.
      {Id::windowManager, "windowManager", Thread::Main,
       {Id::signalManager, Id::mediaPlayer, Id::localMusicManager, Id::localMusicSlave, Id::mediaMetadata,
        Id::storageManager, Id::downloadManager, Id::commandLine, Id::keybinder, Id::popupMenuManager,
        Id::systemTrayIcon, Id::lrcManager, Id::skinManager, Id::desktopLyrics, Id::miniPlayer},
       [](Managers& m) -> QObject* {
         m.windowManager = new ui::WindowManager(peersOf(m));
         m.windowManager->setNativeWindows(m.desktopLyrics, m.miniPlayer);
         return m.windowManager;
       },
       objectOf<&Managers::windowManager>, release<&Managers::windowManager>},
  };
  return table;
}

// A peer created after the manager that uses it: handed over (or taken back, with
// null, before the peer is deleted) once both exist.
struct Link {
  Id user;
  Id peer;
  void (*attach)(Managers& m, bool present);
};

const std::vector<Link>& links() {
  static const std::vector<Link> table = {
      // In-app shortcuts belong to the mini player's window.
      {Id::keybinder, Id::miniPlayer,
       [](Managers& m, bool present) { m.keybinder->setShortcutWindow(present ? m.miniPlayer : nullptr); }},
      {Id::localMusicManager, Id::mediaMetadata,
       [](Managers& m, bool present) { m.localMusicManager->setMediaMetadata(present ? m.mediaMetadata : nullptr); }},
      {Id::downloadManager, Id::storageManager,
       [](Managers& m, bool present) { m.downloadManager->setStorageManager(present ? m.storageManager : nullptr); }},
      {Id::feedbackManager, Id::urlManager,
       [](Managers& m, bool present) { m.feedbackManager->setUrlManager(present ? m.urlManager : nullptr); }},
      {Id::mediaPlayerCache, Id::storageManager,
       [](Managers& m, bool present) { m.mediaPlayerCache->setStorageManager(present ? m.storageManager : nullptr); }},
      // Deleted before the process manager, so handed over here and taken back.
      {Id::processManager, Id::dbusManager,
       [](Managers& m, bool present) { m.processManager->setDBusManager(present ? m.dbusManager : nullptr); }},
      // Exit and restart close every window; the connection goes with either end.
      {Id::processManager, Id::windowManager,
       [](Managers& m, bool present) {
         if (present) {
           QObject::connect(m.processManager, &service::ProcessManager::closeAllWindowsRequested, m.windowManager,
                            &ui::WindowManager::closeAllWindows);
         }
       }},
  };
  return table;
}

const Row& row(Id id) {
  return rows().at(static_cast<size_t>(id));
}

QObject* objectOf(const Managers& m, Id id) {
  const Row& r = row(id);
  return r.object ? r.object(m) : nullptr;
}

}  // namespace

ManagerWiring::ManagerWiring(Managers& managers, Application* application, qtcef::SchemeHandler* scheme_handler)
    : managers_(managers), application_(application), scheme_handler_(scheme_handler) {}

void ManagerWiring::create(const QList<ManagerId>& wanted) {
  Managers& m = managers_;
  // What is asked for and everything it uses, the worker thread owner included.
  QSet<Id> needed;
  QList<Id> pending = wanted.isEmpty() ? creationOrder() : wanted;
  while (!pending.isEmpty()) {
    const Id id = pending.takeFirst();
    const Row& r = row(id);
    if (!isBuilt(id) || needed.contains(id)) {
      continue;
    }
    needed.insert(id);
    pending.append(QList<Id>(r.uses.begin(), r.uses.end()));
    if (r.thread != Thread::Main) {
      pending.append(Id::threadManager);
    }
  }

  QSet<Id> made;
  for (const Row& r : rows()) {
    if (!needed.contains(r.id) || objectOf(m, r.id)) {
      continue;
    }
    QObject* manager = r.create(m);
    if (r.thread != Thread::Main) {
      QThread* thread = workerThread(m.threadManager, r.thread);
      if (base::HasPeer(thread, r.name, "worker thread")) {
        manager->moveToThread(thread);
      }
    }
    made.insert(r.id);
    if (r.id == Id::storageManager && scheme_handler_) {
      scheme_handler_->setStorageManager(m.storageManager);
    }
    if (r.id == Id::windowManager && application_) {
      QObject::connect(m.windowManager, &ui::WindowManager::lastWindowClosed, application_,
                       &Application::quitCefMessageLoop);
    }
    if (created) {
      created(r.id);
    }
  }
  // Peers created after their users, handed over now that both exist.
  for (const Link& link : links()) {
    const bool fresh = made.contains(link.user) || made.contains(link.peer);
    if (fresh && objectOf(m, link.user) && objectOf(m, link.peer)) {
      link.attach(m, true);
    }
  }
}

void ManagerWiring::destroy(const QList<ManagerId>& which) {
  Managers& m = managers_;
  // At shut-down the worker threads finish their work before the managers on them go.
  const bool shut_down = which.isEmpty();
  for (const Id id : deletionOrder()) {
    if (!shut_down && !which.contains(id)) {
      continue;
    }
    const Row& r = row(id);
    if (!objectOf(m, id)) {
      continue;
    }
    if (deleting) {
      deleting(id);
    }
    // Users that outlive it lose it first.
    for (const Link& link : links()) {
      if (link.peer == id && objectOf(m, link.user)) {
        link.attach(m, false);
      }
    }
    if (id == Id::storageManager && scheme_handler_) {
      scheme_handler_->setStorageManager(nullptr);
    }
    r.release(m, shut_down);
  }
}

ui::NativeWindowPeers ManagerWiring::nativeWindowPeers() const {
  return windowPeersOf(managers_);
}

native::Peers ManagerWiring::nativePeers() const {
  return peersOf(managers_);
}

QList<ManagerId> ManagerWiring::nativePeerManagers() {
  const std::vector<Id>& uses = row(Id::windowManager).uses;
  return QList<Id>(uses.begin(), uses.end());
}

QList<ManagerId> ManagerWiring::creationOrder() {
  QList<Id> order;
  for (const Row& r : rows()) {
    order.append(r.id);
  }
  return order;
}

QList<ManagerId> ManagerWiring::deletionOrder() {
  return {Id::cookieJar,        Id::commandLine,     Id::dbusManager,      Id::feedbackManager, Id::keybinder,
          Id::localMusicManager, Id::localMusicSlave, Id::lrcManager,       Id::desktopLyrics,   Id::miniPlayer,
          Id::windowManager,    Id::mediaPlayer,     Id::popupMenuManager, Id::proxyManager,    Id::processManager,
          Id::resourcesManager, Id::signalManager,   Id::skinManager,      Id::systemTrayIcon,  Id::urlManager,
          Id::mediaMetadata,    Id::storageManager,  Id::settingsManager,  Id::albumCoverCache, Id::downloadManager,
          Id::mediaPlayerCache, Id::threadManager,   Id::logManager};
}

const char* ManagerWiring::name(ManagerId id) {
  return row(id).name;
}

bool ManagerWiring::isBuilt(ManagerId id) {
  return row(id).create != nullptr;
}
