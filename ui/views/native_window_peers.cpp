/*
 * Checks a required service pointer: asserts in debug builds, logs a critical message when it is
 * null, and returns whether it is present.
 */
#include "ui/views/native_window_peers.h"

#include <QDebug>

namespace ui {

bool RequirePeer(const void* peer, const char* window, const char* name) {
  Q_ASSERT_X(peer, window, name);
  if (!peer) {
    qCritical() << "[" << window << "] was given no" << name;
  }
  return peer != nullptr;
}

}  // namespace ui
