/*
 * Checks ui::WebView as a window: full screen requested by its page, its flags, its top-most and
 * resizable settings, size propagation to the embedded QCefWebview, and moves between window
 * states made through Qt.
 */
#include "tests/webhost/webhost_test.h"

// A full-screen request of the page reaches the window, and so does leaving it.
void TestWebhost::fullScreenReachesWindow() {
  ui::WebView window(peers());
  window.resize(800, 600);
  window.raiseWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
  window.load(kTestPage);
  QCefWebview* view = window.webview();
  QSignalSpy loaded(view->browser()->page(), &QWebEnginePage::loadFinished);
  QVERIFY(loaded.wait(kTimeoutMs));
  QSignalSpy changes(view, &QCefWebview::fullscreenChanged);
  clickElement(view, QStringLiteral("fullscreen"));
  QVERIFY(changes.wait(kTimeoutMs));
  QCOMPARE(changes.takeFirst().at(0).toBool(), true);
  QTRY_VERIFY_WITH_TIMEOUT(window.isFullScreen(), kTimeoutMs);
  evalJs(view->browser()->page(), QStringLiteral("document.exitFullscreen()"));
  // takeFirst emptied the spy, so a size of 1 means exactly one further change, the exit.
  QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kTimeoutMs);
  QCOMPARE(changes.takeFirst().at(0).toBool(), false);
  QTRY_VERIFY_WITH_TIMEOUT(!window.isFullScreen(), kTimeoutMs);
}

void TestWebhost::webViewState() {
  ui::WebView window(peers());
  // Masking off Qt::WindowType_Mask leaves only the hint bits, which must be FramelessWindowHint
  // and nothing else.
  QCOMPARE(window.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
  QSignalSpy size_done(&window, &ui::WebView::onSizeWindowDone);
  window.setResizable(false);
  // onSizeWindowDone is emitted within setResizable itself, so the count is checked without
  // waiting.
  QCOMPARE(size_done.count(), 1);

  window.setTopMost(true);
  QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Changing the stay-on-top hint on a hidden window does not show it.
  QVERIFY(!window.isVisible());
  window.raiseWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
  window.setTopMost(false);
  QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Changing window flags through Qt hides a shown widget, so this checks that the window is
  // visible again after the hint is cleared.
  QVERIFY(window.isVisible());

  window.resize(300, 200);
  // The webview takes the window's size later, not within resize, hence the polling.
  QTRY_COMPARE_WITH_TIMEOUT(window.webview()->size(), QSize(300, 200), kTimeoutMs);
}

// The window states go through the window manager; full screen returns to the state
// it was entered from.
void TestWebhost::webViewWindowStates() {
  ui::WebView window(peers());
  window.resize(300, 200);
  window.exitFullscreen();  // hidden: nothing happens
  QVERIFY(!window.isVisible());
  window.raiseWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&window, kTimeoutMs));

  window.showMaximized();
  QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), kTimeoutMs);
  window.enterFullscreen();
  QTRY_VERIFY_WITH_TIMEOUT(window.isFullScreen(), kTimeoutMs);
  window.exitFullscreen();
  QTRY_VERIFY_WITH_TIMEOUT(!window.isFullScreen() && window.isMaximized(), kTimeoutMs);

  window.showNormal();
  QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), kTimeoutMs);
  window.enterFullscreen();
  QTRY_VERIFY_WITH_TIMEOUT(window.isFullScreen(), kTimeoutMs);
  window.exitFullscreen();
  QTRY_VERIFY_WITH_TIMEOUT(!window.isFullScreen() && !window.isMaximized(), kTimeoutMs);

  window.showMinimized();
  QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), kTimeoutMs);
}
