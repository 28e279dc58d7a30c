/*
 * Tests how the web host handles pages: an escaped error page for failed loads, the bridge only in
 * the program's own main frame, JavaScript dialogs answered through Qt dialogs, the file chooser,
 * the suppressed context menu, popups passed to the desktop and loads that are cut short or turn
 * into downloads. Most tests open a view through openPage() or build one with peers(), act through
 * evalJs() or clickElement(), and watch the native side with DialogWatcher, UrlCatcher or signal
 * spies.
 */
#include "tests/webhost/webhost_test.h"

void TestWebhost::errorPageEscapesUrl() {
  // Both the URL's query and the error text carry markup; neither may show up as raw tags, the
  // ampersand must be entity-escaped, and the page must end with the closing heading, body and
  // html tags.
  const QString page =
      qtcef::ClientHandler::errorPage(QUrl(QStringLiteral("http://h.invalid/?a=<b>&c")), QStringLiteral("<i>E</i>"));
  QVERIFY(!page.contains(QLatin1String("<b>")));
  QVERIFY(!page.contains(QLatin1String("<i>")));
  QVERIFY(page.contains(QLatin1String("&amp;c")));
  QVERIFY(page.endsWith(QLatin1String("</h2></body></html>")));
}

// Only the program's own pages, and only their main frame, get the bridge; a remote
// page that reaches the transport is not answered.
void TestWebhost::bridgeOnlyForOwnPages() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  // frames[0] is a child frame of the test page, so it must see neither the exit function, the
  // channel, nor the qt transport object.
  QCOMPARE(evalJs(page, QStringLiteral("typeof frames[0].window['app.exit'] + typeof frames[0].window.channel"))
               .toString(),
           QStringLiteral("undefinedundefined"));
  QCOMPARE(evalJs(page, QStringLiteral("typeof frames[0].window.qt")).toString(), QStringLiteral("undefined"));

  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  // Loading HTML under a remote base URL replaces the page with one that is not the program's own;
  // it must get no bridge either.
  page->setHtml(QStringLiteral("<html><body>remote</body></html>"), QUrl(QStringLiteral("http://remote.invalid/")));
  QVERIFY(loaded.wait(kTimeoutMs));
  QCOMPARE(evalJs(page, QStringLiteral("typeof window['app.exit'] + typeof channel")).toString(),
           QStringLiteral("undefinedundefined"));

  QSignalSpy calls(view.get(), &QCefWebview::processMessageReceived);
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QVERIFY(client.open(QIODevice::ReadOnly));
  // If a transport exists, the web channel client posts an exit call; both branches set the title,
  // so a matching title shows the script has run before the call count is checked.
  evalJs(page, QString::fromUtf8(client.readAll()) +
                   QStringLiteral("; if (window.qt) new QWebChannel(qt.webChannelTransport, (c) =>"
                                  " c.objects.bridge.postMessage('MethodCall', 'app.exit', '[]', 0,"
                                  " () => { document.title = 'posted'; }));"
                                  " else document.title = 'posted';"));
  QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("posted"), kTimeoutMs);
  QCOMPARE(calls.count(), 0);
}

void TestWebhost::javaScriptDialogs_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("button");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("result");
  // The button column is what the watcher presses; -1 rejects the dialog instead, as closing it
  // would, and a confirm closed that way yields false.
  QTest::newRow("alert") << "(alert('hello'), 'done')" << int(QMessageBox::Ok) << "Information!" << "done";
  QTest::newRow("confirm yes") << "confirm('hello')" << int(QMessageBox::Yes) << "Confirm!" << "true";
  QTest::newRow("confirm no") << "confirm('hello')" << int(QMessageBox::No) << "Confirm!" << "false";
  QTest::newRow("confirm closed") << "confirm('hello')" << -1 << "Confirm!" << "false";
}

void TestWebhost::javaScriptDialogs() {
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
  // String() makes the result text, so booleans compare as "true" and "false"; the alert row uses
  // a comma expression so that it gives "done" once the alert is closed.
  QCOMPARE(evalJs(view->browser()->page(), QStringLiteral("String(") + script + QStringLiteral(")")).toString(),
           result);
  QCOMPARE(watcher.titles, QStringList{title});
  QCOMPARE(watcher.texts, QStringList{QStringLiteral("hello")});
}

void TestWebhost::promptDialog() {
  auto view = openPage();
  QVERIFY(view);
  DialogWatcher watcher;
  // The watcher appends " typed" to the default text and accepts; the second round rejects, and a
  // rejected prompt must give null.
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
void TestWebhost::fileChooser() {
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
    // Records whether the widget-based dialog was used rather than the platform's native one.
    widget_dialog = chooser->testOption(QFileDialog::DontUseNativeDialog);
    chooser->setDirectory(dir.path());
    // Both names go, each in quotes, into the dialog's file-name field, which picks two files at
    // once.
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
void TestWebhost::noContextMenu() {
  auto view = openPage();
  QVERIFY(view);
  // After the page has counted one contextmenu event, no visible QMenu may be among the top-level
  // widgets.
  clickElement(view.get(), QStringLiteral("menu"), Qt::RightButton);
  QTRY_COMPARE_WITH_TIMEOUT(evalJs(view->browser()->page(), QStringLiteral("window.contextMenus || 0")).toInt(), 1,
                            kTimeoutMs);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    QVERIFY(!(qobject_cast<QMenu*>(widget) && widget->isVisible()));
  }
}

// A link into a new window goes to the desktop's handler; no browser is created.
void TestWebhost::popupGoesToDesktop() {
  UrlCatcher catcher;
  // http addresses go to the catcher's open slot instead of the desktop's browser, and the handler
  // is removed at the end.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
  auto view = openPage();
  QVERIFY(view);
  // Views are counted both as children of the application and inside the test view, so a new
  // browser created under either would change the sum.
  const int views = qApp->findChildren<QWebEngineView*>().size() + view->findChildren<QWebEngineView*>().size();
  clickElement(view.get(), QStringLiteral("popup"));
  QTRY_COMPARE_WITH_TIMEOUT(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://popup.invalid/page?x=1"))}, kTimeoutMs);
  QCOMPARE(qApp->findChildren<QWebEngineView*>().size() + view->findChildren<QWebEngineView*>().size(), views);
  QCOMPARE(view->browser()->url(), kTestPage);
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// Other schemes never reach the desktop's opener, from a popup or from a link the
// engine does not know how to load.
void TestWebhost::popupOtherSchemesDropped_data() {
  QTest::addColumn<QString>("element");
  QTest::newRow("share popup") << QStringLiteral("popup-share");
  QTest::newRow("share link") << QStringLiteral("link-share");
  QTest::newRow("file popup") << QStringLiteral("popup-file");
}

void TestWebhost::popupOtherSchemesDropped() {
  QFETCH(QString, element);
  UrlCatcher catcher;
  // Handlers for all three schemes go to the catcher, so any address of another scheme that got
  // through would show up in its list.
  const QStringList schemes{QStringLiteral("http"), QStringLiteral("smb"), QStringLiteral("file")};
  for (const QString& scheme : schemes) {
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  auto view = openPage();
  QVERIFY(view);
  if (element.startsWith(QLatin1String("popup"))) {
    // Popups with these addresses log a warning, which is expected here so it does not fail the
    // test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("popup address not opened")));
  }
  clickElement(view.get(), element);
  // The allowed popup next to it shows that clicks are handled by now.
  clickElement(view.get(), QStringLiteral("popup"));
  // Clicks are handled in order, so once the allowed popup is caught the earlier element has been
  // handled too; the extra 300 ms lets a late open appear before the list must hold the http
  // address alone.
  QTRY_VERIFY_WITH_TIMEOUT(!catcher.opened.isEmpty(), kTimeoutMs);
  QTest::qWait(300);
  QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://popup.invalid/page?x=1"))});
  QCOMPARE(view->browser()->url(), kTestPage);
  for (const QString& scheme : schemes) {
    QDesktopServices::unsetUrlHandler(scheme);
  }
}

void TestWebhost::failedLoadShowsErrorPage() {
  // Built directly rather than through openPage() so that a missing page can be loaded first.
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
  // The visible text must name the missing file and the not-found error, the URL must stay the
  // failed one, and the markup from the query must not turn into a b element.
  const QString text = evalJs(page, QStringLiteral("document.body.innerText")).toString();
  QVERIFY2(text.contains(QLatin1String("missing.html")), qPrintable(text));
  QVERIFY2(text.contains(QLatin1String(" with error ERR_FILE_NOT_FOUND.")), qPrintable(text));
  QCOMPARE(page->url(), missing);
  QCOMPARE(evalJs(page, QStringLiteral("document.getElementsByTagName('b').length")).toInt(), 0);
}

// A load that another one cuts short leaves no error page behind.
void TestWebhost::interruptedLoadKeepsNextPage() {
  auto view = std::make_unique<QCefWebview>(nullptr, peers());
  view->resize(400, 300);
  view->show();
  view->load(QUrl(QStringLiteral("vireola://vireola/test/missing.html")));
  QWebEnginePage* page = view->browser()->page();
  // The second load starts before the first can fail; afterwards a hash change is made and the
  // page must still hold the menu element, with the URL showing the new hash.
  page->load(kTestPage);
  QTRY_VERIFY_WITH_TIMEOUT(evalJs(page, QStringLiteral("!!document.getElementById('menu')")).toBool(), kTimeoutMs);
  evalJs(page, QStringLiteral("location.hash = 'settled'"));
  QVERIFY(evalJs(page, QStringLiteral("!!document.getElementById('menu')")).toBool());
  QCOMPARE(page->url(), QUrl(QStringLiteral("vireola://vireola/test/bridge.html#settled")));
}

// A navigation that turns into a download is cut short, not failed: no error page.
void TestWebhost::abortedLoadLeavesPage() {
  auto view = openPage();
  QVERIFY(view);
  QWebEnginePage* page = view->browser()->page();
  QSignalSpy downloads(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested);
  QSignalSpy loads(page, &QWebEnginePage::loadFinished);
  // Navigating to this address must raise a download request on the default profile.
  evalJs(page, QStringLiteral("location.href = 'vireola://vireola/test/blob.bin'"));
  QVERIFY(downloads.wait(kTimeoutMs));
  // Exactly one loadFinished must arrive, reporting failure, and the test page, with its menu
  // element, must still be shown at its own URL.
  QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kTimeoutMs);
  QCOMPARE(loads.at(0).at(0).toBool(), false);
  QCOMPARE(evalJs(page, QStringLiteral("!!document.getElementById('menu') && location.href")).toString(),
           kTestPage.toString());
}
