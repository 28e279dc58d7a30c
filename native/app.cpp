/*
 * Turns the page's "app" calls into work for shared peer objects, by calling them directly or by
 * emitting their request signals, and relays peer results back as this object's signals. Each call
 * checks its peer pointer first, so a missing peer makes the call do nothing or return an empty or
 * false value. The constructor wires the fixed relays once. Only setWatchNetStatus adds and drops
 * a connection later, keeping its handle in net_status_. The exit variants build a startup
 * argument list and hand it to the process manager as a restart.
 */
#include "native/app.h"

#include <QColor>

#include <QDebug>

#include "base/required_peer.h"
#include "base/system_info.h"
#include "native/window_opener.h"
#include "service/auto_start.h"
#include "service/dbus_manager.h"
#include "service/default_client.h"
#include "service/feedback_manager.h"
#include "service/log_manager.h"
#include "service/process_manager.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/url_manager.h"

namespace native {

App::App(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("app"));
  // peers_ is a const copy, so a peer missing at this point stays missing and its relays are never
  // made.
  connectSignals();
}

// The dialogs' answers reach every open page, whichever page asked.
void App::connectSignals() {
  // HasPeer tells whether the peer is set, and the two names label a missing one in its report.
  if (base::HasPeer(peers_.signalManager, "App", "signal manager")) {
    connect(peers_.signalManager, &service::SignalManager::onPlayLocalMusic, this, &App::onplaylocalmusic);
  }
  if (base::HasPeer(peers_.feedbackManager, "App", "feedback manager")) {
    connect(peers_.feedbackManager, &service::FeedbackManager::onSendStatis, this, &App::onsendstatis);
  }
  if (WindowOpener* windows = peers_.windowOpener; base::HasPeer(windows, "App", "window opener")) {
    connect(windows, &WindowOpener::onChooseColor, this, &App::onchooseColorResult);
    connect(windows, &WindowOpener::onSaveFile, this, &App::onSaveFileDialog);
    connect(windows, &WindowOpener::onSelectFiles, this, &App::onSelectFileLimitCount);
    connect(windows, &WindowOpener::onSelectFolder, this, &App::onselectsystemfile);
  }
  // These peers serve only later calls, which recheck their pointers themselves. They are checked
  // here just so that a missing one is reported at start.
  base::HasPeer(peers_.settingsManager, "App", "settings manager");
  base::HasPeer(peers_.urlManager, "App", "URL manager");
  base::HasPeer(peers_.logManager, "App", "log manager");
  base::HasPeer(peers_.processManager, "App", "process manager");
  base::HasPeer(peers_.dbusManager, "App", "D-Bus manager");
}

// The page's name argument plays no part, because autostart is switched off as a whole.
void App::cancelAutoRun(const QString&) {
  service::AutoStart::setAutoStart(false);
}

void App::chooseColor(const QString& element_id, const QString& color) {
  if (peers_.windowOpener) emit peers_.windowOpener->chooseColor(element_id, color);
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
  // A mode outside the list still restarts, but with no startup argument. For example, "restart"
  // passes "--vireola-startup=restart", while "other" passes an empty list.
  if (kModes.contains(mode)) {
    arguments << QStringLiteral("--vireola-startup=") + mode;
  }
  restart(arguments);
}

void App::exit(const QString& mode, const QString& move_from, const QString& move_to, const QString& require_value) {
  // Any other mode is logged and the program keeps running.
  if (mode != QLatin1String("moverun")) {
    qWarning() << "[App]::exit() unsupported exit mode: " << mode;
    return;
  }
  // The arguments go out in this order, with the requirement before the move source and
  // destination, not in the order of the parameters.
  restart({QStringLiteral("--vireola-startup=moverun"), QStringLiteral("--require=") + require_value,
           QStringLiteral("--movesrc=") + move_from, QStringLiteral("--movedest=") + move_to});
}

void App::restart(const QStringList& arguments) {
  // Without a process manager, every exit and restart request does nothing.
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
  // "main" is always "linux", and "sub" is the distribution id.
  return {{QStringLiteral("main"), QStringLiteral("linux")}, {QStringLiteral("sub"), base::GetDistribId()}};
}

QString App::getDefaultMusicPlayPath() {
  qDebug() << "TODO [App]::getDefaultMusicPlayPath()";
  return QString();
}

// An empty key names the group's "default-key".
QVariant App::getLocalConfig(const QString& group_name, const QString& key) {
  // Without a settings manager the result is an invalid QVariant, which the page cannot tell apart
  // from a missing entry.
  if (!peers_.settingsManager) {
    return QVariant();
  }
  return peers_.settingsManager->value(group_name, key.isEmpty() ? QStringLiteral("default-key") : key);
}

void App::setLocalConfig(const QString& group_name, const QString& key, const QVariant& value) {
  if (peers_.settingsManager) {
    // The same empty-key substitution as in getLocalConfig, so a write and a read with an empty
    // key reach the same entry.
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

bool App::loadSkinPackets(const QString& skin_type, const QString& skin_name, const QVariantMap& options) {
  if (!base::HasPeer(peers_.skinManager, "App", "skin manager")) {
    return false;
  }
  // The hue, saturation and lightness are read as integers and scaled to fractions. For example,
  // h=210, s=50, l=40 gives fromHslF(0.583, 0.5, 0.4) with full opacity.
  const QVariantMap hsl = options.value(QStringLiteral("btn_color")).toMap();
  QColor color;
  if (!hsl.isEmpty()) {
    color = QColor::fromHslF(hsl.value(QStringLiteral("h")).toInt() / 360.0, hsl.value(QStringLiteral("s")).toInt() / 100.0,
                             hsl.value(QStringLiteral("l")).toInt() / 100.0, 1.0);
  }
  return peers_.skinManager->changeSkin(skin_type, skin_name, color);
}

void App::querySkinPackets() {
  QVariantList skins;
  // Without a skin manager the event is still emitted, with an empty list, so the page always gets
  // an answer.
  if (base::HasPeer(peers_.skinManager, "App", "skin manager")) {
    for (const auto& skin : peers_.skinManager->getLocalSkin()) {
      // Each pair's first member becomes "name" and its second becomes "info", all under the key
      // "default".
      skins.append(QVariantMap{{QStringLiteral("name"), skin.first}, {QStringLiteral("info"), skin.second}});
    }
  }
  emit onqueryskinpackets(QVariantMap{{QStringLiteral("default"), skins}});
}

void App::log(const QString& msg) {
  if (peers_.logManager) emit peers_.logManager->log(msg);
}

void App::login(const QVariantMap& options) {
  qDebug() << "TODO [App]::login()" << options;
}

void App::openSaveFileDialog(const QString& keyword, const QString& title, const QString& filter,
                             const QString& filename) {
  if (peers_.windowOpener) emit peers_.windowOpener->saveFile(keyword, title, filter, filename);
}

bool App::registerDefaultClient() {
  return service::setDefaultClient(true);
}

void App::selectSystemDir(const QString& keyword, const QString& title, const QString& message, const QString& path) {
  if (peers_.windowOpener) emit peers_.windowOpener->selectFolder(keyword, title, message, path);
}

void App::selectSystemFileLimitCount(const QString& arg1, const QString& arg2, const QString& arg3,
                                     const QString& filter, int limit) {
  if (peers_.windowOpener) emit peers_.windowOpener->selectFiles(arg1, arg2, arg3, filter, limit);
}

void App::sendFeedback(const QVariantMap& info) {
  if (peers_.feedbackManager) emit peers_.feedbackManager->sendFeedback(info);
}

void App::sendStatis(const QString& cookie) {
  if (peers_.feedbackManager) emit peers_.feedbackManager->sendStatis(cookie);
}

void App::setAutoRun(const QString&, const QString& param) {
  // The startup parameter is stored only when enabling succeeds; on failure it is logged and
  // dropped.
  if (service::AutoStart::setAutoStart(true)) {
    service::AutoStart::setStartupParam(param);
  } else {
    qCritical() << "[App]::setAutoRun() failed to setup autostart with param:" << param;
  }
}

void App::setThumbnail(const QVariantMap&) {}

void App::setWatchNetStatus(bool watch) {
  // Without a D-Bus manager, neither connecting nor disconnecting happens, and net_status_ keeps
  // whatever it held.
  if (!peers_.dbusManager) {
    return;
  }
  if (!watch) {
    // Disconnecting an empty handle does nothing, so asking false twice has no effect.
    disconnect(net_status_);
    // Cleared so that the next call with true finds no connection and connects again.
    net_status_ = QMetaObject::Connection();
    return;
  }
  // Asked twice, still one connection: each change reaches the page once.
  if (!net_status_) {
    // The manager's connectivity flag reaches the page unchanged as onnetstatus.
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
