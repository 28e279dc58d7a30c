/*
 * Drives native::WinHelper, the channel's winhelper object, both through the dispatcher and by
 * direct calls, and checks the window it acts on. It covers title, opacity, size limits, position
 * and stay-on-top, show states that wait for the page to load, raising and destroying, the
 * resize-done report, launching another web window through the shared window manager, and
 * clipboard text and file lists.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::windowGeometryAndState() {
  ui::WebView window(peers());
  channel::Channel& ch = *window.webview()->channel();
  native::WinHelper* wh = ch.winhelper;
  // The escaped quotes in the JSON argument become real quotes in the title.
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowTitle", "[\"歌 \\\"1\\\"\"]"), ch));
  QCOMPARE(window.windowTitle(), QStringLiteral("歌 \"1\""));
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowOpacity", "[0.5]"), ch));
  QVERIFY(qAbs(wh->getWindowOpacity() - 0.5) < 0.01);
  // An empty maximum map leaves the maximum unlimited.
  wh->setWindowSizeLimit({{"x", 300}, {"y", 200}}, {});
  QCOMPARE(window.minimumSize(), QSize(300, 200));
  QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  // A -1 in the minimum leaves the whole minimum as it was, y included, while the full maximum map
  // applies.
  wh->setWindowSizeLimit({{"x", -1}, {"y", 10}}, {{"x", 900}, {"y", 700}});
  QCOMPARE(window.minimumSize(), QSize(300, 200));
  QCOMPARE(window.maximumSize(), QSize(900, 700));

  wh->setWindowPosition({{"x", 40}, {"y", 50}, {"width", 640}, {"height", 480}, {"topmost", true}});
  QCOMPARE(window.pos(), QPoint(40, 50));
  QCOMPARE(window.size(), QSize(640, 480));
  QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(wh->getWindowPosition(), (QVariantMap{{"x", 40}, {"y", 50}, {"width", 640}, {"height", 480}, {"topmost", true}}));
  // Width without height leaves the size; no "topmost" unpins the window, and the
  // position then reports its real state.
  wh->setWindowPosition({{"x", 10}, {"width", 800}, {"height", 0}});
  // The absent y is taken as -1.
  QCOMPARE(window.pos(), QPoint(10, -1));
  QCOMPARE(window.size(), QSize(640, 480));
  QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(wh->getWindowPosition().value("topmost").toBool(), false);
}

void BridgeTest::showWindowWaitsForThePage() {
  ui::WebView window(peers());
  native::WinHelper* wh = window.webview()->channel()->winhelper;
  QSignalSpy tray(wired_->signalManager, &service::SignalManager::onUpdateSystemTrayContextMenu);
  QSignalSpy play(wired_->signalManager, &service::SignalManager::onPlayLocalMusic);
  QSignalSpy status(wh, &native::WinHelper::onSizeStatus);
  {
    MessageCapture capture;
    // Before loadingFinished, showWindow changes nothing and logs one message.
    wh->showWindow(QStringLiteral("show"));
    QVERIFY(!window.isVisible());
    QCOMPARE(MessageCapture::messages(), QStringList{"D:web page not fully loaded, ignore window state"});
  }
  QCOMPARE(tray.count(), 0);
  // loadingFinished shows the window by itself, without a tray update, as the count at the hide
  // shows.
  wh->loadingFinished();
  QVERIFY(window.isVisible());
  QCOMPARE(play.count(), 0);  // not the main window
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  wh->showWindow(QStringLiteral("hide"));
  QVERIFY(!window.isVisible());
  QCOMPARE(tray.count(), 1);
  QCOMPARE(wh->getWindowInfo("status"), (QVariantMap{{"visible", false}, {"status", "hidden"}}));
  {
    MessageCapture capture;
    // State names are case-sensitive and fullscreen is not one of them; each unknown state warns
    // and leaves the window and tray alone.
    wh->showWindow(QStringLiteral("Show"));
    wh->showWindow(QStringLiteral("fullscreen"));
    QCOMPARE(MessageCapture::warnings(), (QStringList{"[WinHelper]::showWindow() unknown state:  \"Show\"",
                                                      "[WinHelper]::showWindow() unknown state:  \"fullscreen\""}));
  }
  QCOMPARE(tray.count(), 1);
  QVERIFY(!window.isVisible());
  wh->showWindow(QStringLiteral("show"));
  QTRY_VERIFY(window.isVisible());
  QCOMPARE(wh->getWindowInfo("status"), (QVariantMap{{"visible", true}, {"status", "restore"}}));

  // A maximised window reports its state and size after the resize.
  status.clear();
  wh->showWindow(QStringLiteral("maximize"));
  QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 10000);
  // onSizeStatus carries state, width and height; the width check rejects a report made before the
  // maximised resize.
  QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && status.last().at(0).toString() == QLatin1String("maximize") &&
                               status.last().at(1).toInt() == window.width() &&
                               status.last().at(2).toInt() == window.height() && window.width() > 640,
                           10000);
  QCOMPARE(wh->getWindowInfo("status").value("status").toString(), QStringLiteral("maximize"));

  // zoom minimises the window, as its reported status shows.
  wh->showWindow(QStringLiteral("zoom"));
  QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
  QCOMPARE(wh->getWindowInfo("status").value("status").toString(), QStringLiteral("minimize"));
  // Four tray updates: the hide, then the show, maximize and zoom; the ignored and unknown calls
  // added none.
  QCOMPARE(tray.count(), 4);
  wh->initMainWindow();
  QVERIFY(window.is_main_window_);
  wh->loadingFinished();
  QCOMPARE(play.count(), 0);  // no media file on this command line
}

void BridgeTest::raiseAndDestroy() {
  // A QPointer is used because destroyWindow deletes the window later, and the test must see it
  // go.
  QPointer<ui::WebView> window = new ui::WebView(peers());
  channel::Channel& ch = *window->webview()->channel();
  // Unlike showWindow, raising does not wait for the page to load.
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.bringWindowToTop", "[]"), ch));
  QVERIFY(window->isVisible());
  const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.destroyWindow", "[]", 9), ch);
  QVERIFY(answer);
  // The call is answered with its id before the window is gone.
  QCOMPARE(answer->intArgument(0), 9);
  QVERIFY(!window->isVisible());
  // The deletion is deferred to the event loop, so the pointer clears only after waiting.
  QTRY_VERIFY(window.isNull());
}

void BridgeTest::sizeWindowDoneReportsTheEdges() {
  ui::WebView window(peers());
  native::WinHelper* wh = window.webview()->channel()->winhelper;
  window.setGeometry(30, 40, 500, 300);
  QSignalSpy done(wh, &native::WinHelper::onsizeWindowDone);
  // Switching resizing off reports the edges at once, with right and bottom one past the last
  // pixel, so right minus left is the width.
  window.setResizable(false);
  QCOMPARE(done.count(), 1);
  const QVariantMap edges = done.at(0).at(0).toMap();
  QCOMPARE(edges.value("right").toInt() - edges.value("left").toInt(), window.width());
  QCOMPARE(edges.value("bottom").toInt() - edges.value("top").toInt(), window.height());
  QCOMPARE(edges.value("left").toInt(), window.x());
}

void BridgeTest::launchWindowOpensAWebWindow() {
  ui::WebView window(peers());
  channel::Channel& ch = *window.webview()->channel();
  QVERIFY(channel::MethodDispatcher::dispatch(
      methodCall("winhelper.launchWindow", "[\"vireola://vireola/bridge-test/page.html\",null,{\"resizable\":false}]"), ch));
  // The window manager lists launched windows; the test's own window is not among them.
  QCOMPARE(wired_->windowManager->windows().size(), 1);
  ui::WebView* launched = wired_->windowManager->windows().at(0);
  QVERIFY(launched != &window);
  QVERIFY(launched->webview()->channel() != &ch);
  // Hidden until its own page reports itself loaded.
  QTRY_VERIFY_WITH_TIMEOUT(launched->isVisible(), 60000);
  QStringList errors;
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall("winhelper.launchWindow", "[\"x\",\"position\",{}]"), ch, &errors));
  QCOMPARE(errors, QStringList{"Cannot cast arg1 to QVariantMap for native::WinHelper::launchWindow."});
  // The refused launch opened no window.
  QCOMPARE(wired_->windowManager->windows().size(), 1);
  // The test deletes the launched window itself.
  delete launched;
}

void BridgeTest::clipboard() {
  ui::WebView window(peers());
  channel::Channel& ch = *window.webview()->channel();
  native::WinHelper* wh = ch.winhelper;
  QClipboard* clipboard = QApplication::clipboard();
  QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setClipBoardData", "[\"hello 你好\"]"), ch));
  QTRY_COMPARE(clipboard->text(), QStringLiteral("hello 你好"));
  const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.getClipBoardData", "[]"), ch);
  QVERIFY(answer);
  QCOMPARE(payloadArray(answer->stringArgument(1)), QJsonArray{"hello 你好"});

  // A cut request leaves the clipboard text as it was.
  wh->setFilesToClipboard(QStringLiteral("cut"), {"/home/u/x.mp3"});
  QCOMPARE(clipboard->text(), QStringLiteral("hello 你好"));
  QVERIFY(channel::MethodDispatcher::dispatch(
      methodCall("winhelper.setFilesToClipboard", "[\"copy\",[\"/home/u/a.mp3\",\"/home/u/b c.mp3\"]]"), ch));
  QTRY_VERIFY(clipboard->mimeData()->hasFormat("x-special/gnome-copied-files"));
  const QMimeData* data = clipboard->mimeData();
  // The file list format puts the operation on the first line, then one percent-encoded file URL
  // per line; the plain text and the URL list carry the same files.
  QCOMPARE(data->data("x-special/gnome-copied-files"),
           QByteArray("copy\nfile:///home/u/a.mp3\nfile:///home/u/b%20c.mp3"));
  QCOMPARE(data->text(), QStringLiteral("/home/u/a.mp3\n/home/u/b c.mp3"));
  QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile("/home/u/a.mp3"), QUrl::fromLocalFile("/home/u/b c.mp3")}));
}
