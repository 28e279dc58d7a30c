#include "tests/webhost/webhost_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "channel/channel.h"
#include "channel/quoted_json.h"
#include "qtcef/browser/bridge_endpoint.h"

// Answers and events reach the page as the scripts "onCallReturn(<id>, <payload>);" and
// "onSignalEmit("<name>", <payload>);" would: the same functions, with the same values,
// in the order they were sent. The scripts themselves are the yardstick: the test runs
// them in the page and compares what they hand over with what the bridge delivers.
void TestWebhost::nativeMessagesReachThePageAsTheirScriptsWould() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  const QString tricky = QStringLiteral("q\"b\\s/\n\t\x01 中文 \U0001F600 \u200B\u2028 \U000E0067 end");
  const QList<ProcessMessage> messages = {
      {"CallReturn", {3, "\"[1]\" "}},
      {"SignalEmit", {"os.onGetDiskSpace", "\"[]\" "}},
      {"CallReturn", {-2, channel::toQuotedJson(QJsonArray{tricky, 1.5, true, QJsonValue()})}},
      {"SignalEmit", {"player.onplaystate", channel::toQuotedJson(QJsonArray{QJsonObject{{tricky, tricky}}})}},
      // Not a literal: as a script it would not even parse, so nothing runs.
      {"CallReturn", {4, "\"[1]"}},
      {"SignalEmit", {"app.onwebmessage", "\"[\\\"\\u00e9\\x41\\v\" "}},
      {"MethodCall", {"app.exit", "[]", 0}},
      {"CallReturn", {2147483647, "\"[]\"\n"}},
  };
  QString expected_scripts;
  for (const ProcessMessage& m : messages) {
    if (m.name == QLatin1String("CallReturn")) {
      expected_scripts += QStringLiteral("onCallReturn(") + QString::number(m.intArgument(0)) +
                          QStringLiteral(", ") + m.stringArgument(1) + QStringLiteral(");");
    } else if (m.name == QLatin1String("SignalEmit")) {
      expected_scripts += QStringLiteral("onSignalEmit(\"") + m.stringArgument(0) + QStringLiteral("\", ") +
                          m.stringArgument(1) + QStringLiteral(");");
    }
    // Each script on its own, as each was run on its own: one that does not parse
    // runs nothing and keeps nothing else from running.
    expected_scripts += QStringLiteral("\n//--\n");
  }
  const QString recorder = QStringLiteral(
      "window.received = [];"
      "window.onCallReturn = (...a) => received.push(['onCallReturn', ...a]);"
      "window.onSignalEmit = (...a) => received.push(['onSignalEmit', ...a]);");
  QVariant expected = evalJs(page, recorder + QStringLiteral("for (const s of %1.split('\\n//--\\n')) {"
                                                             " try { (0, eval)(s); } catch (e) {} }"
                                                             " JSON.stringify(received)")
                                                  .arg(QString::fromUtf8(
                                                      QJsonDocument(QJsonArray{expected_scripts})
                                                          .toJson(QJsonDocument::Compact)
                                                          .mid(1)
                                                          .chopped(1))));
  QCOMPARE(QJsonDocument::fromJson(expected.toString().toUtf8()).array().size(), 6);

  evalJs(page, recorder);
  for (const ProcessMessage& m : messages) {
    view->sendProcessMessage(m);
  }
  QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, QStringLiteral("JSON.stringify(received)")).toString(),
                            expected.toString(), kTimeoutMs);
}

// Messages sent while a new document is loading are held until its listeners are on,
// then delivered in order; a page that is not the program's own gets nothing.
void TestWebhost::messagesWaitForTheNextDocument() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  const QMetaObject::Connection during_load = connect(page, &QWebEnginePage::loadStarted, view.get(), [&view] {
    for (const char* text : {"one", "two", "three"}) {
      emit view->channel()->app->onwebmessage(QString::fromLatin1(text));
    }
  });
  page->triggerAction(QWebEnginePage::Reload);
  QVERIFY(loaded.wait(kTimeoutMs));
  QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, QStringLiteral("JSON.stringify(events)")).toString(),
                            QStringLiteral("[[\"message\",\"one\"],[\"message\",\"two\"],[\"message\",\"three\"]]"),
                            kTimeoutMs);
  disconnect(during_load);

  auto* endpoint = page->findChild<qtcef::BridgeEndpoint*>();
  QVERIFY(endpoint);
  QSignalSpy events(endpoint, &qtcef::BridgeEndpoint::eventEmitted);
  QSignalSpy answers(endpoint, &qtcef::BridgeEndpoint::callReturned);
  emit view->channel()->app->onwebmessage(QStringLiteral("own"));
  QCOMPARE(events.count(), 1);
  page->setHtml(QStringLiteral("<html><body>remote</body></html>"), QUrl(QStringLiteral("http://remote.invalid/")));
  QVERIFY(loaded.wait(kTimeoutMs));
  emit view->channel()->app->onwebmessage(QStringLiteral("remote"));
  view->sendProcessMessage({"CallReturn", {0, "\"[]\" "}});
  QCOMPARE(events.count(), 1);
  QCOMPARE(answers.count(), 0);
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
  QCOMPARE(bound, channel::methodNameList() + channel::syncMethodNameList());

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
                   // A call the native side refuses (a number for a flag): only the test answers it.
                   "channel.call('player.setLineMode', (...a) => events.push(['answer', ...a]), [1]);"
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
