/*
 * Checks the event half of the bridge: the forwarder's event names against kExpectedEventRows, the
 * bridge-object signal behind each event, and the message each signal turns into. connectAll hooks
 * every event of a channel to a callback that receives the outgoing message, and the tests append
 * these messages to a list. A forwarded event is a SignalEmit with two arguments: the page's event
 * name, and the parameters as a JSON array text that is quoted again as a JSON string and followed
 * by a space.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::eventTableMatchesThePage() {
  const QStringList names = channel::EventForwarder::eventNames();
  QStringList expected;
  // Order matters: the names must come out in table order, not just as the same set.
  for (const ExpectedEventRow& row : kExpectedEventRows) expected << QString::fromLatin1(row.name);
  QCOMPARE(names, expected);

  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  // Each event's signal exists with the page's parameter types, and every signal of a
  // bridge object has its event.
  int signal_count = 0;
  // methodOffset skips inherited QObject signals, so only the signals each bridge class declares
  // itself are counted.
  for (QObject* object : ch.children()) {
    const QMetaObject* meta = object->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      if (meta->method(i).methodType() == QMetaMethod::Signal) ++signal_count;
    }
  }
  // The children's own signals cover all rows but one, which is left for an event not declared on
  // a child, such as the channel's own onbroadcast.
  QCOMPARE(signal_count + 1, int(std::size(kExpectedEventRows)));
  for (const ExpectedEventRow& row : kExpectedEventRows) {
    const QString event = QString::fromLatin1(row.name);
    QObject* sender = eventSender(&ch, event);
    QVERIFY2(sender, row.name);
    // The signal is the text after the last dot, so player.onplaystate gives onplaystate, and a
    // dotless name such as onbroadcast stays whole.
    const QString signal_name = event.section(QLatin1Char('.'), -1);
    const QByteArray signature =
        (signal_name + QLatin1Char('(') + QString::fromLatin1(row.parameters) + QLatin1Char(')')).toLatin1();
    QVERIFY2(sender->metaObject()->indexOfSignal(signature.constData()) >= 0, signature.constData());
  }
}

// Every event reaches the sender once, named as the page knows it, with one payload
// element per parameter.
void BridgeTest::everyEventIsForwarded() {
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  QList<channel::ProcessMessage> sent;
  channel::EventForwarder::connectAll(&ch, [&sent](const channel::ProcessMessage& m) { sent << m; });
  for (const ExpectedEventRow& row : kExpectedEventRows) {
    sent.clear();
    const QString event = QString::fromLatin1(row.name);
    QObject* sender = eventSender(&ch, event);
    const QStringList types = splitTypes(row.parameters);
    QList<QVariant> values;
    // A null copy pointer makes a default value of the named type, which is enough to emit with.
    for (const QString& type : types) values << QVariant(QMetaType::type(type.toLatin1().constData()), nullptr);
    // Unused slots stay empty generic arguments, which invoke ignores, so one call serves signals
    // of zero to four parameters.
    QGenericArgument args[4];
    for (int i = 0; i < values.size(); ++i) args[i] = QGenericArgument(values[i].typeName(), values[i].constData());
    // Normalising lets the table's spelling of the types match the form stored in the meta-object.
    const QByteArray signature =
        QMetaObject::normalizedSignature(qPrintable(event.section(QLatin1Char('.'), -1) + '(' + types.join(',') + ')'));
    const QMetaMethod method = sender->metaObject()->method(sender->metaObject()->indexOfSignal(signature));
    // A direct invocation runs the forwarder before invoke returns, so the list can be checked at
    // once.
    QVERIFY2(method.invoke(sender, Qt::DirectConnection, args[0], args[1], args[2], args[3]), row.name);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].name, QStringLiteral("SignalEmit"));
    QCOMPARE(sent[0].arguments.size(), 2);
    QCOMPARE(sent[0].stringArgument(0), event);
    QCOMPARE(payloadArray(sent[0].stringArgument(1)).size(), types.size());
  }
}

void BridgeTest::eventPayloads() {
  ui::WebView window(peers());
  channel::Channel ch(&window, peers());
  QList<channel::ProcessMessage> sent;
  channel::EventForwarder::connectAll(&ch, [&sent](const channel::ProcessMessage& m) { sent << m; });

  emit ch.player->onplaystate(2);
  emit ch.audio_player->onEnmeratorDevices(QStringLiteral("c"), {{"a", 1}}, {{"b", true}});
  emit ch.app->onselectsystemfile(true, QStringLiteral("k\"\\中文"), QString());
  emit ch.os->onQuerySystemFonts(QStringLiteral("success"), {"A", "B"});
  emit ch.audio_player->onPlayProgress(QStringLiteral("p"), std::numeric_limits<double>::quiet_NaN(), 0.5);
  emit ch.onbroadcast();
  QCOMPARE(sent.size(), 6);
  QCOMPARE(sent[0].stringArgument(0), QStringLiteral("player.onplaystate"));
  // The int 2 becomes the array [2], and that text is then quoted as a JSON string with a trailing
  // space.
  QCOMPARE(sent[0].stringArgument(1), QStringLiteral("\"[2]\" "));
  QCOMPARE(sent[1].stringArgument(0), QStringLiteral("audio_player.onEnmeratorDevices"));
  QCOMPARE(payloadArray(sent[1].stringArgument(1)),
           (QJsonArray{"c", QJsonObject{{"a", 1}}, QJsonObject{{"b", true}}}));
  // An empty QString arrives as an empty string, and the quote and backslash survive the double
  // encoding.
  QCOMPARE(payloadArray(sent[2].stringArgument(1)), (QJsonArray{true, QStringLiteral("k\"\\中文"), ""}));
  // Chinese stays as raw characters in the payload, not as escape sequences.
  QVERIFY(sent[2].stringArgument(1).contains(QStringLiteral("中文")));
  QCOMPARE(payloadArray(sent[3].stringArgument(1)), (QJsonArray{"success", QJsonArray{"A", "B"}}));
  // NaN has no JSON form and goes out as null.
  QCOMPARE(sent[4].stringArgument(1), QStringLiteral("\"[\\\"p\\\",null,0.5]\" "));
  QCOMPARE(sent[5].stringArgument(0), QStringLiteral("onbroadcast"));
  QCOMPARE(sent[5].stringArgument(1), QStringLiteral("\"[]\" "));
}

// Hub signals reach every open window's page.
void BridgeTest::hubSignalsBecomeEvents_data() {
  // which picks the emit in the switch below; event and payload are what each channel must then
  // send.
  QTest::addColumn<int>("which");
  QTest::addColumn<QString>("event");
  QTest::addColumn<QJsonArray>("payload");
  QTest::newRow("play local music") << 0 << "app.onplaylocalmusic" << QJsonArray{"/m/a.mp3"};
  // The hub's volume 50 reaches the page as 0.5.
  QTest::newRow("volume") << 1 << "player.onminivolumechange" << QJsonArray{0.5};
  QTest::newRow("next") << 2 << "player.onaction" << QJsonArray{"next"};
  QTest::newRow("lyrics lock") << 3 << "player.ondesktoplyricaction" << QJsonArray{"lock"};
  QTest::newRow("mouse wheel") << 4 << "player.ondesktopmousewheel" << QJsonArray{1, 2, 3, 4};
  QTest::newRow("delete fm") << 5 << "player.onrecyle" << QJsonArray();
  QTest::newRow("main window close") << 6 << "winhelper.onclose" << QJsonArray();
  QTest::newRow("colour chosen") << 7 << "app.onchooseColorResult" << QJsonArray{"el", 1, 2, 3};
  QTest::newRow("folder chosen") << 8 << "app.onselectsystemfile" << QJsonArray{true, "k", "/p"};
  QTest::newRow("files chosen") << 9 << "app.onSelectFileLimitCount" << QJsonArray{"k", 1, QJsonArray{"/a"}};
  QTest::newRow("file to save") << 10 << "app.onSaveFileDialog" << QJsonArray{"k", 0, "/s"};
}

void BridgeTest::hubSignalsBecomeEvents() {
  QFETCH(int, which);
  QFETCH(QString, event);
  QFETCH(QJsonArray, payload);
  ui::WebView first_window(peers());
  ui::WebView second_window(peers());
  channel::Channel first(&first_window, peers());
  channel::Channel second(&second_window, peers());
  QList<channel::ProcessMessage> sent;
  auto collect = [&sent](const channel::ProcessMessage& m) { sent << m; };
  channel::EventForwarder::connectAll(&first, collect);
  channel::EventForwarder::connectAll(&second, collect);
  service::SignalManager* hub = wired_->signalManager;
  switch (which) {
    case 0: emit hub->onPlayLocalMusic(QStringLiteral("/m/a.mp3")); break;
    case 1: emit hub->onRequestChangeVolume(50); break;
    case 2: emit hub->onPlayNext(); break;
    case 3: emit hub->onLrcRequestLock(); break;
    case 4: emit hub->onLrcRequestMouseScroll(1, 2, 3, 4); break;
    case 5: emit hub->onRequestDeleteFm(); break;
    case 6: emit hub->onRequestMainWindowClose(); break;
    case 7: emit wired_->windowManager->onChooseColor("el", 1, 2, 3); break;
    case 8: emit wired_->windowManager->onSelectFolder(true, "k", "/p"); break;
    case 9: emit wired_->windowManager->onSelectFiles("k", 1, {"/a"}); break;
    case 10: emit wired_->windowManager->onSaveFile("k", 0, "/s"); break;
  }
  // One message per channel: both open channels forward the same hub signal.
  QCOMPARE(sent.size(), 2);
  for (const channel::ProcessMessage& m : sent) {
    QCOMPARE(m.stringArgument(0), event);
    QCOMPARE(payloadArray(m.stringArgument(1)), payload);
  }
}
