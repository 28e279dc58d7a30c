#pragma once

#include <QSystemTrayIcon>

class QMenu;

namespace service {

class SignalManager;

// The program's one notification-area icon (StatusNotifierItem or XEmbed, as Qt finds
// the desktop's tray). Reports clicks; on the Unity desktop it also carries the tray
// menu that the page keeps up to date. Starts hidden. Main thread only.
class SystemTrayIcon : public QSystemTrayIcon {
  Q_OBJECT

 public:
  // signal_manager: the hub whose tray-menu updates become right clicks on Unity.
  explicit SystemTrayIcon(SignalManager* signal_manager);
  ~SystemTrayIcon() override;

  // The tray menu; attached to the icon only on Unity.
  QMenu* trayMenu() const { return menu_; }

 signals:
  void onClick();
  void onRightClick();

 private slots:
  void handleTrayActivated(QSystemTrayIcon::ActivationReason reason);

 private:
  QMenu* menu_;
};

}  // namespace service
