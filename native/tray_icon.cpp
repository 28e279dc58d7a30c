#include "native/tray_icon.h"

#include <QDebug>
#include <QIcon>
#include <QUrl>

#include "base/text_file.h"
#include "service/system_tray_icon.h"

namespace native {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("tray_icon"));
}

void TrayIcon::setPeers(const Peers& peers) {
  if (tray_icon_) {
    disconnect(tray_icon_, nullptr, this, nullptr);
  }
  tray_icon_ = peers.system_tray_icon;
  if (!tray_icon_) {
    return;
  }
  connect(tray_icon_, &service::SystemTrayIcon::onClick, this, &TrayIcon::onclick);
  connect(tray_icon_, &service::SystemTrayIcon::onRightClick, this, &TrayIcon::onrightclick);
}

service::SystemTrayIcon* TrayIcon::trayIcon(const char* method) const {
  Q_ASSERT(tray_icon_);
  if (!tray_icon_) {
    qCritical() << "[TrayIcon]::" << method << "no system tray icon handed in";
  }
  return tray_icon_;
}

void TrayIcon::install() {
  if (auto* icon = trayIcon("install")) icon->setVisible(true);
}

void TrayIcon::popBalloon(const QVariantMap& options) {
  qDebug() << "TODO [TrayIcon]::popupBalloon() " << options;
}

void TrayIcon::setIcon(const QString& uri) {
  if (auto* icon = trayIcon("setIcon")) {
    icon->setIcon(QIcon(base::GetWebappResourcePath(QUrl(uri, QUrl::TolerantMode))));
  }
}

void TrayIcon::setToolTip(const QString& tooltip) {
  if (auto* icon = trayIcon("setToolTip")) icon->setToolTip(tooltip);
}

void TrayIcon::uninstall() {
  if (auto* icon = trayIcon("uninstall")) icon->setVisible(false);
}

bool TrayIcon::wasInstall() {
  auto* icon = trayIcon("wasInstall");
  return icon && icon->isVisible();
}

}  // namespace native
