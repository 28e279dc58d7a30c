#pragma once

namespace tests {

// Sends the X server a request that fails (a window that does not exist) and waits for
// the answer; returns false without an X11 connection.
bool causeXError();

}  // namespace tests
