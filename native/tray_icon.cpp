/*
 * Drives the one shared system tray icon for a page. Each slot fetches the icon through trayIcon()
 * and does nothing when it is missing. Clicks are wired once, in the constructor, and popBalloon
 * only logs.
 */
#include "native/tray_icon.h"

#include <QDebug>
#include <QIcon>
#include <QUrl>

#include "base/required_peer.h"
#include "base/text_file.h"
#include "service/system_tray_icon.h"

namespace native {

TrayIcon::TrayIcon(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("tray_icon"));
  // The icon exists once: every page hears its clicks.
  if (service::SystemTrayIcon* icon = trayIcon()) {
    connect(icon, &service::SystemTrayIcon::onClick, this, &TrayIcon::onclick);
    connect(icon, &service::SystemTrayIcon::onRightClick, this, &TrayIcon::onrightclick);
  }
}

service::SystemTrayIcon* TrayIcon::trayIcon() const {
  // The HasPeer check runs on every call, so a missing icon is complained about each time a slot
  // is used.
  return base::HasPeer(peers_.systemTrayIcon, "TrayIcon", "system tray icon") ? peers_.systemTrayIcon : nullptr;
}

void TrayIcon::install() {
  if (auto* icon = trayIcon()) icon->setVisible(true);
}

void TrayIcon::popBalloon(const QVariantMap& options) {
  qDebug() << "TODO [TrayIcon]::popupBalloon() " << options;
}

void TrayIcon::setIcon(const QString& uri) {
  if (auto* icon = trayIcon()) {
    // The URI is parsed tolerantly and mapped to a resource file path before QIcon loads the
    // picture.
    icon->setIcon(QIcon(base::GetWebappResourcePath(QUrl(uri, QUrl::TolerantMode))));
  }
}

void TrayIcon::setToolTip(const QString& tooltip) {
  if (auto* icon = trayIcon()) icon->setToolTip(tooltip);
}

void TrayIcon::uninstall() {
  if (auto* icon = trayIcon()) icon->setVisible(false);
}

bool TrayIcon::wasInstall() {
  auto* icon = trayIcon();
  // False when there is no icon, so the page sees "not installed" rather than an error.
  return icon && icon->isVisible();
}

}  // namespace native
