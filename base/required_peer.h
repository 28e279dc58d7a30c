#pragma once

namespace base {

// Checks a peer that the wiring place should have handed over. A missing peer is a
// wiring fault, never a state to carry on in silently: it stops a debug build at once
// and logs a critical line naming the owner and the peer in every build. Returns
// whether the peer is there, so that the caller can leave the work undone.
bool HasPeer(const void* peer, const char* owner, const char* peer_name);

}  // namespace base
