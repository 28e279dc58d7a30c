/*
 * Tests the X11 window helpers in ui against a running window manager. Edge hit testing is
 * table-driven. Window states come from rows of on/off actions paired with the _NET_WM_STATE atoms
 * each must set and clear. Other tests cover minimizing, window types, the XShape input region,
 * and move and resize driven through the window manager. Property changes arrive asynchronously,
 * so checks poll tests::windowProperty for up to 30 seconds.
 */
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <functional>

#include "tests/common/own_display.h"
#include "tests/common/pointer_drag.h"
#include "tests/common/program_output.h"
#include "tests/frame/frame_test.h"
#include "ui/x11_util.h"

using WindowAction = std::function<void(QWidget*)>;
// Registers the std::function alias so it can be used as a QTest data column.
Q_DECLARE_METATYPE(WindowAction)

void FrameTest::edgeHitTest_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<int>("mask");
  QTest::addColumn<bool>("cursor");
  // The masks are bit sums over a 10-pixel border: top 1, right 2, bottom 4, left 8, so the
  // top-left corner is 1+8=9 and the bottom-right is 2+4=6.
  QTest::newRow("top-left corner") << QSize(300, 200) << QPoint(0, 0) << 9 << true;
  QTest::newRow("right") << QSize(300, 200) << QPoint(295, 100) << 2 << true;
  QTest::newRow("inside") << QSize(300, 200) << QPoint(150, 100) << 0 << false;
  // The point on the far corner itself still counts as an edge, while one pixel beyond the right
  // side gives 0.
  QTest::newRow("bottom-right corner") << QSize(300, 200) << QPoint(300, 200) << 6 << true;
  QTest::newRow("right of the widget") << QSize(300, 200) << QPoint(301, 100) << 0 << false;
  // A point 5 pixels above the top still counts as the top edge.
  QTest::newRow("above the widget") << QSize(300, 200) << QPoint(150, -5) << 1 << true;
  // At 15 pixels wide, x=7 lies within 10 of both sides, giving 2+8=10, but no cursor is set for
  // that combination.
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
  // Restores the default cursor after SetEdgeCursor may have changed it.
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
  // Skip taskbar has no off action; the empty std::function makes the test check only that the
  // states are set.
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
    QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&w, "_NET_WM_STATE").contains(state), 30000);
  }
  // An empty std::function converts to false, so the clearing checks are skipped for that row.
  if (off) {
    off(&w);
    for (const QString& state : states) {
      QTRY_VERIFY_WITH_TIMEOUT(!tests::windowProperty(&w, "_NET_WM_STATE").contains(state), 30000);
    }
  }
}

void FrameTest::minimizeWindow() {
  QWidget w;
  w.setGeometry(100, 100, 320, 240);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  ui::MinimizeWindow(&w, true);
  // Minimizing must show up both as the ICCCM Iconic state and as the EWMH hidden atom.
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&w, "WM_STATE").contains("Iconic"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&w, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"), 30000);
}

void FrameTest::windowTypeMapsWindow() {
  QWidget w;
  w.setGeometry(100, 100, 200, 100);
  // Creates the native X window without showing it, so the next check confirms the widget is still
  // hidden.
  w.winId();
  QVERIFY(!w.isVisible());
  // Type 7 is expected to set the UTILITY atom and also to map the window, which xwininfo then
  // reports as viewable although show() was never called.
  ui::SetWindowType(&w, 7);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"),
                           30000);
  QTRY_VERIFY_WITH_TIMEOUT(
      tests::programOutput("xwininfo", {"-id", QString::number(w.winId())}).contains("Map State: IsViewable"), 30000);
  // Type 2 is expected to switch the same window to DOCK.
  ui::SetWindowType(&w, 2);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&w, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"),
                           30000);
}

void FrameTest::inputPassThrough() {
  QWidget w;
  w.setGeometry(100, 100, 320, 240);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Display* display = QX11Info::display();
  const auto inputShape = [&]() {
    // A count of -1 keeps the loop from running if the call fails; the rectangle array is freed
    // only when one was returned.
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
  // With pass-through on, the input region is empty, so input falls through the window.
  QCOMPARE(inputShape(), QList<QRect>());
  w.resize(250, 120);
  QTRY_COMPARE_WITH_TIMEOUT(w.size(), QSize(250, 120), 30000);
  ui::SetInputPassThrough(&w, false);
  // Turning pass-through off gives back a single rectangle the size of the window at that moment,
  // 250x120 after the resize, not the original 320x240.
  QCOMPARE(inputShape(), QList<QRect>{QRect(0, 0, 250, 120)});
}

void FrameTest::moveAndResizeThroughWindowManager() {
  // Outside the child environment, the test reruns itself on a private display and returns; only
  // the child does the dragging.
  if (!tests::onOwnDisplay("TG_FRAME_CHILD")) {
    tests::runOnOwnDisplay("TG_FRAME_CHILD", {QStringLiteral("moveAndResizeThroughWindowManager")});
    return;
  }
  QWidget w;
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setGeometry(200, 200, 300, 200);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));

  QRect before = ui::ServerGeometry(&w);
  // Drags from the centre by (120, 80) while MoveWindow hands the move to the window manager; the
  // return value is the distance actually moved.
  QPoint moved = tests::dragWith(&w, before.center(), QPoint(120, 80), [&w] { ui::MoveWindow(&w); });
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&w), before.translated(moved), 30000);
  // Requires a real move of at least 100 pixels, so a drag the window manager ignored cannot pass
  // with a zero offset.
  QVERIFY(moved.x() >= 100);

  before = ui::ServerGeometry(&w);
  // Starts 2 pixels inside the bottom-right corner so the press lands on the window.
  moved = tests::dragWith(&w, before.bottomRight() - QPoint(2, 2), QPoint(60, 40),
                          [&w] { ui::ResizeFromCorner(&w, QStringLiteral("bottomright")); });
  // A bottom-right resize must keep the top-left corner fixed and grow the size by exactly the
  // distance dragged.
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&w).topLeft(), before.topLeft(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&w).size(), before.size() + QSize(moved.x(), moved.y()), 30000);
  QVERIFY(moved.x() >= 40);
}
