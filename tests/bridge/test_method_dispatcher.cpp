/*
 * Exercises MethodDispatcher::dispatch, which takes a message and a channel and returns an answer
 * that tests false when the call is refused. A MethodCall that names a page function, with JSON
 * argument text that parses and fits the method's parameters, is answered with a CallReturn
 * holding the call id and the quoted JSON result. Refusals log warnings, read through
 * MessageCapture, and when an error list is passed, count and type reasons are written into it.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::refusesWhatIsNotACall() {
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  MessageCapture capture;
  // A SignalEmit is refused even with a real method name and arguments, and it logs nothing; the
  // one warning counted below comes from the argument-less MethodCall.
  QVERIFY(!channel::MethodDispatcher::dispatch({QStringLiteral("SignalEmit"), {"winhelper.getWindowOpacity", "[]", 1}}, ch));
  QVERIFY(!channel::MethodDispatcher::dispatch({QStringLiteral("MethodCall"), {}}, ch));
  QCOMPARE(MessageCapture::warnings().size(), 1);  // the empty JSON text
  QVERIFY(MessageCapture::warnings().at(0).startsWith(QLatin1String("JSON Error:")));
}

void BridgeTest::badJsonIsNeverAnswered_data() {
  QTest::addColumn<QString>("json");
  QTest::newRow("empty") << "";
  QTest::newRow("open bracket") << "[";
  QTest::newRow("bare number") << "5";
  QTest::newRow("bare string") << "\"a\"";
  QTest::newRow("garbage") << "]]}{\x01";
  QTest::newRow("truncated object") << "{\"a\":";
  QTest::newRow("trailing comma") << "[1,]";
  QTest::newRow("deep nesting") << QString(2000, QLatin1Char('['));
}

void BridgeTest::badJsonIsNeverAnswered() {
  QFETCH(QString, json);
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  MessageCapture capture;
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall(QStringLiteral("winhelper.getWindowOpacity"), json), ch));
  QCOMPARE(MessageCapture::warnings().size(), 1);
  // Each refusal logs exactly one warning, with quoted text after the prefix.
  QVERIFY(MessageCapture::warnings().at(0).startsWith(QLatin1String("JSON Error: \"")));
}

// Whatever text arrives, a call is answered exactly when it is well-formed JSON whose
// arguments fit the method; nothing else happens to the program.
void BridgeTest::malformedTextIsNeverAnswered() {
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  const QByteArray good = "[\"a \\\"title\\\"\"]";
  QList<QByteArray> texts;
  // Every proper prefix of the valid call, from empty to one character short.
  for (int cut = 0; cut < good.size(); ++cut) texts << good.left(cut);
  // Edits draw from JSON punctuation, digits, keyword letters, escape characters, a control byte
  // and bytes that are not valid UTF-8 on their own.
  const QByteArray alphabet = "[]{}\",:0123456789.-+eEtruefalsn\\u \x01\xff\xc3";
  // A fixed seed gives the same 3000 mutated texts on every run, so a failure repeats.
  QRandomGenerator random(20261214);
  for (int i = 0; i < 3000; ++i) {
    QByteArray text = good;
    const int edits = 1 + random.bounded(4);
    for (int e = 0; e < edits; ++e) {
      const int at = random.bounded(text.size() + 1);
      const char c = alphabet.at(random.bounded(alphabet.size()));
      switch (random.bounded(3)) {
        case 0: text.insert(at, c); break;
        case 1: if (at < text.size()) text.remove(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    texts << text;
  }
  MessageCapture capture;
  int answered = 0;
  for (const QByteArray& text : texts) {
    // Invalid bytes are replaced during decoding, so the check below parses exactly the text the
    // dispatcher receives.
    const QString json = QString::fromUtf8(text);
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    const QJsonArray arguments = document.array();
    // setWindowTitle takes one argument and accepts a string or a bool for it; a number, null,
    // array or object is refused.
    const bool fits = !document.isNull() && arguments.size() == 1 &&
                      (arguments.at(0).isString() || arguments.at(0).isBool());
    const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowTitle", json), ch);
    QVERIFY2(bool(answer) == fits, text.constData());
    if (answer) {
      // setWindowTitle returns nothing, so the answer carries the quoted empty array.
      QCOMPARE(answer->stringArgument(1), QStringLiteral("\"[]\" "));
      ++answered;
    }
  }
  // Both outcomes must occur, so the mutations neither all break the call nor all keep it valid.
  QVERIFY(answered > 0 && answered < texts.size());
}

void BridgeTest::unknownNamesAreNeverAnswered_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("unknown") << "winhelper.noSuchMethod";
  QTest::newRow("empty") << "";
  QTest::newRow("letter case") << "winhelper.getwindowopacity";
  // Page names use the channel's property names; the object name audioplayer is not one of them.
  QTest::newRow("object name") << "audioplayer.getVolume";
  QTest::newRow("not built yet") << "app.querySkinPackets";
}

void BridgeTest::unknownNamesAreNeverAnswered() {
  QFETCH(QString, name);
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  MessageCapture capture;
  // The list is pre-filled so that the check below shows dispatch clears it even when it adds no
  // reason.
  QStringList errors{"stale"};
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall(name, "[]"), ch, &errors));
  QVERIFY(errors.isEmpty());
  QCOMPARE(MessageCapture::warnings(), QStringList{"TODO: Implement this slot:" + name});
}

void BridgeTest::refusedCallsCollectTheirReasons_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("json");
  QTest::addColumn<QStringList>("errors");
  const QString wh = QStringLiteral("native::WinHelper::");
  QTest::newRow("count") << "winhelper.getWindowPosition" << "[1]"
                         << QStringList{"Arguments count mismatch(" + wh + "getWindowPosition), expecting 0."};
  QTest::newRow("string for title") << "winhelper.setWindowTitle" << "[5]"
                                    << QStringList{"Cannot cast arg0 to QString for " + wh + "setWindowTitle."};
  QTest::newRow("bool for opacity") << "winhelper.setWindowOpacity" << "[true]"
                                    << QStringList{"Cannot cast arg0 to number for " + wh + "setWindowOpacity."};
  // Only the first argument that fails is reported: 2 is no map either, yet only arg0 appears.
  QTest::newRow("first bad argument only") << "winhelper.setWindowSizeLimit" << "[1,2]"
                                           << QStringList{"Cannot cast arg0 to QVariantMap for " + wh + "setWindowSizeLimit."};
  // A null inside the list fails the QStringList cast, and the reason names arg1.
  QTest::newRow("second argument") << "winhelper.setFilesToClipboard" << "[\"copy\",[null]]"
                                   << QStringList{"Cannot cast arg1 to QStringList for " + wh + "setFilesToClipboard."};
  // The count is checked before the types: 1 is no QString, yet the count mismatch is the only
  // reason.
  QTest::newRow("count before types") << "winhelper.setWindowTitle" << "[1,2]"
                                      << QStringList{"Arguments count mismatch(" + wh + "setWindowTitle), expecting 1."};
}

void BridgeTest::refusedCallsCollectTheirReasons() {
  QFETCH(QString, name);
  QFETCH(QString, json);
  QFETCH(QStringList, errors);
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  const QString title_before = window.windowTitle();
  MessageCapture capture;
  QStringList collected;
  QVERIFY(!channel::MethodDispatcher::dispatch(methodCall(name, json), ch, &collected));
  QCOMPARE(collected, errors);
  // The reasons, one per line, follow the name in a single warning, and the same unanswered-slot
  // warning as for unknown names comes after it.
  QCOMPARE(MessageCapture::warnings(),
           (QStringList{"RUNTIME ERROR:" + name + errors.join('\n') + '\n', "TODO: Implement this slot:" + name}));
  QCOMPARE(window.windowTitle(), title_before);
}

void BridgeTest::acceptedCallsAreAnsweredOnce_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("id");
  QTest::addColumn<QJsonArray>("result");
  QTest::newRow("title") << "winhelper.setWindowTitle" << "[\"Tune\"]" << 1 << QJsonArray();
  QTest::newRow("title from bool") << "winhelper.setWindowTitle" << "[true]" << 0 << QJsonArray();
  // A JSON object reads as no arguments and fits a method that takes none; zero, negative and
  // maximal ints all serve as ids.
  QTest::newRow("object for no arguments") << "winhelper.setNativeWindowShow" << "{\"a\":1}" << -5 << QJsonArray();
  // The text 0.5 is taken as a number for the opacity.
  QTest::newRow("opacity text") << "winhelper.setWindowOpacity" << "[\"0.5\"]" << 2147483647 << QJsonArray();
  QTest::newRow("get opacity") << "winhelper.getWindowOpacity" << "[]" << 3 << QJsonArray{1.0};
  // getWindowInfo answers an empty map for size; for status, a fresh hidden window reports visible
  // false and hidden.
  QTest::newRow("info other") << "winhelper.getWindowInfo" << "[\"size\"]" << 4 << QJsonArray{QJsonObject()};
  QTest::newRow("info status") << "winhelper.getWindowInfo" << "[\"status\"]" << 5
                               << QJsonArray{QJsonObject{{"visible", false}, {"status", "hidden"}}};
  QTest::newRow("size limit nulls") << "winhelper.setWindowSizeLimit" << "[null,null]" << 6 << QJsonArray();
}

void BridgeTest::acceptedCallsAreAnsweredOnce() {
  QFETCH(QString, name);
  QFETCH(QString, json);
  QFETCH(int, id);
  QFETCH(QJsonArray, result);
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  MessageCapture capture;
  const auto answer = channel::MethodDispatcher::dispatch(methodCall(name, json, id), ch);
  QVERIFY(answer);
  QCOMPARE(answer->name, QStringLiteral("CallReturn"));
  QCOMPARE(answer->arguments.size(), 2);
  QCOMPARE(answer->intArgument(0), id);
  QCOMPARE(payloadArray(answer->stringArgument(1)), result);
  QVERIFY(MessageCapture::warnings().isEmpty());
}
