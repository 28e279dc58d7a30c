/*
 * Logs and asserts on a null peer; where Q_ASSERT_X is compiled out, only the log line and the
 * false result remain.
 */
#include "base/required_peer.h"

#include <QDebug>
#include <QtGlobal>

namespace base {

bool HasPeer(const void* peer, const char* owner, const char* peer_name) {
  if (peer) {
    return true;
  }
  qCritical() << "[Wiring]" << owner << "has no" << peer_name;
  Q_ASSERT_X(peer, owner, peer_name);
  return false;
}

}  // namespace base
