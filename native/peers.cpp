/*
 * Checks a required peer: it asserts in debug builds, logs a critical line when the peer is null,
 * and returns whether it was present.
 */
#include "native/peers.h"

#include <QDebug>

namespace native {

bool RequirePeer(const void* peer, const char* object, const char* name) {
  Q_ASSERT_X(peer, object, name);
  if (!peer) {
    qCritical() << "[" << object << "] was given no" << name;
  }
  return peer != nullptr;
}

}  // namespace native
