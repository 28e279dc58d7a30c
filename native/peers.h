#pragma once

namespace service {
class Keybinder;
class PopupMenuManager;
class SystemTrayIcon;
}  // namespace service

namespace native {

// The services behind the bridge objects, handed in by the wiring place. A bridge object
// that is asked for a service it was not given fails loudly.
struct Peers {
  service::Keybinder* keybinder = nullptr;
  service::PopupMenuManager* popup_menu_manager = nullptr;
  service::SystemTrayIcon* system_tray_icon = nullptr;
};

}  // namespace native
