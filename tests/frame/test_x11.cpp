#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <functional>

#include "tests/frame/frame_test.h"
#include "ui/x11_util.h"

using WindowAction = std::function<void(QWidget*)>;
Q_DECLARE_METATYPE(WindowAction)

namespace {

QString run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) {
    return QString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString windowProperty(QWidget* w, const QString& property) {
  return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), property});
}

void xdotool(const QStringList& arguments) {
  run(QStringLiteral("xdotool"), arguments);
}

void pointerTo(const QPoint& global) {
  xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Frame-independent geometry of the widget's window, as the X server has it.
QRect serverGeometry(QWidget* w) {
  Display* display = QX11Info::display();
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(display, static_cast<Window>(w->winId()), QX11Info::appRootWindow(), 0, 0, &x, &y, &child);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, static_cast<Window>(w->winId()), &attributes);
  return QRect(x, y, attributes.width, attributes.height);
}

// Presses the first button at `from`, lets `start` hand the drag to the window manager,
// then moves the pointer by `delta` until the window manager follows it and releases.
// Answers the pointer's movement while the window manager had the drag.
QPoint dragWith(QWidget* w, const QPoint& from, const QPoint& delta, const std::function<void()>& start) {
  pointerTo(from);
  if (!QTest::qWaitFor([&] { return QCursor::pos() == from; }, 30000)) {
    return QPoint();
  }
  xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  QCoreApplication::processEvents();
  start();
  const QRect before = serverGeometry(w);
  // The window manager takes the drag over asynchronously: nudge the pointer until the
  // window follows.
  QPoint target = from + delta;
  for (int attempt = 0; attempt < 60 && serverGeometry(w) == before; ++attempt) {
    pointerTo(target);
    if (QTest::qWaitFor([&] { return serverGeometry(w) != before; }, 500)) {
      break;
    }
    target += QPoint(attempt % 2 ? -1 : 1, 0);
  }
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  return QCursor::pos() - from;
}

}  // namespace

void FrameTest::edgeHitTest_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<int>("mask");
  QTest::addColumn<bool>("cursor");
  QTest::newRow("top-left corner") << QSize(300, 200) << QPoint(0, 0) << 9 << true;
  QTest::newRow("right") << QSize(300, 200) << QPoint(295, 100) << 2 << true;
  QTest::newRow("inside") << QSize(300, 200) << QPoint(150, 100) << 0 << false;
  QTest::newRow("bottom-right corner") << QSize(300, 200) << QPoint(300, 200) << 6 << true;
  QTest::newRow("right of the widget") << QSize(300, 200) << QPoint(301, 100) << 0 << false;
  QTest::newRow("above the widget") << QSize(300, 200) << QPoint(150, -5) << 1 << true;
  QTest::newRow("narrow: left and right") << QSize(15, 200) << QPoint(7, 100) << 10 << false;
}

void FrameTest::edgeHitTest() {
  QFETCH(QSize, size);
  QFETCH(QPoint, point);
  QFETCH(int, mask);
  QFETCH(bool, cursor);
  QWidget w;
  w.resize(size);
  QCOMPARE(ui::EdgeHitTest(&w, point.x(), point.y(), 10), mask);
  QCOMPARE(ui::IsOnEdge(&w, point.x(), point.y(), 10), mask != 0);
  QCOMPARE(ui::SetEdgeCursor(&w, point.x(), point.y(), 10), cursor);
  ui::ResetCursorShape(&w);
}

void FrameTest::windowStates_data() {
  QTest::addColumn<WindowAction>("on");
  QTest::addColumn<WindowAction>("off");
  QTest::addColumn<QStringList>("states");
  QTest::newRow("maximized") << WindowAction(ui::MaximizeWindow)
                             << WindowAction(ui::UnmaximizeWindow)
                             << QStringList{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
  QTest::newRow("full screen") << WindowAction([](QWidget* w) { ui::SetFullScreen(w, true); })
                               << WindowAction([](QWidget* w) { ui::SetFullScreen(w, false); })
                               << QStringList{"_NET_WM_STATE_FULLSCREEN"};
  QTest::newRow("on top") << WindowAction([](QWidget* w) { ui::SetStaysOnTop(w, true); })
                          << WindowAction([](QWidget* w) { ui::SetStaysOnTop(w, false); })
                          << QStringList{"_NET_WM_STATE_ABOVE"};
  QTest::newRow("skip taskbar") << WindowAction(ui::SetSkipTaskbar) << WindowAction()
                                << QStringList{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
}

void FrameTest::windowStates() {
  QFETCH(WindowAction, on);
  QFETCH(WindowAction, off);
  QFETCH(QStringList, states);
  QWidget w;
  w.setGeometry(100, 100, 320, 240);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  on(&w);
  for (const QString& state : states) {
    QTRY_VERIFY_WITH_TIMEOUT(windowProperty(&w, "_NET_WM_STATE").contains(state), 30000);
  }
  if (off) {
    off(&w);
    for (const QString& state : states) {
      QTRY_VERIFY_WITH_TIMEOUT(!windowProperty(&w, "_NET_WM_STATE").contains(state), 30000);
    }
  }
}

void FrameTest::minimizeWindow() {
  QWidget w;
  w.setGeometry(100, 100, 320, 240);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  ui::MinimizeWindow(&w, true);
  QTRY_VERIFY_WITH_TIMEOUT(windowProperty(&w, "WM_STATE").contains("Iconic"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(windowProperty(&w, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"), 30000);
}

void FrameTest::windowTypeMapsWindow() {
  QWidget w;
  w.setGeometry(100, 100, 200, 100);
  w.winId();
  QVERIFY(!w.isVisible());
  ui::SetWindowType(&w, 7);
  QTRY_VERIFY_WITH_TIMEOUT(windowProperty(&w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(
      run("xwininfo", {"-id", QString::number(w.winId())}).contains("Map State: IsViewable"), 30000);
  ui::SetWindowType(&w, 2);
  QTRY_VERIFY_WITH_TIMEOUT(windowProperty(&w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"), 30000);
}

void FrameTest::inputPassThrough() {
  QWidget w;
  w.setGeometry(100, 100, 320, 240);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Display* display = QX11Info::display();
  const auto inputShape = [&]() {
    int count = -1;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, static_cast<Window>(w.winId()), ShapeInput, &count, &ordering);
    QList<QRect> result;
    for (int i = 0; i < count; ++i) {
      result << QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    if (rects) {
      XFree(rects);
    }
    return result;
  };
  ui::SetInputPassThrough(&w, true);
  QCOMPARE(inputShape(), QList<QRect>());
  w.resize(250, 120);
  QTRY_COMPARE_WITH_TIMEOUT(w.size(), QSize(250, 120), 30000);
  ui::SetInputPassThrough(&w, false);
  QCOMPARE(inputShape(), QList<QRect>{QRect(0, 0, 250, 120)});
}

void FrameTest::moveAndResizeThroughWindowManager() {
  if (qgetenv("TG_FRAME_CHILD") != "own-display") {
    // The pointer is shared by everything on a display, tests running in parallel
    // included: the drags run in a child run of this test, on an X server and a window
    // manager of its own.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QVERIFY(xvfb.waitForStarted(30000));
    while (!xvfb.canReadLine()) {
      QVERIFY(xvfb.waitForReadyRead(30000));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed());
    environment.insert(QStringLiteral("TG_FRAME_CHILD"), QStringLiteral("own-display"));
    environment.insert(QStringLiteral("TMPDIR"), QDir::homePath());
    QProcess window_manager;
    window_manager.setProcessEnvironment(environment);
    window_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(window_manager.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, environment)
            .contains(QStringLiteral("window id")),
        30000);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("moveAndResizeThroughWindowManager")});
    const bool finished = child.waitForFinished(300000);
    const QByteArray output = child.readAll();
    window_manager.terminate();
    window_manager.waitForFinished(30000);
    xvfb.terminate();
    xvfb.waitForFinished(30000);
    QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    return;
  }
  QWidget w;
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setGeometry(200, 200, 300, 200);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));

  QRect before = serverGeometry(&w);
  QPoint moved = dragWith(&w, before.center(), QPoint(120, 80), [&w] { ui::MoveWindow(&w); });
  QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(&w), before.translated(moved), 30000);
  QVERIFY(moved.x() >= 100);

  before = serverGeometry(&w);
  moved = dragWith(&w, before.bottomRight() - QPoint(2, 2), QPoint(60, 40),
                   [&w] { ui::ResizeFromCorner(&w, QStringLiteral("bottomright")); });
  QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(&w).topLeft(), before.topLeft(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(&w).size(), before.size() + QSize(moved.x(), moved.y()), 30000);
  QVERIFY(moved.x() >= 40);
}
