#include "app/application.h"

#include <QDebug>
#include <QIcon>
#include <QLibraryInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "service/command_line.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/media_metadata.h"
#include "service/proxy_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/thread_manager.h"
#include "service/url_manager.h"

Application* g_app = nullptr;

namespace {

// How long the worker threads may take to finish the work in hand at shut-down.
constexpr int kWorkerStopTimeoutMs = 10000;

// Deletes a manager and clears its member. A manager living on a worker thread is
// deleted on that thread, after whatever slot it is running has returned, so that its
// destructor never races its own work; a finished thread has no slot running.
template <typename T>
void deleteManager(T*& manager) {
  if (!manager) {
    return;
  }
  T* doomed = manager;
  QThread* home = doomed->thread();
  if (home && home != QThread::currentThread() && home->isRunning()) {
    QMetaObject::invokeMethod(
        doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
  } else {
    delete doomed;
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
void Application::initManagers() {
  signalManager = new service::SignalManager();
  threadManager = new service::ThreadManager();
  settingsManager = new service::SettingsManager();
  commandLine = new service::CommandLine();
  localMusicManager = new service::LocalMusicManager();
  localMusicSlave = new service::LocalMusicSlave();
  mediaMetadata = new service::MediaMetadata();
  urlManager = new service::UrlManager();
  proxyManager = new service::ProxyManager();
}

// The deletion order: the window and lyric managers before the media player they show,
// the services before the threads they run on, the log manager last of all.
void Application::deleteManagers() {
  deleteManager(commandLine);
  deleteManager(localMusicManager);
  deleteManager(localMusicSlave);
  deleteManager(proxyManager);
  deleteManager(signalManager);
  deleteManager(urlManager);
  deleteManager(mediaMetadata);
  deleteManager(settingsManager);
  deleteManager(threadManager);
}

void Application::quitCefMessageLoop() {
  QTimer::singleShot(1000, this, &Application::handleQuitCefMessageLoopg);
}

void Application::handleQuitCefMessageLoopg() {
  quit();
}
