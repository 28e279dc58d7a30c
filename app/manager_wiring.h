#pragma once

#include <QHash>
#include <QList>

#include <functional>

#include "app/managers.h"
#include "native/peers.h"
#include "ui/views/native_window_peers.h"

class Application;

namespace qtcef {
class SchemeHandler;
}

// The program's managers, in their creation order.
enum class ManagerId {
  signalManager,
  logManager,
  threadManager,
  settingsManager,
  resourcesManager,
  commandLine,
  feedbackManager,
  keybinder,
  localMusicManager,
  localMusicSlave,
  albumCoverCache,
  downloadManager,
  skinManager,
  mediaPlayerCache,
  mediaMetadata,
  mediaPlayer,
  dbusManager,
  cookieJar,
  urlManager,
  systemTrayIcon,
  popupMenuManager,
  processManager,
  storageManager,
  lrcManager,
  proxyManager,
  desktopLyrics,
  miniPlayer,
  windowManager,
};

inline uint qHash(ManagerId id, uint seed = 0) {
  return ::qHash(static_cast<int>(id), seed);
}

// The one place that wires the program. It creates the managers in creation order,
// puts each one that works on a worker thread onto its thread, hands each the peers
// it uses (by constructor for peers created before it, by setter for those created
// after it) and connects them; it deletes them in deletion order. The table in
// manager_wiring.cpp shows every manager, its thread and who talks to whom.
class ManagerWiring {
 public:
  // managers: the set to fill and empty (not owned). application: where the end of the
  // main loop goes when the last window has closed (may be null). scheme_handler: the
  // page scheme's handler, which serves from the storage manager (may be null).
  ManagerWiring(Managers& managers, Application* application, qtcef::SchemeHandler* scheme_handler);

  // Creates the managers asked for (every built one when empty) and every manager they
  // use, as far as they do not exist yet, in creation order.
  void create(const QList<ManagerId>& wanted = {});
  // Deletes the managers named (all when empty) that exist, in deletion order. Those on
  // a worker thread go once that thread has finished the work in hand.
  void destroy(const QList<ManagerId>& which = {});

  // The services the bridge objects of a web window use; the window opener is left to
  // the window manager, which is it.
  native::Peers nativePeers() const;
  // The services the desktop lyrics window and the mini player use.
  ui::NativeWindowPeers nativeWindowPeers() const;
  // The managers nativePeers() fills.
  static QList<ManagerId> nativePeerManagers();

  static QList<ManagerId> creationOrder();
  static QList<ManagerId> deletionOrder();
  // The member's name, as in Managers.
  static const char* name(ManagerId id);
  // False for the managers this program does not have yet: their members stay null.
  static bool isBuilt(ManagerId id);

  // Told of each manager right after its creation and right before its deletion.
  std::function<void(ManagerId)> created;
  std::function<void(ManagerId)> deleting;

 private:
  Managers& managers_;
  Application* application_;
  qtcef::SchemeHandler* scheme_handler_;
};
