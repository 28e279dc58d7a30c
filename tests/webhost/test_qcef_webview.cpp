#include "tests/webhost/webhost_test.h"

// Closing the widget closes its browser, which is reported once it is gone.
void TestWebhost::closingReportsBrowserClosed() {
  auto view = openPage();
  QVERIFY(view);
  QPointer<QWebEngineView> browser = view->browser();
  QSignalSpy closed(view.get(), &QCefWebview::cefWindowClosed);
  view->close();
  QVERIFY(closed.wait(kTimeoutMs));
  QVERIFY(!browser);
  QVERIFY(!view->browser());

  // A widget deleted while its browser is still closing is not called back.
  auto second = openPage();
  QVERIFY(second);
  QPointer<QWebEngineView> second_browser = second->browser();
  second->close();
  second.reset();
  QTRY_VERIFY_WITH_TIMEOUT(!second_browser, kTimeoutMs);
}

void TestWebhost::closingWithoutBrowser() {
  QCefWebview view(nullptr, peers());
  QSignalSpy closed(&view, &QCefWebview::cefWindowClosed);
  view.show();
  QVERIFY(view.close());
  QTest::qWait(0);
  QCOMPARE(closed.count(), 0);
}
