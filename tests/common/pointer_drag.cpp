#include "tests/common/pointer_drag.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QRect>
#include <QTest>
#include <QWidget>

#include "tests/common/program_output.h"
#include "ui/x11_util.h"

#include <X11/Xlib.h>

namespace tests {

namespace {

void xdotool(const QStringList& arguments) { programOutput(QStringLiteral("xdotool"), arguments); }

// Whether some client (the window manager, once it has taken a move or resize over)
// holds the pointer: a grab of our own then fails as already grabbed.
bool pointerGrabbedElsewhere() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    return false;
  }
  const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
  if (result == GrabSuccess) {
    XUngrabPointer(display, CurrentTime);
  }
  XCloseDisplay(display);
  return result == AlreadyGrabbed;
}

// Moves the display's pointer to a global position.
void pointerTo(const QPoint& global) {
  xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

}  // namespace

QString windowProperty(QWidget* w, const QString& property) {
  return programOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), property});
}

QPoint dragWith(QWidget* w, const QPoint& from, const QPoint& delta, const std::function<void()>& start) {
  pointerTo(from);
  if (!QTest::qWaitFor([&] { return QCursor::pos() == from; }, 30000)) {
    return QPoint();
  }
  xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  QCoreApplication::processEvents();
  start();
  const QRect before = ui::ServerGeometry(w);
  // The window manager takes the drag over asynchronously, and measures it from where
  // the pointer is when it does: the pointer moves only once the window manager holds
  // it, or the first part of the move would be lost on a loaded machine.
  if (!QTest::qWaitFor(pointerGrabbedElsewhere, 15000)) {
    qWarning("dragWith: the window manager never took the pointer over");
  }
  // Then nudge the pointer until the window follows, within one deadline overall.
  QElapsedTimer elapsed;
  elapsed.start();
  QPoint target = from + delta;
  for (int attempt = 0; elapsed.elapsed() < 20000 && ui::ServerGeometry(w) == before; ++attempt) {
    pointerTo(target);
    if (QTest::qWaitFor([&] { return ui::ServerGeometry(w) != before; }, 500)) {
      break;
    }
    target += QPoint(attempt % 2 ? -1 : 1, 0);
  }
  if (ui::ServerGeometry(w) == before) {
    qWarning("dragWith: the window did not follow the pointer within 20 s");
  }
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  return QCursor::pos() - from;
}

}  // namespace tests
