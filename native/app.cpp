#include "native/app.h"

#include <QDebug>

#include "app/application.h"
#include "base/system_info.h"
#include "service/auto_start.h"
#include "service/dbus_manager.h"
#include "service/default_client.h"
#include "service/feedback_manager.h"
#include "service/log_manager.h"
#include "service/process_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/url_manager.h"
#include "ui/window_manager.h"

namespace native {

namespace {

// Logs a peer the wiring place should have handed over and did not.
bool hasPeer(const void* peer, const char* name) {
  if (!peer) {
    qCritical() << "[App] no" << name << "handed in";
  }
  Q_ASSERT(peer);
  return peer != nullptr;
}

}  // namespace

App::App(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("app"));
  connectSignals();
}

// The dialogs' answers reach every open page, whichever page asked.
void App::connectSignals() {
  if (hasPeer(peers_.signalManager, "signal manager")) {
    connect(peers_.signalManager, &service::SignalManager::onPlayLocalMusic, this, &App::onplaylocalmusic);
  }
  if (hasPeer(peers_.feedbackManager, "feedback manager")) {
    connect(peers_.feedbackManager, &service::FeedbackManager::onSendStatis, this, &App::onsendstatis);
  }
  hasPeer(peers_.settingsManager, "settings manager");
  hasPeer(peers_.urlManager, "URL manager");
  hasPeer(peers_.logManager, "log manager");
  hasPeer(peers_.processManager, "process manager");
  hasPeer(peers_.dbusManager, "D-Bus manager");
  if (!g_app) {
    return;
  }
  if (ui::WindowManager* windows = g_app->windowManager) {
    connect(windows, &ui::WindowManager::onChooseColor, this, &App::onchooseColorResult);
    connect(windows, &ui::WindowManager::onSaveFile, this, &App::onSaveFileDialog);
    connect(windows, &ui::WindowManager::onSelectFiles, this, &App::onSelectFileLimitCount);
    connect(windows, &ui::WindowManager::onSelectFolder, this, &App::onselectsystemfile);
  }
}

void App::cancelAutoRun(const QString&) {
  service::AutoStart::setAutoStart(false);
}

void App::chooseColor(const QString& element_id, const QString& color) {
  if (g_app && g_app->windowManager) emit g_app->windowManager->chooseColor(element_id, color);
}

void App::daEvent(const QVariantList& events) {
  qDebug() << "TODO [App]::daEvent()" << events;
}

void App::discernMusic() {
  qDebug() << "TODO [App]::discernMusic()";
}

void App::exit() {
  if (peers_.processManager) peers_.processManager->exit();
}

void App::exit(const QString& mode) {
  static const QStringList kModes = {QStringLiteral("install"), QStringLiteral("restart"), QStringLiteral("quitrun")};
  QStringList arguments;
  if (kModes.contains(mode)) {
    arguments << QStringLiteral("--vireola-startup=") + mode;
  }
  restart(arguments);
}

void App::exit(const QString& mode, const QString& move_from, const QString& move_to, const QString& require_value) {
  if (mode != QLatin1String("moverun")) {
    qWarning() << "[App]::exit() unsupported exit mode: " << mode;
    return;
  }
  restart({QStringLiteral("--vireola-startup=moverun"), QStringLiteral("--require=") + require_value,
           QStringLiteral("--movesrc=") + move_from, QStringLiteral("--movedest=") + move_to});
}

void App::restart(const QStringList& arguments) {
  if (peers_.processManager) peers_.processManager->restart(arguments);
}

void App::forceExit() {
  if (peers_.processManager) peers_.processManager->forceExit();
}

void App::getAppStartCommand() {
  qDebug() << "TODO [App]::getAppStartCommand()";
}

QString App::getAppStartType() {
  qDebug() << "TODO [App].getAppStartType()";
  return QStringLiteral("autorun");
}

bool App::getAutoRunState(const QString&) {
  return service::AutoStart::isAutoStart();
}

QVariantMap App::getCooperation() {
  return {{QStringLiteral("main"), QStringLiteral("linux")}, {QStringLiteral("sub"), base::GetDistribId()}};
}

QString App::getDefaultMusicPlayPath() {
  qDebug() << "TODO [App]::getDefaultMusicPlayPath()";
  return QString();
}

// An empty key names the group's "default-key".
QVariant App::getLocalConfig(const QString& group_name, const QString& key) {
  if (!peers_.settingsManager) {
    return QVariant();
  }
  return peers_.settingsManager->value(group_name, key.isEmpty() ? QStringLiteral("default-key") : key);
}

void App::setLocalConfig(const QString& group_name, const QString& key, const QVariant& value) {
  if (peers_.settingsManager) {
    peers_.settingsManager->setValue(group_name, key.isEmpty() ? QStringLiteral("default-key") : key, value);
  }
}

void App::initConfig(const QVariantMap& options) {
  qDebug() << "TODO [App]::initConfig()" << options;
}

void App::initUrls(const QVariantMap& url_info) {
  if (peers_.urlManager) peers_.urlManager->initUrls(url_info);
}

bool App::isRegisterDefaultClient() {
  return service::isDefaultClient();
}

void App::log(const QString& msg) {
  if (peers_.logManager) emit peers_.logManager->log(msg);
}

void App::login(const QVariantMap& options) {
  qDebug() << "TODO [App]::login()" << options;
}

void App::openSaveFileDialog(const QString& keyword, const QString& title, const QString& filter,
                             const QString& filename) {
  if (g_app && g_app->windowManager) emit g_app->windowManager->saveFile(keyword, title, filter, filename);
}

bool App::registerDefaultClient() {
  return service::setDefaultClient(true);
}

void App::selectSystemDir(const QString& keyword, const QString& title, const QString& message, const QString& path) {
  if (g_app && g_app->windowManager) emit g_app->windowManager->selectFolder(keyword, title, message, path);
}

void App::selectSystemFileLimitCount(const QString& arg1, const QString& arg2, const QString& arg3,
                                     const QString& filter, int limit) {
  if (g_app && g_app->windowManager) emit g_app->windowManager->selectFiles(arg1, arg2, arg3, filter, limit);
}

void App::sendFeedback(const QVariantMap& info) {
  if (peers_.feedbackManager) emit peers_.feedbackManager->sendFeedback(info);
}

void App::sendStatis(const QString& cookie) {
  if (peers_.feedbackManager) emit peers_.feedbackManager->sendStatis(cookie);
}

void App::setAutoRun(const QString&, const QString& param) {
  if (service::AutoStart::setAutoStart(true)) {
    service::AutoStart::setStartupParam(param);
  } else {
    qCritical() << "[App]::setAutoRun() failed to setup autostart with param:" << param;
  }
}

void App::setThumbnail(const QVariantMap&) {}

void App::setWatchNetStatus(bool watch) {
  if (!peers_.dbusManager) {
    return;
  }
  if (!watch) {
    disconnect(net_status_);
    net_status_ = QMetaObject::Connection();
    return;
  }
  // Asked twice, still one connection: each change reaches the page once.
  if (!net_status_) {
    net_status_ = connect(peers_.dbusManager, &service::DBusManager::connectivityChanged, this, &App::onnetstatus);
  }
}

void App::showProxySetting() {
  qDebug() << "TODO: [App]::showProxySetting()";
}

void App::statis(const QString& msg) {
  if (peers_.logManager) emit peers_.logManager->statis(msg);
}

bool App::unRegisterDefaultClient() {
  return service::setDefaultClient(false);
}

}  // namespace native
