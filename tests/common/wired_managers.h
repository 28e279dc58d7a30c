#pragma once

#include <QList>

#include "app/manager_wiring.h"
#include "app/managers.h"
#include "native/peers.h"

class Application;

namespace qtcef {
class SchemeHandler;
}

namespace tests {

// The program's managers that one test program needs, made, wired and deleted by the
// program's own wiring place: the managers asked for and those they use, in the
// program's creation order, deleted in its deletion order. The members are the
// managers (null: not made).
class WiredManagers : public Managers {
 public:
  // application: where the end of the main loop goes when the window manager's last
  // window closes (null: nowhere). scheme_handler: handed the storage manager.
  explicit WiredManagers(const QList<ManagerId>& wanted = {}, Application* application = nullptr,
                         qtcef::SchemeHandler* scheme_handler = nullptr);
  ~WiredManagers();

  WiredManagers(const WiredManagers&) = delete;
  WiredManagers& operator=(const WiredManagers&) = delete;

  // More managers (and what they use), as far as they do not exist yet.
  void create(const QList<ManagerId>& wanted);
  // Deletes these managers while the others go on (their threads keep running).
  void destroy(const QList<ManagerId>& which);
  // Deletes every manager as the program does at shut-down.
  void destroyAll();

  // The peers for a web window made by the test: the services the bridge objects use
  // and the window manager as their window opener, made first where missing.
  native::Peers peers();

  ManagerWiring& wiring() { return wiring_; }

 private:
  ManagerWiring wiring_;
};

}  // namespace tests
