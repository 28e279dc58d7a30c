#include "tests/webhost/webhost_test.h"

void TestWebhost::scriptForMessage_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QVariantList>("arguments");
  QTest::addColumn<QString>("script");
  QTest::newRow("answer") << "CallReturn" << QVariantList{3, "\"[1]\" "} << "onCallReturn(3, \"[1]\" );";
  QTest::newRow("negative id") << "CallReturn" << QVariantList{-2, "\"[]\" "} << "onCallReturn(-2, \"[]\" );";
  QTest::newRow("event") << "SignalEmit" << QVariantList{"os.onGetDiskSpace", "\"[]\" "}
                         << "onSignalEmit(\"os.onGetDiskSpace\", \"[]\" );";
  QTest::newRow("other") << "MethodCall" << QVariantList{"app.exit", "[]", 0} << QString();
}

void TestWebhost::scriptForMessage() {
  QFETCH(QString, name);
  QFETCH(QVariantList, arguments);
  QFETCH(QString, script);
  QCOMPARE(qtcef::RenderProcessHandler::scriptForMessage(ProcessMessage{name, arguments}), script);
}

// Window functions: every name is bound, each call sends "MethodCall" with the next id,
// bad calls throw and send nothing.
void TestWebhost::pageCallsReachNative() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);

  const QStringList bound = evalJs(page, QStringLiteral("Object.keys(window).filter((k) => k.includes('.') ||"
                                                        " /^(encode|encrypt|serial)/.test(k))"))
                                .toStringList();
  QCOMPARE(bound, qtcef::methodNameList() + qtcef::syncMethodNameList());

  QCOMPARE(evalJs(page, QStringLiteral("window['player.setLineMode']('[true]')")).toInt(), 0);
  QCOMPARE(evalJs(page, QStringLiteral("(() => { try { window['player.setLineMode'](); } catch (e) {"
                                       " return e.message; } })()"))
               .toString(),
           QStringLiteral("Argument count mismatch, expecting 1"));
  QCOMPARE(evalJs(page, QStringLiteral("(() => { try { window['player.setLineMode'](true); } catch (e) {"
                                       " return e.message; } })()"))
               .toString(),
           QStringLiteral("Argument 0 should be a string."));
  QCOMPARE(evalJs(page, QStringLiteral("window['app.log']('[\"x\"]')")).toInt(), 1);

  ProcessMessage first = nextCall(calls);
  QCOMPARE(first.name, QStringLiteral("MethodCall"));
  QCOMPARE(first.arguments, (QVariantList{"player.setLineMode", "[true]", 0}));
  ProcessMessage second = nextCall(calls);
  QCOMPARE(second.arguments, (QVariantList{"app.log", "[\"x\"]", 1}));
}

// channel.call() as the page uses it: names are normalised and five calls have their
// arguments repaired on the way.
void TestWebhost::channelCallSends_data() {
  QTest::addColumn<QString>("call");
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("json");
  QTest::newRow("page's object name") << "channel.call('audioplayer.play', () => {}, [])"
                                      << "audio_player.play" << "[]";
  QTest::newRow("tray icon") << "channel.call('trayicon.setToolTip', () => {}, ['t'])"
                             << "tray_icon.setToolTip" << "[\"t\"]";
  QTest::newRow("favour as numbers") << "channel.call('player.setFavour', () => {}, ['1', '12'])"
                                     << "player.setFavour" << "[1,null]";
  QTest::newRow("fonts wrapped") << "channel.call('os.checkNativeSupportFonts', () => {}, ['a', 'b'])"
                                 << "os.checkNativeSupportFonts" << "[[\"a\",\"b\"]]";
  QTest::newRow("clear cache null") << "channel.call('storage.clearCache', () => {}, [null])"
                                    << "storage.clearCache" << "[[]]";
  QTest::newRow("clear cache path") << "channel.call('storage.clearCache', () => {}, ['/p'])"
                                    << "storage.clearCache" << "[\"/p\"]";
}

void TestWebhost::channelCallSends() {
  QFETCH(QString, call);
  QFETCH(QString, method);
  QFETCH(QString, json);
  auto view = openPage();
  QVERIFY(view);
  QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);
  // An unknown name sends nothing: the marker call after it comes first.
  evalJs(view->browser()->page(), QStringLiteral("channel.call('player.play', () => {}, []); ") + call);
  const ProcessMessage message = nextCall(calls);
  QCOMPARE(message.stringArgument(0), method);
  QCOMPARE(message.stringArgument(1), json);
}

// Answers and events reach the page's callbacks and listeners.
void TestWebhost::nativeMessagesRunListeners() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);

  evalJs(page, QStringLiteral(
                   "channel.registerCall('audioplayer.onPlayState', (...a) => events.push(['play', ...a]));"
                   "channel.call('player.setLineMode', (...a) => events.push(['answer', ...a]), [true]);"
                   "channel.call('os.getDiskSpace', (...a) => events.push(['space1', ...a]), ['/']);"
                   "channel.call('os.getDiskSpace', (...a) => events.push(['space2', ...a]), ['/']);"));
  const int call_id = nextCall(calls).intArgument(2);
  const int query_id = nextCall(calls).intArgument(2);

  view->sendProcessMessage({"SignalEmit", {"audio_player.onPlayState", "\"[1,\\\"x\\\"]\" "}});
  view->sendProcessMessage({"CallReturn", {call_id, "\"[[\\\"a\\\",\\\"b\\\"]]\" "}});
  // The query answers through its event; its id has no callback.
  view->sendProcessMessage({"CallReturn", {query_id, "\"[99]\" "}});
  view->sendProcessMessage({"SignalEmit", {"os.onGetDiskSpace", "\"[5]\" "}});
  view->sendProcessMessage({"SignalEmit", {"player.onNobody", "\"[]\" "}});

  QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, QStringLiteral("JSON.stringify(events)")).toString(),
                            QStringLiteral("[[\"play\",1,\"x\"],[\"answer\",\"a\",\"b\"],[\"space2\",5]]"),
                            kTimeoutMs);
}

// After a native popup menu, the next click in the page asks to hide it, once.
void TestWebhost::popupMenuClickHidesMenuOnce() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);
  evalJs(page, QStringLiteral("channel.call('winhelper.popupMenu', () => {}, [{}]);"
                              "setTimeout(() => { document.body.click(); document.body.click();"
                              " channel.call('app.log', () => {}, ['marker']); }, 0);"));
  QCOMPARE(nextCall(calls).stringArgument(0), QStringLiteral("winhelper.popupMenu"));
  QCOMPARE(nextCall(calls).stringArgument(0), QStringLiteral("winhelper.hidePopupMenu"));
  QCOMPARE(nextCall(calls).stringArgument(0), QStringLiteral("app.log"));
}

// The synchronous helpers answer at once; an error comes back as the exception.
void TestWebhost::syncHelpers() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  const QString token = evalJs(page, QStringLiteral("channel.encryptId('12')")).toString();
  QCOMPARE(token.size(), 24);
  QVERIFY(token.endsWith(QLatin1String("==")));
  QCOMPARE(evalJs(page, QStringLiteral("channel.serialData('a') === window.serialData2('a')")).toBool(), true);
  QCOMPARE(evalJs(page, QStringLiteral("channel.serialData('0123456789abcde').length")).toInt(), 32);
  QCOMPARE(evalJs(page, QStringLiteral("(() => { try { channel.serialData(5); } catch (e) {"
                                       " return e.message; } })()"))
               .toString(),
           QStringLiteral("Argument 0 should be a string"));
  QCOMPARE(evalJs(page, QStringLiteral("(() => { try { window.encryptId(); } catch (e) {"
                                       " return e.message; } })()"))
               .toString(),
           QStringLiteral("Argument count mismatch, expecting 1"));
}
