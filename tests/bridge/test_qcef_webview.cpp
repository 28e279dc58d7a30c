#include "tests/bridge/bridge_test.h"

#include <memory>

void BridgeTest::pageCallsAndEvents() {
  ui::WebView window(peers());
  QCefWebview* webview = window.webview();
  QCOMPARE(webview->channel()->winhelper->window(), &window);
  window.resize(400, 300);
  window.load(QUrl(QStringLiteral("vireola://vireola/bridge-test/page.html")));
  QVERIFY(webview->browser());
  // The page reports what it saw in its title: a JSON list of [tag, arguments].
  const tests::PageLog page(webview);
  QTRY_VERIFY_WITH_TIMEOUT(page.entries().size() == 1, 60000);
  QCOMPARE(page.entries().at(0), QJsonValue(QJsonArray{"loaded", QJsonArray()}));
  QVERIFY(window.isVisible());  // the page's loadingFinished shows its window

  MessageCapture capture;
  // Refused calls first: calls run in order, so by the time the good ones are answered
  // an answer to these would have come.
  page.run(QStringLiteral(
      "callAndReport('bad type', 'winhelper.setWindowTitle', [5]);"
      "callAndReport('bad count', 'winhelper.getWindowPosition', [1]);"
      "callAndReport('info', 'winhelper.getWindowInfo', ['status']);"
      "callAndReport('title', 'winhelper.setWindowTitle', ['Garden \\u{1F600}']);"));
  QTRY_COMPARE_WITH_TIMEOUT(page.entries().size(), 3, 30000);
  QCOMPARE(page.entries().at(1),
           QJsonValue(QJsonArray{"info", QJsonArray{QJsonObject{{"visible", true}, {"status", "restore"}}}}));
  QCOMPARE(page.entries().at(2), QJsonValue(QJsonArray{"title", QJsonArray()}));
  QCOMPARE(window.windowTitle(), QStringLiteral("Garden ") + QString::fromUcs4(U"\U0001F600"));
  const QStringList warnings = MessageCapture::warnings();
  QVERIFY(warnings.contains("RUNTIME ERROR:winhelper.setWindowTitleCannot cast arg0 to QString for native::WinHelper::setWindowTitle.\n"));
  QVERIFY(warnings.contains("RUNTIME ERROR:winhelper.getWindowPositionArguments count mismatch(native::WinHelper::getWindowPosition), expecting 0.\n"));
  QVERIFY(warnings.contains("TODO: Implement this slot:winhelper.setWindowTitle"));

  // An event emitted natively runs the page's listener with the same text: quotes,
  // backslashes, Chinese, emoji and a character Qt does not print included.
  const QString text = QString::fromUcs4(U"say \"hi\" \\ 你好 \U0001F600 \U000E0001 end");
  emit webview->channel()->app->onwebmessage(text);
  QTRY_COMPARE_WITH_TIMEOUT(page.entries().size(), 4, 30000);
  QCOMPARE(page.entries().at(3), QJsonValue(QJsonArray{"event", QJsonArray{text}}));
}

// Full screen goes through the window manager and comes back to the state before it.
void BridgeTest::fullscreen_data() {
  QTest::addColumn<bool>("maximized");
  QTest::newRow("from normal") << false;
  QTest::newRow("from maximized") << true;
}

void BridgeTest::fullscreen() {
  QFETCH(bool, maximized);
  ui::WebView window(peers());
  channel::Channel& ch = *window.webview()->channel();
  window.setGeometry(60, 60, 480, 320);
  // Hidden, the window ignores the request.
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.enterFullscreen", "[]"), ch));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(!windowStates(&window).contains("_NET_WM_STATE_FULLSCREEN"));
  if (maximized) {
    window.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 30000);
  }
  const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.enterFullscreen", "[]", 11), ch);
  QVERIFY(answer);
  QCOMPARE(payloadArray(answer->stringArgument(1)), QJsonArray());
  QTRY_VERIFY_WITH_TIMEOUT(windowStates(&window).contains("_NET_WM_STATE_FULLSCREEN"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(window.isFullScreen(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.screen()->size(), 30000);

  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.exitFullscreen", "[]"), ch));
  QTRY_VERIFY_WITH_TIMEOUT(!windowStates(&window).contains("_NET_WM_STATE_FULLSCREEN"), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(windowStates(&window).contains("_NET_WM_STATE_MAXIMIZED_HORZ"), maximized, 30000);
  QTRY_COMPARE_WITH_TIMEOUT(window.isMaximized(), maximized, 30000);
  if (!maximized) {
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(480, 320), 30000);
  }
  MessageCapture capture;
  QStringList errors;
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall("winhelper.exitFullscreen", "[true]"), ch, &errors));
  QCOMPARE(errors, QStringList{"Arguments count mismatch(native::WinHelper::exitFullscreen), expecting 0."});
}

// The page's title bar and grip hand the pointer to the window manager, which moves or
// resizes the window with it.
void BridgeTest::dragAndSizeThroughWindowManager_data() {
  QTest::addColumn<QString>("call");
  QTest::addColumn<QString>("json");
  QTest::addColumn<QPoint>("grip");  // where the button goes down, from the bottom right
  QTest::addColumn<QPoint>("delta");
  QTest::addColumn<QPoint>("moves");  // per pointer pixel: 1 moves that coordinate
  QTest::addColumn<QPoint>("grows");  // per pointer pixel: 1 grows that size
  QTest::addColumn<bool>("resize");   // the end of the drag is reported as a resize's end
  QTest::newRow("drag") << "winhelper.dragWindow" << "[]" << QPoint(150, 100) << QPoint(120, 80) << QPoint(1, 1)
                        << QPoint(0, 0) << false;
  QTest::newRow("right edge") << "winhelper.sizeWindow" << "[\"right\"]" << QPoint(2, 100) << QPoint(70, 40)
                              << QPoint(0, 0) << QPoint(1, 0) << true;
  QTest::newRow("bottom right corner") << "winhelper.sizeWindow" << "[\"bottomright\"]" << QPoint(2, 2)
                                       << QPoint(60, 40) << QPoint(0, 0) << QPoint(1, 1) << true;
}

void BridgeTest::dragAndSizeThroughWindowManager() {
  if (!tests::onOwnDisplay("TG_BRIDGE_CHILD")) {
    tests::runOnOwnDisplay("TG_BRIDGE_CHILD", {QStringLiteral("dragAndSizeThroughWindowManager:") +
                                               QString::fromLatin1(QTest::currentDataTag())});
    return;
  }
  QFETCH(QString, call);
  QFETCH(QString, json);
  QFETCH(QPoint, grip);
  QFETCH(QPoint, delta);
  QFETCH(QPoint, moves);
  QFETCH(QPoint, grows);
  QFETCH(bool, resize);
  ui::WebView window(peers());
  channel::Channel& ch = *window.webview()->channel();
  window.setGeometry(200, 200, 300, 200);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QRect before = ui::ServerGeometry(&window);
  QSignalSpy done(ch.winhelper, &native::WinHelper::onsizeWindowDone);
  bool answered = false;
  const QPoint moved = tests::dragWith(&window, before.bottomRight() - grip, delta, [&] {
    answered = bool(channel::MethodDispatcher::dispatch(methodCall(call, json), ch));
  });
  QVERIFY(answered);
  QVERIFY(qAbs(moved.x()) >= delta.x() / 2);
  const QPoint shift(moved.x() * moves.x(), moved.y() * moves.y());
  const QSize growth(moved.x() * grows.x(), moved.y() * grows.y());
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(&window), QRect(before.topLeft() + shift, before.size() + growth), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), ui::ServerGeometry(&window), 30000);
  if (!resize) {
    QCOMPARE(done.count(), 0);
    return;
  }
  // The window manager holds the pointer until the button goes up, yet the page still
  // hears that its resize has ended, once, with the new edges.
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  const QVariantMap edges = done.at(0).at(0).toMap();
  QCOMPARE(QRect(QPoint(edges.value("left").toInt(), edges.value("top").toInt()),
                 QPoint(edges.value("right").toInt() - 1, edges.value("bottom").toInt() - 1)),
           window.geometry());
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
  QCOMPARE(done.count(), 1);
}

// The first page the program shows gives the main window its size, limits and title,
// centres it and shows it.
void BridgeTest::entryPagePreparesTheMainWindow() {
  ui::WebView window(peers());
  window.load(QUrl(QStringLiteral("vireola://vireola/pub/checkdata.html")));
  QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 60000);
  QVERIFY(window.is_main_window_);
  QCOMPARE(window.windowTitle(), QStringLiteral("Tune Garden"));
  const QRect available = window.screen()->availableGeometry();
  const QSize size(qMin(1000, available.width()), qMin(680, available.height()));
  QCOMPARE(window.minimumSize(), QSize(qMin(800, size.width()), qMin(560, size.height())));
  QTRY_COMPARE_WITH_TIMEOUT(window.size(), size, 30000);
  QTRY_VERIFY_WITH_TIMEOUT((window.geometry().center() - available.center()).manhattanLength() <= 2, 30000);
  // The page marks itself started once it has shown the window.
  auto started = std::make_shared<bool>(false);
  QTRY_VERIFY_WITH_TIMEOUT(([&window, started] {
                             window.webview()->browser()->page()->runJavaScript(
                                 QStringLiteral("document.body.dataset.ready === 'true'"),
                                 [started](const QVariant& value) { *started = value.toBool(); });
                             return *started;
                           })(),
                           30000);
}

// The widget's channel goes with it, and with it every forwarder.
void BridgeTest::channelLivesWithItsWidget() {
  auto* window = new ui::WebView(peers());
  QPointer<channel::Channel> ch = window->webview()->channel();
  QPointer<QObject> winhelper = ch->winhelper;
  QVERIFY(ch && winhelper);
  delete window;
  QVERIFY(ch.isNull());
  QVERIFY(winhelper.isNull());
}
