/*
 * Sends a failing X request on the application's X11 connection, so tests can check that X error
 * handlers keep the program alive.
 */
#include "tests/webhost/x_error.h"

#include <QX11Info>

#include <X11/Xlib.h>

namespace tests {

bool causeXError() {
  Display* display = QX11Info::display();
  if (!display) {
    return false;
  }
  XMapWindow(display, 0x7ffffff0);
  // XSync flushes the request and waits for the server, so the error arrives before this returns.
  XSync(display, False);
  return true;
}

}  // namespace tests
