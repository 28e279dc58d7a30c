#pragma once

#include <QByteArray>
#include <QStringList>

namespace tests {

// The pointer is shared by everything on a display, tests running in parallel included:
// a test that drags runs again as a child of itself, on an X server and a window manager
// of its own. The child finds `variable` set to "own-display" in its environment.
bool onOwnDisplay(const char* variable);

// Starts a private Xvfb and openbox, runs this test program with `arguments` there and
// fails the current test when the child does not pass.
void runOnOwnDisplay(const char* variable, const QStringList& arguments);

}  // namespace tests
