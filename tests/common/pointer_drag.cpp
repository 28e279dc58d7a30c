#include "tests/common/pointer_drag.h"

#include <QCoreApplication>
#include <QCursor>
#include <QRect>
#include <QTest>
#include <QWidget>

#include "tests/common/program_output.h"
#include "ui/x11_util.h"

namespace tests {

namespace {

void xdotool(const QStringList& arguments) { programOutput(QStringLiteral("xdotool"), arguments); }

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
  // The window manager takes the drag over asynchronously: nudge the pointer until the
  // window follows.
  QPoint target = from + delta;
  for (int attempt = 0; attempt < 60 && ui::ServerGeometry(w) == before; ++attempt) {
    pointerTo(target);
    if (QTest::qWaitFor([&] { return ui::ServerGeometry(w) != before; }, 500)) {
      break;
    }
    target += QPoint(attempt % 2 ? -1 : 1, 0);
  }
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  return QCursor::pos() - from;
}

}  // namespace tests
