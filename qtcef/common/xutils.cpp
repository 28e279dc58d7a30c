/*
 * Replaces Xlib's default X error handlers, which end the process. Protocol errors are logged
 * through qDebug with their type, serial and codes and then ignored. I/O errors are ignored
 * silently.
 */
#include "qtcef/common/xutils.h"

#include <QDebug>

#include <X11/Xlib.h>

namespace qtcef {

namespace {

int onXError(Display* display, XErrorEvent* event) {
  qDebug().nospace() << "X error received: type " << event->type << ", serial " << event->serial << ", error_code "
                     << int(event->error_code) << ", request_code " << int(event->request_code) << ", minor_code "
                     << int(event->minor_code);
  // Xlib ignores the return value of this handler.
  return 0;
}

int onXIOError(Display* display) {
  return 0;
}

}  // namespace

void installXErrorHandlers() {
  XSetErrorHandler(onXError);
  XSetIOErrorHandler(onXIOError);
}

}  // namespace qtcef
