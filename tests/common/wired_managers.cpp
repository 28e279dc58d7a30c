/*
 * Forwards each call to a ManagerWiring that fills this object's manager members; the destructor
 * deletes them all.
 */
#include "tests/common/wired_managers.h"

#include "ui/window_manager.h"

namespace tests {

WiredManagers::WiredManagers(const QList<ManagerId>& wanted, Application* application,
                             qtcef::SchemeHandler* scheme_handler)
    : wiring_(*this, application, scheme_handler) {
  // An empty list makes nothing here, and likewise for destroy.
  if (!wanted.isEmpty()) {
    wiring_.create(wanted);
  }
}

WiredManagers::~WiredManagers() {
  destroyAll();
}

void WiredManagers::create(const QList<ManagerId>& wanted) {
  wiring_.create(wanted);
}

void WiredManagers::destroy(const QList<ManagerId>& which) {
  if (!which.isEmpty()) {
    wiring_.destroy(which);
  }
}

void WiredManagers::destroyAll() {
  wiring_.destroy();
}

native::Peers WiredManagers::peers() {
  // The window manager is created first so that it exists before it is set as the peers' window
  // opener.
  wiring_.create({ManagerId::windowManager});
  native::Peers peers = wiring_.nativePeers();
  peers.windowOpener = windowManager;
  return peers;
}

}  // namespace tests
