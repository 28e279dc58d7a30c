/*
 * Answers the page's questions about the machine and opens things with the desktop's default
 * applications. Machine queries are forwarded by emitting the resources manager's signals. Its
 * answer signals, wired once in the constructor, come back as this object's events, and a missing
 * manager silences both directions. Screen geometry, file existence and the network state are
 * answered in place. Web addresses pass an allow check before they are opened.
 */
#include "native/os.h"

#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "base/external_url.h"
#include "base/required_peer.h"
#include "service/dbus_manager.h"
#include "service/resources_manager.h"

namespace native {

OS::OS(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("os"));
  connectSignals();
}

// Every page hears every answer of the one resources manager.
void OS::connectSignals() {
  // The D-Bus manager is checked here only so that its absence is logged; isOnLine copes with it
  // being null.
  base::HasPeer(peers_.dbusManager, "OS", "D-Bus manager");
  using service::ResourcesManager;
  if (ResourcesManager* resources = peers_.resourcesManager; base::HasPeer(resources, "OS", "resources manager")) {
    connect(resources, &ResourcesManager::onCheckNativeSupportFonts, this, &OS::onCheckNativeSupportFonts);
    connect(resources, &ResourcesManager::onGetADDeviceID, this, &OS::onGetADDeviceID);
    connect(resources, &ResourcesManager::onGetDeviceId, this, &OS::onGetDeviceId);
    connect(resources, &ResourcesManager::onGetDiskSpace, this, &OS::onGetDiskSpace);
    // The manager's onQueryOsVersion reaches the page under the shorter name onQueryOsVer.
    connect(resources, &ResourcesManager::onQueryOsVersion, this, &OS::onQueryOsVer);
    connect(resources, &ResourcesManager::onQuerySystemFonts, this, &OS::onQuerySystemFonts);
  }
}

void OS::checkNativeSupportFonts(const QVariantList& fonts) {
  // These forwarders test the pointer plainly, so a missing manager is silent here; it was already
  // logged at construction.
  if (peers_.resourcesManager) emit peers_.resourcesManager->checkNativeSupportFonts(fonts);
}

void OS::getADDeviceID() {
  if (peers_.resourcesManager) emit peers_.resourcesManager->getADDeviceID();
}

void OS::getDeviceId() {
  if (peers_.resourcesManager) emit peers_.resourcesManager->getDeviceId();
}

void OS::getDiskSpace(const QString& path) {
  if (peers_.resourcesManager) emit peers_.resourcesManager->getDiskSpace(path);
}

void OS::getKeyboardState() {
  qDebug() << "TODO [OS]::getKeyboardState()";
}

int OS::getOsVer() {
  return 4;
}

QVariantMap OS::getSystemInfo(const QString& type) {
  if (type != QLatin1String("monitor")) {
    return QVariantMap();
  }
  // Uses the screen under the cursor and falls back to the primary screen. With no screen at all,
  // QRect() gives 0 for all four values.
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) {
    screen = QGuiApplication::primaryScreen();
  }
  const QRect geometry = screen ? screen->geometry() : QRect();
  const QVariantMap work_area = {{QStringLiteral("x"), geometry.x()},
                                 {QStringLiteral("y"), geometry.y()},
                                 {QStringLiteral("width"), geometry.width()},
                                 {QStringLiteral("height"), geometry.height()}};
  return {{QStringLiteral("workArea"), work_area}};
}

bool OS::hasFullscreenWindow() {
  return false;
}

bool OS::isAeroStyleEnabled() {
  return false;
}

bool OS::isFileExist(const QString& filepath) {
  // The empty-path test short-circuits before any file system lookup.
  return !filepath.isEmpty() && QFile::exists(filepath);
}

void OS::isOnLine() {
  // Without a D-Bus manager the page is told it is online.
  emit onisonline(peers_.dbusManager ? peers_.dbusManager->isOnline() : true);
}

void OS::navigateExternal(const QString& url) {
  // The page may name any text here: only web and mail addresses leave the program.
  const QUrl target(url, QUrl::TolerantMode);
  // TolerantMode lets QUrl correct common mistakes in the text, so the check runs on the same
  // corrected address that would be opened.
  if (!base::IsOpenableOutside(target)) {
    qWarning() << "[OS]::navigateExternal() refused address:" << url;
    return;
  }
  QDesktopServices::openUrl(target);
}

void OS::queryOsVer() {
  if (peers_.resourcesManager) emit peers_.resourcesManager->queryOsVersion();
}

void OS::querySystemFonts() {
  if (peers_.resourcesManager) emit peers_.resourcesManager->querySystemFonts();
}

void OS::shellExplor(const QString& filepath) {
  // absolutePath drops the file name, so /music/a/song.mp3 opens /music/a. A relative path is
  // first resolved against the current directory.
  const QString folder = QFileInfo(filepath).absolutePath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void OS::shellOpen(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace native
