#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <signal.h>

#include "app/application.h"
#include "channel/channel.h"
#include "channel/quoted_json.h"
#include "qtcef/browser/bridge_endpoint.h"
#include "qtcef/browser/client_handler.h"
#include "qtcef/common/xutils.h"
#include "qtcef/qcef_webview.h"
#include "channel/method_name_list.h"
#include "qtcef/page_script/render_process_handler.h"
#include "service/command_line.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"
#include "tests/webhost/test_scheme_handler.h"
#include "tests/webhost/x_error.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

using channel::ProcessMessage;

namespace {

// The scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

constexpr int kTimeoutMs = 60000;
const QUrl kTestPage(QStringLiteral("vireola://vireola/test/bridge.html"));

// Runs a script in the page's main world and returns its result.
QVariant evalJs(QWebEnginePage* page, const QString& script) {
  auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  page->runJavaScript(script, [result](const QVariant& value) { *result = {true, value}; });
  if (!QTest::qWaitFor([&] { return result->first; }, kTimeoutMs)) {
    qWarning() << "no result from" << script;
  }
  return result->second;
}

// Acts on every dialog as soon as it is shown: the action runs inside the dialog's own
// event loop, where the test function cannot.
class DialogWatcher : public QObject {
 public:
  std::function<void(QDialog*)> action;
  QStringList titles;
  QStringList texts;

  DialogWatcher() { qApp->installEventFilter(this); }
  ~DialogWatcher() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
      titles.append(dialog->windowTitle());
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        texts.append(box->text());
      } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        texts.append(input->labelText());
      }
      QPointer<QDialog> guarded(dialog);
      QTimer::singleShot(0, this, [this, guarded] {
        if (guarded && action) {
          action(guarded);
        }
      });
    }
    return QObject::eventFilter(watched, event);
  }
};

void clickButton(QDialog* dialog, QMessageBox::StandardButton which) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    box->button(which)->click();
  }
}

// Stands in for the desktop's URL handler.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

class TestWebhost : public QObject {
  Q_OBJECT

 private:
  // The services the web windows' bridge objects use, made once for the program.
  native::Peers peers() { return wired_.peers(); }

  tests::WiredManagers wired_;

  // A shown browser widget on the test page, loaded.
  std::unique_ptr<QCefWebview> openPage(const QUrl& url = kTestPage) {
    auto view = std::make_unique<QCefWebview>(nullptr, peers());
    view->resize(800, 600);
    view->show();
    view->load(url);
    QSignalSpy loaded(view->browser()->page(), &QWebEnginePage::loadFinished);
    if (!loaded.wait(kTimeoutMs)) {
      return nullptr;
    }
    return view;
  }

  // The page's next "MethodCall", or an empty message when none comes.
  static ProcessMessage nextCall(QSignalSpy& spy) {
    if (spy.isEmpty() && !spy.wait(kTimeoutMs)) {
      return {};
    }
    return spy.takeFirst().at(0).value<ProcessMessage>();
  }

  // Clicks the middle of the page element `id` with a real mouse event.
  static void clickElement(QCefWebview* view, const QString& id, Qt::MouseButton button = Qt::LeftButton) {
    const QVariantList box =
        evalJs(view->browser()->page(),
               QStringLiteral("(() => { const r = document.getElementById('%1').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                   .arg(id))
            .toList();
    QWidget* target = view->browser()->focusProxy();
    const QPoint point(box.value(0).toInt(), box.value(1).toInt());
    QTest::mouseMove(target, point);
    QTest::mousePress(target, button, Qt::NoModifier, point);
    QTest::mouseRelease(target, button, Qt::NoModifier, point);
  }

 private slots:
  void initTestCase() {
    QVERIFY(g_scheme_registered);
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new tests::TestSchemeHandler(qApp));
    qRegisterMetaType<ProcessMessage>();
  }

  // Answers and events reach the page as the scripts "onCallReturn(<id>, <payload>);" and
  // "onSignalEmit("<name>", <payload>);" would: the same functions, with the same values,
  // in the order they were sent. The scripts themselves are the yardstick: the test runs
  // them in the page and compares what they hand over with what the bridge delivers.
  void nativeMessagesReachThePageAsTheirScriptsWould() {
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
  void messagesWaitForTheNextDocument() {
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

  void errorPageEscapesUrl() {
    const QString page =
        qtcef::ClientHandler::errorPage(QUrl(QStringLiteral("http://h.invalid/?a=<b>&c")), QStringLiteral("<i>E</i>"));
    QVERIFY(!page.contains(QLatin1String("<b>")));
    QVERIFY(!page.contains(QLatin1String("<i>")));
    QVERIFY(page.contains(QLatin1String("&amp;c")));
    QVERIFY(page.endsWith(QLatin1String("</h2></body></html>")));
  }

  // Window functions: every name is bound, each call sends "MethodCall" with the next id,
  // bad calls throw and send nothing.
  void pageCallsReachNative() {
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
  void channelCallSends_data() {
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

  void channelCallSends() {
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
  void nativeMessagesRunListeners() {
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
  void popupMenuClickHidesMenuOnce() {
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
  void syncHelpers() {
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

  // Only the program's own pages, and only their main frame, get the bridge; a remote
  // page that reaches the transport is not answered.
  void bridgeOnlyForOwnPages() {
    auto view = openPage();
    QVERIFY(view);
    QWebEnginePage* page = view->browser()->page();
    QCOMPARE(evalJs(page, QStringLiteral("typeof frames[0].window['app.exit'] + typeof frames[0].window.channel"))
                 .toString(),
             QStringLiteral("undefinedundefined"));
    QCOMPARE(evalJs(page, QStringLiteral("typeof frames[0].window.qt")).toString(), QStringLiteral("undefined"));

    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml(QStringLiteral("<html><body>remote</body></html>"), QUrl(QStringLiteral("http://remote.invalid/")));
    QVERIFY(loaded.wait(kTimeoutMs));
    QCOMPARE(evalJs(page, QStringLiteral("typeof window['app.exit'] + typeof channel")).toString(),
             QStringLiteral("undefinedundefined"));

    QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(client.open(QIODevice::ReadOnly));
    evalJs(page, QString::fromUtf8(client.readAll()) +
                     QStringLiteral("; if (window.qt) new QWebChannel(qt.webChannelTransport, (c) =>"
                                    " c.objects.bridge.postMessage('MethodCall', 'app.exit', '[]', 0,"
                                    " () => { document.title = 'posted'; }));"
                                    " else document.title = 'posted';"));
    QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("posted"), kTimeoutMs);
    QCOMPARE(calls.count(), 0);
  }

  void javaScriptDialogs_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("result");
    QTest::newRow("alert") << "(alert('hello'), 'done')" << int(QMessageBox::Ok) << "Information!" << "done";
    QTest::newRow("confirm yes") << "confirm('hello')" << int(QMessageBox::Yes) << "Confirm!" << "true";
    QTest::newRow("confirm no") << "confirm('hello')" << int(QMessageBox::No) << "Confirm!" << "false";
    QTest::newRow("confirm closed") << "confirm('hello')" << -1 << "Confirm!" << "false";
  }

  void javaScriptDialogs() {
    QFETCH(QString, script);
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(QString, result);
    auto view = openPage();
    QVERIFY(view);
    DialogWatcher watcher;
    watcher.action = [button](QDialog* dialog) {
      if (button < 0) {
        dialog->reject();
      } else {
        clickButton(dialog, QMessageBox::StandardButton(button));
      }
    };
    QCOMPARE(evalJs(view->browser()->page(), QStringLiteral("String(") + script + QStringLiteral(")")).toString(),
             result);
    QCOMPARE(watcher.titles, QStringList{title});
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("hello")});
  }

  void promptDialog() {
    auto view = openPage();
    QVERIFY(view);
    DialogWatcher watcher;
    watcher.action = [](QDialog* dialog) {
      if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        input->setTextValue(input->textValue() + QStringLiteral(" typed"));
        input->accept();
      }
    };
    QCOMPARE(evalJs(view->browser()->page(), QStringLiteral("prompt('name?', 'given')")).toString(),
             QStringLiteral("given typed"));
    watcher.action = [](QDialog* dialog) { dialog->reject(); };
    QCOMPARE(evalJs(view->browser()->page(), QStringLiteral("String(prompt('name?', 'given'))")).toString(),
             QStringLiteral("null"));
  }

  // A file input opens Qt's own dialog; the chosen files reach the page.
  void fileChooser() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.txt", "b.txt"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    auto view = openPage();
    QVERIFY(view);
    DialogWatcher watcher;
    bool widget_dialog = false;
    watcher.action = [&](QDialog* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      if (!chooser) {
        return;
      }
      widget_dialog = chooser->testOption(QFileDialog::DontUseNativeDialog);
      chooser->setDirectory(dir.path());
      chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"a.txt\" \"b.txt\""));
      static_cast<QDialog*>(chooser)->accept();
    };
    clickElement(view.get(), QStringLiteral("files"));
    QTRY_COMPARE_WITH_TIMEOUT(
        evalJs(view->browser()->page(), QStringLiteral("JSON.stringify(window.chosenFiles || null)")).toString(),
        QStringLiteral("[\"a.txt\",\"b.txt\"]"), kTimeoutMs);
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("选择文件")});
    QVERIFY(widget_dialog);
  }

  // A right click reaches the page but shows no menu.
  void noContextMenu() {
    auto view = openPage();
    QVERIFY(view);
    clickElement(view.get(), QStringLiteral("menu"), Qt::RightButton);
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(view->browser()->page(), QStringLiteral("window.contextMenus || 0")).toInt(), 1,
                              kTimeoutMs);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QVERIFY(!(qobject_cast<QMenu*>(widget) && widget->isVisible()));
    }
  }

  // A link into a new window goes to the desktop's handler; no browser is created.
  void popupGoesToDesktop() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    auto view = openPage();
    QVERIFY(view);
    const int views = qApp->findChildren<QWebEngineView*>().size() + view->findChildren<QWebEngineView*>().size();
    clickElement(view.get(), QStringLiteral("popup"));
    QTRY_COMPARE_WITH_TIMEOUT(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://popup.invalid/page?x=1"))}, kTimeoutMs);
    QCOMPARE(qApp->findChildren<QWebEngineView*>().size() + view->findChildren<QWebEngineView*>().size(), views);
    QCOMPARE(view->browser()->url(), kTestPage);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }

  // Other schemes never reach the desktop's opener, from a popup or from a link the
  // engine does not know how to load.
  void popupOtherSchemesDropped_data() {
    QTest::addColumn<QString>("element");
    QTest::newRow("share popup") << QStringLiteral("popup-share");
    QTest::newRow("share link") << QStringLiteral("link-share");
    QTest::newRow("file popup") << QStringLiteral("popup-file");
  }

  void popupOtherSchemesDropped() {
    QFETCH(QString, element);
    UrlCatcher catcher;
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("smb"), QStringLiteral("file")};
    for (const QString& scheme : schemes) {
      QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    auto view = openPage();
    QVERIFY(view);
    if (element.startsWith(QLatin1String("popup"))) {
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("popup address not opened")));
    }
    clickElement(view.get(), element);
    // The allowed popup next to it shows that clicks are handled by now.
    clickElement(view.get(), QStringLiteral("popup"));
    QTRY_VERIFY_WITH_TIMEOUT(!catcher.opened.isEmpty(), kTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://popup.invalid/page?x=1"))});
    QCOMPARE(view->browser()->url(), kTestPage);
    for (const QString& scheme : schemes) {
      QDesktopServices::unsetUrlHandler(scheme);
    }
  }

  void failedLoadShowsErrorPage() {
    auto view = std::make_unique<QCefWebview>(nullptr, peers());
    view->resize(400, 300);
    view->show();
    const QUrl missing(QStringLiteral("vireola://vireola/test/missing.html?<b>x</b>"));
    view->load(missing);
    QWebEnginePage* page = view->browser()->page();
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(page, QStringLiteral("document.body ? document.body.innerHTML : ''")).toString().contains(
            QLatin1String("Failed to load URL")),
        kTimeoutMs);
    const QString text = evalJs(page, QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(text.contains(QLatin1String("missing.html")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String(" with error ERR_FILE_NOT_FOUND.")), qPrintable(text));
    QCOMPARE(page->url(), missing);
    QCOMPARE(evalJs(page, QStringLiteral("document.getElementsByTagName('b').length")).toInt(), 0);
  }

  // A full-screen request of the page reaches the window, and so does leaving it.
  void fullScreenReachesWindow() {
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
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kTimeoutMs);
    QCOMPARE(changes.takeFirst().at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isFullScreen(), kTimeoutMs);
  }

  // Closing the widget closes its browser, which is reported once it is gone.
  void closingReportsBrowserClosed() {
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

  // An X protocol error is survived.
  void xErrorsAreSurvived() {
    qtcef::installXErrorHandlers();
    QVERIFY(tests::causeXError());
  }

  void closingWithoutBrowser() {
    QCefWebview view(nullptr, peers());
    QSignalSpy closed(&view, &QCefWebview::cefWindowClosed);
    view.show();
    QVERIFY(view.close());
    QTest::qWait(0);
    QCOMPARE(closed.count(), 0);
  }

  void windowManagerOpensWindows() {
    ui::WindowManager manager(peers());
    // As the program wires it: the last window closing ends the application's loop.
    connect(&manager, &ui::WindowManager::lastWindowClosed, g_app, &Application::quitCefMessageLoop);
    manager.initMainWindow();
    manager.openWindow(QStringLiteral("vireola://vireola/pub/checkdata.html?x=1"), true, true, nullptr);
    manager.openWindow(QStringLiteral("vireola://vireola/test/bridge.html"), true, false, nullptr);
    QCOMPARE(manager.windows().size(), 3);
    QCOMPARE(manager.windows().at(0)->webview()->url(), QUrl(QStringLiteral("vireola://vireola/pub/checkdata.html")));
    QCOMPARE(manager.windows().at(0)->windowModality(), Qt::NonModal);
    QCOMPARE(manager.windows().at(1)->windowModality(), Qt::NonModal);
    QCOMPARE(manager.windows().at(2)->windowModality(), Qt::ApplicationModal);
    for (ui::WebView* window : manager.windows()) {
      QVERIFY(!window->isVisible());
    }

    // The entry page loads and reports itself ready.
    QWebEnginePage* entry_page = manager.windows().at(0)->webview()->browser()->page();
    QTRY_COMPARE_WITH_TIMEOUT(entry_page->title(), QStringLiteral("ready"), kTimeoutMs);

    // A fixed-size window refuses to be made resizable.
    QSignalSpy size_done(manager.windows().at(2), &ui::WebView::onSizeWindowDone);
    manager.windows().at(2)->setResizable(false);
    QCOMPARE(size_done.count(), 0);

    // A closed window leaves the list once its browser has gone; one deleted at once too.
    QPointer<ui::WebView> first = manager.windows().at(0);
    first->close();
    QTRY_COMPARE_WITH_TIMEOUT(manager.windows().size(), 2, kTimeoutMs);
    QVERIFY(!manager.windows().contains(first.data()));
    manager.windows().at(0)->destroyWindow();
    QTRY_COMPARE_WITH_TIMEOUT(manager.windows().size(), 1, kTimeoutMs);
    // The last window's close ends the program's main loop, a second later. (Only the
    // application's own loop: an ended loop leaves every later nested loop ending at
    // once until the application's loop has run again.)
    QTimer::singleShot(0, &manager, [&manager] { manager.closeAllWindows(); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    failsafe.start(kTimeoutMs);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(g_app->exec(), 0);
    failsafe.stop();
    QVERIFY(elapsed.elapsed() >= 1000);
    QVERIFY(manager.windows().isEmpty());
    delete first.data();
  }

  // A load that another one cuts short leaves no error page behind.
  void interruptedLoadKeepsNextPage() {
    auto view = std::make_unique<QCefWebview>(nullptr, peers());
    view->resize(400, 300);
    view->show();
    view->load(QUrl(QStringLiteral("vireola://vireola/test/missing.html")));
    QWebEnginePage* page = view->browser()->page();
    page->load(kTestPage);
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(page, QStringLiteral("!!document.getElementById('menu')")).toBool(), kTimeoutMs);
    evalJs(page, QStringLiteral("location.hash = 'settled'"));
    QVERIFY(evalJs(page, QStringLiteral("!!document.getElementById('menu')")).toBool());
    QCOMPARE(page->url(), QUrl(QStringLiteral("vireola://vireola/test/bridge.html#settled")));
  }

  // A navigation that turns into a download is cut short, not failed: no error page.
  void abortedLoadLeavesPage() {
    auto view = openPage();
    QVERIFY(view);
    QWebEnginePage* page = view->browser()->page();
    QSignalSpy downloads(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested);
    QSignalSpy loads(page, &QWebEnginePage::loadFinished);
    evalJs(page, QStringLiteral("location.href = 'vireola://vireola/test/blob.bin'"));
    QVERIFY(downloads.wait(kTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kTimeoutMs);
    QCOMPARE(loads.at(0).at(0).toBool(), false);
    QCOMPARE(evalJs(page, QStringLiteral("!!document.getElementById('menu') && location.href")).toString(),
             kTestPage.toString());
  }

  void webViewState() {
    ui::WebView window(peers());
    QCOMPARE(window.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    QSignalSpy size_done(&window, &ui::WebView::onSizeWindowDone);
    window.setResizable(false);
    QCOMPARE(size_done.count(), 1);

    window.setTopMost(true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.isVisible());
    window.raiseWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    window.setTopMost(false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());

    window.resize(300, 200);
    QTRY_COMPARE_WITH_TIMEOUT(window.webview()->size(), QSize(300, 200), kTimeoutMs);
  }

  // The window states go through the window manager; full screen returns to the state
  // it was entered from.
  void webViewWindowStates() {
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

  // The dialogs a page asks for through the window manager answer through its signals.
  void windowManagerSelectFiles_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("ok");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two of three") << 2 << false << 1 << QStringList{"a.png", "b.png"};
    QTest::newRow("limit 0") << 0 << false << 1 << QStringList();
    QTest::newRow("cancelled") << 5 << true << 0 << QStringList();
  }

  void windowManagerSelectFiles() {
    QFETCH(int, limit);
    QFETCH(bool, cancel);
    QFETCH(int, ok);
    QFETCH(QStringList, paths);
    QTemporaryDir dir;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ui::WindowManager manager(peers());
    QSignalSpy answers(&manager, &ui::WindowManager::onSelectFiles);
    DialogWatcher watcher;
    watcher.action = [&](QDialog* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      if (cancel || !chooser) {
        dialog->reject();
        return;
      }
      chooser->setDirectory(dir.path());
      chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
          ->setText(QStringLiteral("\"a.png\" \"b.png\" \"c.png\""));
      static_cast<QDialog*>(chooser)->accept();
    };
    emit manager.selectFiles(QStringLiteral("k"), QString(), QString(), QStringLiteral("Images (*.png)"), limit);
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("选择图片")});
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toString(), QStringLiteral("keyword"));
    QCOMPARE(answers.at(0).at(1).toInt(), ok);
    QStringList got;
    for (const QVariant& entry : answers.at(0).at(2).toList()) {
      got.append(QFileInfo(entry.toMap().value(QStringLiteral("path")).toString()).fileName());
    }
    QCOMPARE(got, paths);
  }

  void windowManagerSelectFolder() {
    ui::WindowManager manager(peers());
    QSignalSpy answers(&manager, &ui::WindowManager::onSelectFolder);
    DialogWatcher watcher;
    watcher.action = [](QDialog* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      chooser->setDirectory(QStringLiteral("/"));
      chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
      static_cast<QDialog*>(chooser)->accept();
    };
    emit manager.selectFolder(QStringLiteral("k"), QStringLiteral("Pick"), QStringLiteral("m"), QStringLiteral("/"));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0), (QVariantList{true, "k", "/"}));
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("Pick")});

    watcher.action = [](QDialog* dialog) { dialog->reject(); };
    emit manager.selectFolder(QStringLiteral("k"), QStringLiteral("Pick"), QStringLiteral("m"), QStringLiteral("/"));
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.at(1), (QVariantList{false, "k", ""}));
  }

  void windowManagerSaveFile() {
    ui::WindowManager manager(peers());
    QSignalSpy answers(&manager, &ui::WindowManager::onSaveFile);
    DialogWatcher watcher;
    QString start;
    watcher.action = [&](QDialog* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      start = QDir(chooser->directory()).absoluteFilePath(
          chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text());
      static_cast<QDialog*>(chooser)->accept();
    };
    emit manager.saveFile(QStringLiteral("k"), QStringLiteral("Save"), QString(), QStringLiteral("list.txt"));
    QCOMPARE(start, QDir::home().absoluteFilePath(QStringLiteral("list.txt")));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0), (QVariantList{"k", 0, start}));

    watcher.action = [](QDialog* dialog) { dialog->reject(); };
    emit manager.saveFile(QStringLiteral("k"), QStringLiteral("Save"), QString(), QStringLiteral("list.txt"));
    QCOMPARE(answers.count(), 1);
  }

  void windowManagerChooseColor_data() {
    QTest::addColumn<QString>("color");
    QTest::addColumn<QColor>("preset");
    QTest::newRow("hex") << "ff8000" << QColor(255, 128, 0);
    QTest::newRow("green") << "00ff00" << QColor(0, 255, 0);
    QTest::newRow("leading #") << "#00ff00" << QColor(0, 0, 0);
  }

  void windowManagerChooseColor() {
    QFETCH(QString, color);
    QFETCH(QColor, preset);
    ui::WindowManager manager(peers());
    QSignalSpy answers(&manager, &ui::WindowManager::onChooseColor);
    DialogWatcher watcher;
    QColor shown;
    watcher.action = [&](QDialog* dialog) {
      shown = qobject_cast<QColorDialog*>(dialog)->currentColor();
      dialog->accept();
    };
    emit manager.chooseColor(QStringLiteral("e"), color);
    QCOMPARE(shown, preset);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0), (QVariantList{"e", preset.red(), preset.green(), preset.blue()}));

    watcher.action = [](QDialog* dialog) { dialog->reject(); };
    emit manager.chooseColor(QStringLiteral("e"), color);
    QCOMPARE(answers.count(), 1);
  }

  // The program serves as the engine's sub-processes itself, and starts with a fresh
  // engine log.
  void rendererRunsAsTheProgram() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString cef_dir = home.filePath(QStringLiteral(".cache/tarnvik-tune-garden/Cef"));
    QVERIFY(QDir().mkpath(cef_dir));
    QFile old_log(cef_dir + QStringLiteral("/console.log"));
    QVERIFY(old_log.open(QIODevice::WriteOnly));
    old_log.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // A bus of its own (none at all), so that no other test's instance makes it a second one.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TG_PROGRAM_PATH), QStringList());
    QVERIFY(program.waitForStarted(kTimeoutMs));

    // A renderer among the program's descendants, started as the program itself.
    const QString path = QFileInfo(QStringLiteral(TG_PROGRAM_PATH)).canonicalFilePath();
    auto renderer_listed = [&] {
      QProcess ps;
      ps.start(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("pid=,ppid=,args=")});
      ps.waitForFinished(kTimeoutMs);
      QHash<qint64, qint64> parents;
      QHash<qint64, QString> commands;
      for (const QString& line : QString::fromLocal8Bit(ps.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() >= 3) {
          parents.insert(fields.at(0).toLongLong(), fields.at(1).toLongLong());
          commands.insert(fields.at(0).toLongLong(), fields.mid(2).join(QLatin1Char(' ')));
        }
      }
      for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        if (!it.value().startsWith(path + QLatin1Char(' ')) || !it.value().contains(QLatin1String(" --type=renderer"))) {
          continue;
        }
        for (qint64 pid = it.key(); pid > 1; pid = parents.value(pid)) {
          if (pid == program.processId()) {
            return true;
          }
        }
      }
      return false;
    };
    QVERIFY(QTest::qWaitFor(renderer_listed, kTimeoutMs));
    QVERIFY(!QFile::exists(cef_dir + QStringLiteral("/console.log")));
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kTimeoutMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  }
};

TG_TEST_MAIN_APP(TestWebhost)

#include "test_webhost.moc"
