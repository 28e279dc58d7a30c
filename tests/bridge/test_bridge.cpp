#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/application.h"
#include "channel/argument_conversion.h"
#include "channel/channel.h"
#include "channel/event_forwarder.h"
#include "channel/method_dispatcher.h"
#include "channel/method_table.h"
#include "channel/quoted_json.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "channel/method_name_list.h"
#include "service/signal_manager.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"
#include "ui/x11_util.h"
#include "tests/bridge/bridge_rows.h"
#include "tests/common/own_display.h"
#include "tests/common/page_log.h"
#include "tests/common/pointer_drag.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

namespace {

// Collects the Qt warnings and debug lines written while it lives.
class MessageCapture {
 public:
  MessageCapture() {
    messages().clear();
    previous_ = qInstallMessageHandler(&MessageCapture::handle);
  }
  ~MessageCapture() { qInstallMessageHandler(previous_); }
  static QStringList& messages() {
    static QStringList list;
    return list;
  }
  static QStringList warnings() {
    QStringList out;
    for (const QString& m : messages()) {
      if (m.startsWith(QLatin1String("W:"))) out << m.mid(2);
    }
    return out;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    messages() << (type == QtDebugMsg ? QStringLiteral("D:") : QStringLiteral("W:")) + text;
  }
  QtMessageHandler previous_;
};

channel::ProcessMessage methodCall(const QString& name, const QString& json, int id = 7) {
  return channel::ProcessMessage{QStringLiteral("MethodCall"), {name, json, id}};
}

// The payload as the page reads it: the literal's text (unescaped) parsed as JSON.
QJsonArray payloadArray(const QString& payload) {
  if (!payload.startsWith(QLatin1Char('"')) || !payload.endsWith(QLatin1String("\" "))) {
    return QJsonArray{QStringLiteral("<not a quoted literal>")};
  }
  const QString inner = payload.mid(1, payload.size() - 3);
  QString text;
  for (int i = 0; i < inner.size(); ++i) {
    if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size()) {
      const QChar next = inner.at(++i);
      if (next == QLatin1Char('u')) {
        text += QChar(inner.mid(i + 1, 4).toUShort(nullptr, 16));
        i += 4;
      } else if (next == QLatin1Char('n')) {
        text += QLatin1Char('\n');
      } else {
        text += next;
      }
    } else {
      text += inner.at(i);
    }
  }
  return QJsonDocument::fromJson(text.toUtf8()).array();
}

QStringList splitTypes(const char* list) {
  const QString text = QString::fromLatin1(list);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// The rows of the method table as written, built and not yet built, in order.
QStringList methodRowNames() {
  QStringList names;
#define TG_BRIDGE_METHOD(prefix, Class, method, ...) names << QStringLiteral(#prefix "." #method);
#define TG_BRIDGE_PENDING(prefix, method) names << QStringLiteral(#prefix "." #method);
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return names;
}

// For each row of the method table, whether its native side is built.
QStringList rowStates() {
  QStringList rows;
#define TG_BRIDGE_METHOD(prefix, Class, method, ...) rows << QStringLiteral("built");
#define TG_BRIDGE_PENDING(prefix, method) rows << QStringLiteral("pending");
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return rows;
}

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

QObject* eventSender(channel::Channel* channel, const QString& event) {
  if (!event.contains(QLatin1Char('.'))) {
    return channel;
  }
  return channel->property(event.section(QLatin1Char('.'), 0, 0).toLatin1().constData()).value<QObject*>();
}

QString windowStates(QWidget* w) {
  return tests::windowProperty(w, QStringLiteral("_NET_WM_STATE"));
}

}  // namespace

class BridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(g_scheme_registered);
    wired_ = new tests::WiredManagers({ManagerId::signalManager});
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  }

  void cleanupTestCase() {
    delete wired_;
    wired_ = nullptr;
  }

  // ---- payload quoting ----
  void quotedJson_data() {
    QTest::addColumn<QJsonArray>("array");
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty") << QJsonArray() << QStringLiteral("\"[]\" ");
    QTest::newRow("number") << QJsonArray{2} << QStringLiteral("\"[2]\" ");
    QTest::newRow("quote") << QJsonArray{QStringLiteral("a\"b")} << QStringLiteral("\"[\\\"a\\\\\\\"b\\\"]\" ");
    QTest::newRow("chinese") << QJsonArray{QStringLiteral("歌词")} << QStringLiteral("\"[\\\"歌词\\\"]\" ");
    QTest::newRow("emoji") << QJsonArray{QString::fromUcs4(U"\U0001F600")}
                           << QStringLiteral("\"[\\\"") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\\\"]\" ");
    // A character Qt cannot print goes out as its surrogate pair, which JavaScript reads.
    QTest::newRow("unprintable beyond 16 bits") << QJsonArray{QString::fromUcs4(U"x\U000E0001")}
                                                << QStringLiteral("\"[\\\"x\\uDB40\\uDC01\\\"]\" ");
    QTest::newRow("backslash U text") << QJsonArray{QStringLiteral("\\U0001F600")}
                                      << QStringLiteral("\"[\\\"\\\\\\\\U0001F600\\\"]\" ");
    QTest::newRow("nan") << QJsonArray{std::nan("")} << QStringLiteral("\"[null]\" ");
  }

  void quotedJson() {
    QFETCH(QJsonArray, array);
    QFETCH(QString, payload);
    const QString quoted = channel::toQuotedJson(array);
    QCOMPARE(quoted, payload);
    // Read back as the page reads it, the array comes out as it went in (NaN as null).
    const bool is_nan = !array.isEmpty() && array.at(0).isDouble() && std::isnan(array.at(0).toDouble());
    QCOMPARE(payloadArray(quoted), is_nan ? QJsonArray{QJsonValue()} : array);
  }

  // ---- channel ----
  void channelHoldsItsObjects() {
    ui::WebView window(peers());
    auto* ch = new channel::Channel(&window, peers());
    QCOMPARE(ch->objectName(), QStringLiteral("channel"));
    QVERIFY(ch->parent() == nullptr);
    const QStringList properties = {"app", "audio_player", "browser", "download", "error_handler",
                                    "ipc", "music_library", "os", "player", "proxy_handler",
                                    "storage", "subprocess", "tray_icon", "update", "winhelper"};
    const QStringList names = {"app", "audioplayer", "browser", "download", "errorhandler",
                               "ipc", "musiclibrary", "os", "player", "proxyhandler",
                               "storage", "subprocess", "tray_icon", "update", "winhelper"};
    QCOMPARE(ch->children().size(), properties.size());
    for (int i = 0; i < properties.size(); ++i) {
      QObject* object = ch->property(properties[i].toLatin1().constData()).value<QObject*>();
      QVERIFY2(object, qPrintable(properties[i]));
      QCOMPARE(object->parent(), ch);
      QCOMPARE(ch->children().at(i), object);
      QCOMPARE(object->objectName(), names[i]);
    }
    QCOMPARE(ch->winhelper->window(), static_cast<native::WindowHost*>(&window));
    QPointer<QObject> player = ch->player;
    QStringList sent;
    channel::EventForwarder::connectAll(ch, [&sent](const channel::ProcessMessage& m) { sent << m.stringArgument(0); });
    delete ch;
    QVERIFY(player.isNull());
    emit wired_->signalManager->onRequestLikeSong();
    QVERIFY(sent.isEmpty());
  }

  // ---- events ----
  void eventTableMatchesThePage() {
    const QStringList names = channel::EventForwarder::eventNames();
    QStringList expected;
    for (const ExpectedEventRow& row : kExpectedEventRows) expected << QString::fromLatin1(row.name);
    QCOMPARE(names, expected);

    ui::WebView window(peers());
    channel::Channel ch(&window, peers());
    // Each event's signal exists with the page's parameter types, and every signal of a
    // bridge object has its event.
    int signal_count = 0;
    for (QObject* object : ch.children()) {
      const QMetaObject* meta = object->metaObject();
      for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal) ++signal_count;
      }
    }
    QCOMPARE(signal_count + 1, int(std::size(kExpectedEventRows)));
    for (const ExpectedEventRow& row : kExpectedEventRows) {
      const QString event = QString::fromLatin1(row.name);
      QObject* sender = eventSender(&ch, event);
      QVERIFY2(sender, row.name);
      const QString signal_name = event.section(QLatin1Char('.'), -1);
      const QByteArray signature =
          (signal_name + QLatin1Char('(') + QString::fromLatin1(row.parameters) + QLatin1Char(')')).toLatin1();
      QVERIFY2(sender->metaObject()->indexOfSignal(signature.constData()) >= 0, signature.constData());
    }
  }

  // Every event reaches the sender once, named as the page knows it, with one payload
  // element per parameter.
  void everyEventIsForwarded() {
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
      for (const QString& type : types) values << QVariant(QMetaType::type(type.toLatin1().constData()), nullptr);
      QGenericArgument args[4];
      for (int i = 0; i < values.size(); ++i) args[i] = QGenericArgument(values[i].typeName(), values[i].constData());
      const QByteArray signature =
          QMetaObject::normalizedSignature(qPrintable(event.section(QLatin1Char('.'), -1) + '(' + types.join(',') + ')'));
      const QMetaMethod method = sender->metaObject()->method(sender->metaObject()->indexOfSignal(signature));
      QVERIFY2(method.invoke(sender, Qt::DirectConnection, args[0], args[1], args[2], args[3]), row.name);
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent[0].name, QStringLiteral("SignalEmit"));
      QCOMPARE(sent[0].arguments.size(), 2);
      QCOMPARE(sent[0].stringArgument(0), event);
      QCOMPARE(payloadArray(sent[0].stringArgument(1)).size(), types.size());
    }
  }

  void eventPayloads() {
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
    QCOMPARE(sent[0].stringArgument(1), QStringLiteral("\"[2]\" "));
    QCOMPARE(sent[1].stringArgument(0), QStringLiteral("audio_player.onEnmeratorDevices"));
    QCOMPARE(payloadArray(sent[1].stringArgument(1)),
             (QJsonArray{"c", QJsonObject{{"a", 1}}, QJsonObject{{"b", true}}}));
    QCOMPARE(payloadArray(sent[2].stringArgument(1)), (QJsonArray{true, QStringLiteral("k\"\\中文"), ""}));
    QVERIFY(sent[2].stringArgument(1).contains(QStringLiteral("中文")));
    QCOMPARE(payloadArray(sent[3].stringArgument(1)), (QJsonArray{"success", QJsonArray{"A", "B"}}));
    QCOMPARE(sent[4].stringArgument(1), QStringLiteral("\"[\\\"p\\\",null,0.5]\" "));
    QCOMPARE(sent[5].stringArgument(0), QStringLiteral("onbroadcast"));
    QCOMPARE(sent[5].stringArgument(1), QStringLiteral("\"[]\" "));
  }

  // Hub signals reach every open window's page.
  void hubSignalsBecomeEvents_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonArray>("payload");
    QTest::newRow("play local music") << 0 << "app.onplaylocalmusic" << QJsonArray{"/m/a.mp3"};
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

  void hubSignalsBecomeEvents() {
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
    QCOMPARE(sent.size(), 2);
    for (const channel::ProcessMessage& m : sent) {
      QCOMPARE(m.stringArgument(0), event);
      QCOMPARE(payloadArray(m.stringArgument(1)), payload);
    }
  }

  // ---- method table ----
  void methodTableMatchesThePage() {
    QStringList expected_names;
    for (const ExpectedMethodRow& row : kExpectedMethodRows) expected_names << QString::fromLatin1(row.name);
    QCOMPARE(methodRowNames(), expected_names);
    const QStringList built = rowStates();
    expected_names.removeDuplicates();
    QCOMPARE(channel::MethodTable::pageFunctionNames(), expected_names);
    QCOMPARE(channel::methodNameList(), expected_names);

    // The built rows, in order, are the dispatcher's entries, each with its row's types.
    const auto& entries = channel::MethodTable::entries();
    QCOMPARE(int(entries.size()), int(std::count(built.begin(), built.end(), QStringLiteral("built"))));
    size_t next_entry = 0;
    for (int i = 0; i < built.size(); ++i) {
      if (built[i] != QLatin1String("built")) continue;
      const ExpectedMethodRow& row = kExpectedMethodRows[i];
      const channel::MethodEntry& entry = entries.at(next_entry++);
      QCOMPARE(entry.page_name, QByteArray(row.name));
      QCOMPARE(QByteArray(row.name).split('.').last(), entry.method_name);
      QStringList types;
      for (const QByteArray& t : entry.parameter_types) types << QString::fromLatin1(t);
      QCOMPARE(types, splitTypes(row.parameters));
      QCOMPARE(entry.result_type, QByteArray(row.result));
    }
  }

  // ---- argument conversion ----
  void conversion_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("json");  // the argument, as JSON text inside an array
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("value");

    const QVariant none;
    auto row = [](const char* name, const char* type, const char* json, bool accepted, const QVariant& value) {
      QTest::newRow(name) << QString::fromLatin1(type) << QString::fromUtf8(json) << accepted << value;
    };
    row("QString string", "QString", "\"abc\"", true, QStringLiteral("abc"));
    row("QString true", "QString", "true", true, QStringLiteral("true"));
    row("QString false", "QString", "false", true, QStringLiteral("false"));
    row("QString number", "QString", "1", false, none);
    row("QString null", "QString", "null", false, none);
    row("QString array", "QString", "[]", false, none);
    row("QString object", "QString", "{}", false, none);
    row("bool true", "bool", "true", true, true);
    row("bool number", "bool", "1", false, none);
    row("bool string", "bool", "\"true\"", false, none);
    row("bool null", "bool", "null", false, none);
    row("int whole", "int", "42", true, 42);
    row("int fraction", "int", "2.5", true, 0);
    row("int too big", "int", "3000000000", true, 0);
    row("int string", "int", "\"17\"", true, 17);
    row("int string letters", "int", "\"17abc\"", true, 0);
    row("int bool", "int", "true", false, none);
    row("int null", "int", "null", false, none);
    row("int array", "int", "[1]", false, none);
    row("int object", "int", "{}", false, none);
    row("uint minus one", "uint", "-1", true, 4294967295u);
    row("uint string", "uint", "\"7\"", true, 7u);
    row("uint bool", "uint", "false", false, none);
    row("qlonglong big number", "qlonglong", "3000000000", true, 0LL);
    row("qlonglong big string", "qlonglong", "\"3000000000\"", true, 3000000000LL);
    row("qlonglong null", "qlonglong", "null", false, none);
    row("double number", "double", "12.5", true, 12.5);
    row("double string", "double", "\"12.5\"", true, 12.5);
    row("double letters", "double", "\"abc\"", true, 0.0);
    row("double bool", "double", "true", false, none);
    row("double object", "double", "{}", false, none);
    row("map object", "QVariantMap", "{\"a\":1}", true, QVariantMap{{"a", 1}});
    row("map null", "QVariantMap", "null", true, QVariantMap());
    row("map array", "QVariantMap", "[]", false, none);
    row("map string", "QVariantMap", "\"{}\"", false, none);
    row("map bool", "QVariantMap", "true", false, none);
    row("map number", "QVariantMap", "3", false, none);
    row("list array", "QVariantList", "[1,\"a\"]", true, QVariantList{1, "a"});
    row("list array text", "QVariantList", "\"[1,2]\"", true, QVariantList{1, 2});
    row("list object text", "QVariantList", "\"{\\\"a\\\":1}\"", false, none);
    row("list plain text", "QVariantList", "\"abc\"", false, none);
    row("list object", "QVariantList", "{}", false, none);
    row("list null", "QVariantList", "null", false, none);
    row("list number", "QVariantList", "5", false, none);
    row("list bool", "QVariantList", "true", false, none);
    row("strings mixed", "QStringList", "[\"a\",1,true]", true, QStringList{"a", "1", "true"});
    row("strings text", "QStringList", "\"[\\\"x\\\"]\"", true, QStringList{"x"});
    row("strings with null", "QStringList", "[\"a\",null]", false, none);
    row("strings nested", "QStringList", "[[1]]", false, none);
    row("strings object element", "QStringList", "[{}]", false, none);
    row("strings object", "QStringList", "{}", false, none);
    row("variant null", "QVariant", "null", true, QVariant::fromValue(nullptr));
    row("variant object", "QVariant", "{\"a\":[1]}", true, QVariantMap{{"a", QVariantList{1}}});
    row("variant string", "QVariant", "\"s\"", true, QStringLiteral("s"));
  }

  void conversion() {
    QFETCH(QString, type);
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    QFETCH(QVariant, value);
    const QJsonArray array = QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array();
    QCOMPARE(array.size(), 1);
    const QJsonValue argument = array.at(0);
    QVariant converted;
    bool ok = false;
    auto run = [&](auto tag) {
      using T = decltype(tag);
      T out{};
      ok = channel::ArgumentRule<T>::convert(argument, &out);
      converted = QVariant::fromValue(out);
    };
    if (type == "QString") run(QString());
    else if (type == "bool") run(bool());
    else if (type == "int") run(int());
    else if (type == "uint") run(uint());
    else if (type == "qlonglong") run(qlonglong());
    else if (type == "double") run(double());
    else if (type == "QVariantMap") run(QVariantMap());
    else if (type == "QVariantList") run(QVariantList());
    else if (type == "QStringList") run(QStringList());
    else if (type == "QVariant") run(QVariant());
    else QFAIL("unknown type");
    QCOMPARE(ok, accepted);
    if (accepted) {
      if (type == "QVariant") converted = converted.value<QVariant>();
      QCOMPARE(converted, value);
    }
  }

  // ---- dispatcher ----
  void refusesWhatIsNotACall() {
    ui::WebView window(peers());
    channel::Channel ch(&window, peers());
    MessageCapture capture;
    QVERIFY(!channel::MethodDispatcher::dispatch({QStringLiteral("SignalEmit"), {"winhelper.getWindowOpacity", "[]", 1}}, ch));
    QVERIFY(!channel::MethodDispatcher::dispatch({QStringLiteral("MethodCall"), {}}, ch));
    QCOMPARE(MessageCapture::warnings().size(), 1);  // the empty JSON text
    QVERIFY(MessageCapture::warnings().at(0).startsWith(QLatin1String("JSON Error:")));
  }

  void badJsonIsNeverAnswered_data() {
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

  void badJsonIsNeverAnswered() {
    QFETCH(QString, json);
    ui::WebView window(peers());
    channel::Channel ch(&window, peers());
    MessageCapture capture;
    QVERIFY(!channel::MethodDispatcher::dispatch(methodCall(QStringLiteral("winhelper.getWindowOpacity"), json), ch));
    QCOMPARE(MessageCapture::warnings().size(), 1);
    QVERIFY(MessageCapture::warnings().at(0).startsWith(QLatin1String("JSON Error: \"")));
  }

  // Whatever text arrives, a call is answered exactly when it is well-formed JSON whose
  // arguments fit the method; nothing else happens to the program.
  void malformedTextIsNeverAnswered() {
    ui::WebView window(peers());
    channel::Channel ch(&window, peers());
    const QByteArray good = "[\"a \\\"title\\\"\"]";
    QList<QByteArray> texts;
    for (int cut = 0; cut < good.size(); ++cut) texts << good.left(cut);
    const QByteArray alphabet = "[]{}\",:0123456789.-+eEtruefalsn\\u \x01\xff\xc3";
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
      const QString json = QString::fromUtf8(text);
      const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
      const QJsonArray arguments = document.array();
      const bool fits = !document.isNull() && arguments.size() == 1 &&
                        (arguments.at(0).isString() || arguments.at(0).isBool());
      const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowTitle", json), ch);
      QVERIFY2(bool(answer) == fits, text.constData());
      if (answer) {
        QCOMPARE(answer->stringArgument(1), QStringLiteral("\"[]\" "));
        ++answered;
      }
    }
    QVERIFY(answered > 0 && answered < texts.size());
  }

  void unknownNamesAreNeverAnswered_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << "winhelper.noSuchMethod";
    QTest::newRow("empty") << "";
    QTest::newRow("letter case") << "winhelper.getwindowopacity";
    QTest::newRow("object name") << "audioplayer.getVolume";
    QTest::newRow("not built yet") << "app.statis";
  }

  void unknownNamesAreNeverAnswered() {
    QFETCH(QString, name);
    ui::WebView window(peers());
    channel::Channel ch(&window, peers());
    MessageCapture capture;
    QStringList errors{"stale"};
    QVERIFY(!channel::MethodDispatcher::dispatch(methodCall(name, "[]"), ch, &errors));
    QVERIFY(errors.isEmpty());
    QCOMPARE(MessageCapture::warnings(), QStringList{"TODO: Implement this slot:" + name});
  }

  void refusedCallsCollectTheirReasons_data() {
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
    QTest::newRow("first bad argument only") << "winhelper.setWindowSizeLimit" << "[1,2]"
                                             << QStringList{"Cannot cast arg0 to QVariantMap for " + wh + "setWindowSizeLimit."};
    QTest::newRow("second argument") << "winhelper.setFilesToClipboard" << "[\"copy\",[null]]"
                                     << QStringList{"Cannot cast arg1 to QStringList for " + wh + "setFilesToClipboard."};
    QTest::newRow("count before types") << "winhelper.setWindowTitle" << "[1,2]"
                                        << QStringList{"Arguments count mismatch(" + wh + "setWindowTitle), expecting 1."};
  }

  void refusedCallsCollectTheirReasons() {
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
    QCOMPARE(MessageCapture::warnings(),
             (QStringList{"RUNTIME ERROR:" + name + errors.join('\n') + '\n', "TODO: Implement this slot:" + name}));
    QCOMPARE(window.windowTitle(), title_before);
  }

  void acceptedCallsAreAnsweredOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QJsonArray>("result");
    QTest::newRow("title") << "winhelper.setWindowTitle" << "[\"Tune\"]" << 1 << QJsonArray();
    QTest::newRow("title from bool") << "winhelper.setWindowTitle" << "[true]" << 0 << QJsonArray();
    QTest::newRow("object for no arguments") << "winhelper.setNativeWindowShow" << "{\"a\":1}" << -5 << QJsonArray();
    QTest::newRow("opacity text") << "winhelper.setWindowOpacity" << "[\"0.5\"]" << 2147483647 << QJsonArray();
    QTest::newRow("get opacity") << "winhelper.getWindowOpacity" << "[]" << 3 << QJsonArray{1.0};
    QTest::newRow("info other") << "winhelper.getWindowInfo" << "[\"size\"]" << 4 << QJsonArray{QJsonObject()};
    QTest::newRow("info status") << "winhelper.getWindowInfo" << "[\"status\"]" << 5
                                 << QJsonArray{QJsonObject{{"visible", false}, {"status", "hidden"}}};
    QTest::newRow("size limit nulls") << "winhelper.setWindowSizeLimit" << "[null,null]" << 6 << QJsonArray();
  }

  void acceptedCallsAreAnsweredOnce() {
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

  // ---- winhelper on a real window ----
  void windowGeometryAndState() {
    ui::WebView window(peers());
    channel::Channel& ch = *window.webview()->channel();
    native::WinHelper* wh = ch.winhelper;
    QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowTitle", "[\"歌 \\\"1\\\"\"]"), ch));
    QCOMPARE(window.windowTitle(), QStringLiteral("歌 \"1\""));
    QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setWindowOpacity", "[0.5]"), ch));
    QVERIFY(qAbs(wh->getWindowOpacity() - 0.5) < 0.01);
    wh->setWindowSizeLimit({{"x", 300}, {"y", 200}}, {});
    QCOMPARE(window.minimumSize(), QSize(300, 200));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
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
    QCOMPARE(window.pos(), QPoint(10, -1));
    QCOMPARE(window.size(), QSize(640, 480));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(wh->getWindowPosition().value("topmost").toBool(), false);
  }

  void showWindowWaitsForThePage() {
    ui::WebView window(peers());
    native::WinHelper* wh = window.webview()->channel()->winhelper;
    QSignalSpy tray(wired_->signalManager, &service::SignalManager::onUpdateSystemTrayContextMenu);
    QSignalSpy play(wired_->signalManager, &service::SignalManager::onPlayLocalMusic);
    QSignalSpy status(wh, &native::WinHelper::onSizeStatus);
    {
      MessageCapture capture;
      wh->showWindow(QStringLiteral("show"));
      QVERIFY(!window.isVisible());
      QCOMPARE(MessageCapture::messages(), QStringList{"D:web page not fully loaded, ignore window state"});
    }
    QCOMPARE(tray.count(), 0);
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
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && status.last().at(0).toString() == QLatin1String("maximize") &&
                                 status.last().at(1).toInt() == window.width() &&
                                 status.last().at(2).toInt() == window.height() && window.width() > 640,
                             10000);
    QCOMPARE(wh->getWindowInfo("status").value("status").toString(), QStringLiteral("maximize"));

    wh->showWindow(QStringLiteral("zoom"));
    QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
    QCOMPARE(wh->getWindowInfo("status").value("status").toString(), QStringLiteral("minimize"));
    QCOMPARE(tray.count(), 4);
    wh->initMainWindow();
    QVERIFY(window.is_main_window_);
    wh->loadingFinished();
    QCOMPARE(play.count(), 0);  // no media file on this command line
  }

  void raiseAndDestroy() {
    QPointer<ui::WebView> window = new ui::WebView(peers());
    channel::Channel& ch = *window->webview()->channel();
    QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.bringWindowToTop", "[]"), ch));
    QVERIFY(window->isVisible());
    const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.destroyWindow", "[]", 9), ch);
    QVERIFY(answer);
    QCOMPARE(answer->intArgument(0), 9);
    QVERIFY(!window->isVisible());
    QTRY_VERIFY(window.isNull());
  }

  void sizeWindowDoneReportsTheEdges() {
    ui::WebView window(peers());
    native::WinHelper* wh = window.webview()->channel()->winhelper;
    window.setGeometry(30, 40, 500, 300);
    QSignalSpy done(wh, &native::WinHelper::onsizeWindowDone);
    window.setResizable(false);
    QCOMPARE(done.count(), 1);
    const QVariantMap edges = done.at(0).at(0).toMap();
    QCOMPARE(edges.value("right").toInt() - edges.value("left").toInt(), window.width());
    QCOMPARE(edges.value("bottom").toInt() - edges.value("top").toInt(), window.height());
    QCOMPARE(edges.value("left").toInt(), window.x());
  }

  void launchWindowOpensAWebWindow() {
    ui::WebView window(peers());
    channel::Channel& ch = *window.webview()->channel();
    QVERIFY(channel::MethodDispatcher::dispatch(
        methodCall("winhelper.launchWindow", "[\"vireola://vireola/bridge-test/page.html\",null,{\"resizable\":false}]"), ch));
    QCOMPARE(wired_->windowManager->windows().size(), 1);
    ui::WebView* launched = wired_->windowManager->windows().at(0);
    QVERIFY(launched != &window);
    QVERIFY(launched->webview()->channel() != &ch);
    // Hidden until its own page reports itself loaded.
    QTRY_VERIFY_WITH_TIMEOUT(launched->isVisible(), 60000);
    QStringList errors;
    QVERIFY(!channel::MethodDispatcher::dispatch(methodCall("winhelper.launchWindow", "[\"x\",\"position\",{}]"), ch, &errors));
    QCOMPARE(errors, QStringList{"Cannot cast arg1 to QVariantMap for native::WinHelper::launchWindow."});
    QCOMPARE(wired_->windowManager->windows().size(), 1);
    delete launched;
  }

  void clipboard() {
    ui::WebView window(peers());
    channel::Channel& ch = *window.webview()->channel();
    native::WinHelper* wh = ch.winhelper;
    QClipboard* clipboard = QApplication::clipboard();
    QVERIFY(channel::MethodDispatcher::dispatch(methodCall("winhelper.setClipBoardData", "[\"hello 你好\"]"), ch));
    QTRY_COMPARE(clipboard->text(), QStringLiteral("hello 你好"));
    const auto answer = channel::MethodDispatcher::dispatch(methodCall("winhelper.getClipBoardData", "[]"), ch);
    QVERIFY(answer);
    QCOMPARE(payloadArray(answer->stringArgument(1)), QJsonArray{"hello 你好"});

    wh->setFilesToClipboard(QStringLiteral("cut"), {"/home/u/x.mp3"});
    QCOMPARE(clipboard->text(), QStringLiteral("hello 你好"));
    QVERIFY(channel::MethodDispatcher::dispatch(
        methodCall("winhelper.setFilesToClipboard", "[\"copy\",[\"/home/u/a.mp3\",\"/home/u/b c.mp3\"]]"), ch));
    QTRY_VERIFY(clipboard->mimeData()->hasFormat("x-special/gnome-copied-files"));
    const QMimeData* data = clipboard->mimeData();
    QCOMPARE(data->data("x-special/gnome-copied-files"),
             QByteArray("copy\nfile:///home/u/a.mp3\nfile:///home/u/b%20c.mp3"));
    QCOMPARE(data->text(), QStringLiteral("/home/u/a.mp3\n/home/u/b c.mp3"));
    QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile("/home/u/a.mp3"), QUrl::fromLocalFile("/home/u/b c.mp3")}));
  }

  // ---- a real page in a web window ----
  void pageCallsAndEvents() {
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
  void fullscreen_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("from normal") << false;
    QTest::newRow("from maximized") << true;
  }

  void fullscreen() {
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
  void dragAndSizeThroughWindowManager_data() {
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

  void dragAndSizeThroughWindowManager() {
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
  void entryPagePreparesTheMainWindow() {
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
    QTRY_COMPARE_WITH_TIMEOUT(window.webview()->browser()->title(), QStringLiteral("ready"), 30000);
  }

  // The widget's channel goes with it, and with it every forwarder.
  void channelLivesWithItsWidget() {
    auto* window = new ui::WebView(peers());
    QPointer<channel::Channel> ch = window->webview()->channel();
    QPointer<QObject> winhelper = ch->winhelper;
    QVERIFY(ch && winhelper);
    delete window;
    QVERIFY(ch.isNull());
    QVERIFY(winhelper.isNull());
  }
 private:
  // The peers of the web windows made here.
  native::Peers peers() { return wired_->peers(); }

  tests::WiredManagers* wired_ = nullptr;
};

TG_TEST_MAIN_APP(BridgeTest)
#include "test_bridge.moc"
