/*
 * Checks where the volume popup opens relative to an anchor point, how it clamps volumes to 0–100
 * and sizes its rail and slide, and which volumes mouse presses report through volumeChanged.
 */
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/volume_window.h"

// The popup opens below an anchor in the top 61 pixels and above it elsewhere; the
// slider follows the volume, and presses report volumes from the pointer's x.
void WindowsTest::volumePopupPlacesAndSlides() {
  ui::VolumeWindow popup(tests::windowPeers().skinManager);
  popup.popup(QPoint(500, 60));
  QVERIFY(QTest::qWaitForWindowExposed(&popup));
  QVERIFY(popup.isBelow());
  // With an anchor of (500, 60), the popup is expected 62 pixels to the left and 25 below, at
  // (438, 85).
  QCOMPARE(popup.pos(), QPoint(438, 85));
  QCOMPARE(popup.rail()->y(), 13);
  QCOMPARE(popup.rail()->width(), 16);
  QCOMPARE(popup.slide()->pos(), QPoint(2, 13));
  popup.hide();
  popup.popup(QPoint(500, 61));
  QVERIFY(!popup.isBelow());
  // One pixel lower, at y 61, it flips above the anchor: 61 − 48 gives the expected y of 13.
  QCOMPARE(popup.pos(), QPoint(438, 13));
  QCOMPARE(popup.rail()->y(), 6);
  popup.setVolume(150);
  QCOMPARE(popup.volume(), 100);
  QCOMPARE(popup.rail()->width(), 103);
  // In every case checked here, the slide's x is 14 less than the rail width: 16→2, 103→89 and
  // 59→45.
  QCOMPARE(popup.slide()->x(), 89);
  popup.setVolume(-5);
  QCOMPARE(popup.volume(), 0);
  popup.setVolume(50);
  QCOMPARE(popup.rail()->width(), 59);
  QCOMPARE(popup.slide()->x(), 45);

  QSignalSpy changed(&popup, &ui::VolumeWindow::volumeChanged);
  // Presses at x 19 and 20 both report 0, 21 reports 1, and 107 and 108 both report 100, so both
  // ends are clamped.
  for (int x : {19, 20, 21, 107, 108}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&popup, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&popup, &release);
  }
  QStringList reported;
  // The reported volumes are turned into strings so that all five can be compared in one QCOMPARE.
  for (const auto& args : changed) reported << args.at(0).toString();
  QCOMPARE(reported, (QStringList{"0", "0", "1", "100", "100"}));
  // Without a press nothing is reported; a right press starts no drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&popup, &move);
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(60, 20), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&popup, &right);
  QCOMPARE(changed.size(), 5);
}
