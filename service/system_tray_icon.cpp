/*
 * Turns tray activations into onClick and onRightClick signals. On the Unity desktop it attaches
 * the menu to the icon and, when the signal manager passes the peer check, relays the manager's
 * tray-menu updates as right clicks. The menu has no parent, so the icon deletes it.
 */
#include "service/system_tray_icon.h"

#include <QDebug>
#include <QMenu>

#include "base/required_peer.h"
#include "base/system_info.h"
#include "service/signal_manager.h"

namespace service {

SystemTrayIcon::SystemTrayIcon(SignalManager* signal_manager) : QSystemTrayIcon(nullptr), menu_(new QMenu) {
  setObjectName(QStringLiteral("system_tray_icon"));
  const bool unity = base::IsUnityDesktop();
  if (unity) {
    setContextMenu(menu_);
  }
  connect(this, &QSystemTrayIcon::activated, this, &SystemTrayIcon::handleTrayActivated);
  if (base::HasPeer(signal_manager, "SystemTrayIcon", "signal manager") && unity) {
    // The page answers a right click with its tray menu, which rebuilds it in place.
    connect(signal_manager, &SignalManager::onUpdateSystemTrayContextMenu, this, &SystemTrayIcon::onRightClick);
  }
}

SystemTrayIcon::~SystemTrayIcon() {
  delete menu_;
}

void SystemTrayIcon::handleTrayActivated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    // Context becomes a right click and Trigger a click; double and middle clicks are dropped.
    case QSystemTrayIcon::Context: emit onRightClick(); break;
    case QSystemTrayIcon::Trigger: emit onClick(); break;
    default: break;
  }
}

}  // namespace service
