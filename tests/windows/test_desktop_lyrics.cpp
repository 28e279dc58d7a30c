#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "app/application.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "tests/common/own_display.h"
#include "tests/common/pointer_drag.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/desktop_lyrics_unlock_window.h"
#include "ui/views/flat_button.h"
#include "ui/views/icon_button.h"
#include "ui/views/lrc_compound_frame.h"
#include "ui/x11_util.h"

namespace {

// The rectangles where the window takes pointer input (none: clicks fall through).
QList<QRect> inputShape(QWidget* w) {
  int count = -1;
  int ordering = 0;
  XRectangle* rects =
      XShapeGetRectangles(QX11Info::display(), static_cast<Window>(w->winId()), ShapeInput, &count, &ordering);
  QList<QRect> result;
  for (int i = 0; i < count; ++i) result << QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  if (rects) XFree(rects);
  return result;
}

// A desktop lyrics window shown at (200, 200) with a playing line-timed lyric.
struct Lyrics {
  Lyrics() : window(tests::windowPeers()) {
    tests::managers().skinManager->changeSkin("default", "default", QColor());
    tests::managers().settingsManager->setValue("UIDesktopLyrics", "window-position", QPoint(200, 200));
    emit tests::managers().lrcManager->setLyrics("[00:01.00]a line of lyrics to point at\n[00:09.00]next\n", QString());
    window.resize(700, window.height());
    window.setLyricsVisible(true);
    exposed = QTest::qWaitForWindowExposed(&window);
    emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::PlayingState);
    emit tests::managers().mediaPlayer->mediaPositionChanged(2000);
  }
  ~Lyrics() { emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::StoppedState); }
  QPoint onText() const {
    const QRect text = window.lrcFrame()->textBounds();
    return QPoint(text.left() + 30, text.center().y());
  }
  ui::DesktopLyrics window;
  bool exposed = false;
};

}  // namespace

void WindowsTest::lyricsWindowTypeAndStacking() {
  Lyrics l;
  QVERIFY(l.exposed);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&l.window, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"),
                           10000);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&l.window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), 10000);
  QVERIFY(tests::windowProperty(&l.window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
  QCOMPARE(l.window.objectName(), QStringLiteral("desktop_lyrics"));
  // The window is the frame's height and the toolbar's 41 pixels.
  QCOMPARE(l.window.height(), l.window.lrcFrame()->height() + 41);
  l.window.setTopMost(false);
  QTRY_VERIFY_WITH_TIMEOUT(!tests::windowProperty(&l.window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), 10000);
  // The window manager's close request leaves it open; only the page hides it.
  l.window.close();
  QVERIFY(l.window.isVisible());
  l.window.setLyricsVisible(false);
  QVERIFY(!l.window.isVisible());
}

// A position saved on a screen that is gone opens the window at the built-in one; every
// move is stored.
void WindowsTest::savedPositionOffScreenFallsBack() {
  ui::DesktopLyrics window(tests::windowPeers());
  tests::managers().settingsManager->setValue("UIDesktopLyrics", "window-position", QPoint(5000, 4000));
  window.setLyricsVisible(true);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&window).topLeft(), QPoint(300, 300), 10000);
  window.move(350, 320);
  QTRY_COMPARE_WITH_TIMEOUT(tests::managers().settingsManager->value("UIDesktopLyrics", "window-position").toPoint(),
                            QPoint(350, 320), 10000);
}

// Away from the pointer the window lets clicks through and hides its toolbar; resting on
// the lyrics shows it and takes clicks, whose buttons reach the hub.
void WindowsTest::hoverShowsToolbarAndButtonsReachHub() {
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  Lyrics l;
  QVERIFY(l.exposed);
  QTRY_VERIFY_WITH_TIMEOUT(!l.window.toolbarFrame()->isVisible(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(inputShape(&l.window), QList<QRect>(), 10000);
  QVERIFY(tests::pointerTo(l.onText()));
  QTRY_VERIFY_WITH_TIMEOUT(l.window.toolbarFrame()->isVisible(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!inputShape(&l.window).isEmpty(), 10000);

  QSignalSpy lock(tests::managers().signalManager, &service::SignalManager::onLrcRequestLock);
  QSignalSpy next(tests::managers().signalManager, &service::SignalManager::onPlayNext);
  QSignalSpy pause(tests::managers().signalManager, &service::SignalManager::onRequestPause);
  const QList<ui::IconButton*> buttons = l.window.toolbarButtons();
  for (int index : {3, 5, 2}) {
    QVERIFY(tests::pointerTo(buttons.at(index)->mapToGlobal(QPoint(10, 10))));
    tests::click(1);
  }
  QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(lock.size(), 1, 10000);
  // Playing, the play button is checked; a click unchecks it and asks for a pause.
  QTRY_COMPARE_WITH_TIMEOUT(pause.size(), 1, 10000);

  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  QTRY_VERIFY_WITH_TIMEOUT(!l.window.toolbarFrame()->isVisible(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(inputShape(&l.window), QList<QRect>(), 10000);
}

// Locked, a click on the lyrics reaches the window below; the unlock window shows at the
// window's top from its middle while the pointer is on it, and unlocks.
void WindowsTest::lockedClicksFallThrough() {
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  struct Underneath : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } below;
  below.setGeometry(100, 100, 1000, 500);
  below.show();
  QVERIFY(QTest::qWaitForWindowExposed(&below));
  Lyrics l;
  QVERIFY(l.exposed);
  l.window.setLock(true);
  QVERIFY(!l.window.toolbarFrame()->isVisible());
  QCOMPARE(inputShape(&l.window), QList<QRect>());
  QVERIFY(tests::pointerTo(l.onText()));
  ui::DesktopLyricsUnlockWindow* unlock = l.window.unlockWindow();
  QTRY_VERIFY_WITH_TIMEOUT(unlock->isVisible(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(unlock).topLeft(),
                            QPoint(l.window.x() + l.window.width() / 2, l.window.y()), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(unlock, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"),
                           10000);
  tests::click(1);
  QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, 10000);

  QSignalSpy unlocked(tests::managers().signalManager, &service::SignalManager::onLrcRequestUnlock);
  QVERIFY(tests::pointerTo(unlock->unlockButton()->mapToGlobal(QPoint(10, 10))));
  tests::click(1);
  QTRY_COMPARE_WITH_TIMEOUT(unlocked.size(), 1, 10000);
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  QTRY_VERIFY_WITH_TIMEOUT(!unlock->isVisible(), 10000);
  l.window.setLock(false);
}

// The wheel goes to the page with the button held; a drag on the lyrics moves the window.
void WindowsTest::wheelAndDrag() {
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  Lyrics l;
  QVERIFY(l.exposed);
  QVERIFY(tests::pointerTo(l.onText()));
  QTRY_VERIFY_WITH_TIMEOUT(!inputShape(&l.window).isEmpty(), 10000);
  QSignalSpy wheel(tests::managers().signalManager, &service::SignalManager::onLrcRequestMouseScroll);
  tests::click(4);
  QTRY_COMPARE_WITH_TIMEOUT(wheel.size(), 1, 10000);
  QCOMPARE(QVariant(wheel.at(0)).toStringList().join(","), QStringLiteral("0,120,0,120"));
  tests::click(5);
  QTRY_COMPARE_WITH_TIMEOUT(wheel.size(), 2, 10000);
  QCOMPARE(QVariant(wheel.at(1)).toStringList().join(","), QStringLiteral("0,-120,0,-120"));

  // The window hands the drag to the window manager from its own press handler, so the
  // press is let through before the pointer moves.
  QRect before;
  const QPoint moved = tests::dragWith(&l.window, l.onText(), QPoint(80, 60), [&] {
    QTest::qWait(500);
    before = ui::ServerGeometry(&l.window);
  });
  QVERIFY(moved.manhattanLength() > 50);
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&l.window).topLeft(), before.topLeft() + moved, 10000);
}
