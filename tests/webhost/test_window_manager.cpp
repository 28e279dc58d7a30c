/*
 * Exercises ui::WindowManager with real windows and dialogs. The first test opens windows, waits
 * for the entry page, closes the windows one by one and runs the application's loop until the last
 * close ends it. The dialog tests give a DialogWatcher an action that fills, accepts or rejects
 * each modal dialog while it is open, and read the manager's answer signals right after the emit
 * returns, so each answer is sent within the emit.
 */
#include "tests/webhost/webhost_test.h"

#include <memory>

void TestWebhost::windowManagerOpensWindows() {
  ui::WindowManager manager(peers());
  // As the program wires it: the last window closing ends the application's loop.
  connect(&manager, &ui::WindowManager::lastWindowClosed, g_app, &Application::quitCefMessageLoop);
  manager.initMainWindow();
  manager.openWindow(QStringLiteral("vireola://vireola/pub/checkdata.html?x=1"), true, true, nullptr);
  manager.openWindow(QStringLiteral("vireola://vireola/test/bridge.html"), true, false, nullptr);
  // initMainWindow adds one window and each openWindow another, giving three, none of them shown.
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
  auto started = std::make_shared<bool>(false);
  // runJavaScript answers later, so each poll starts a script and returns the flag an earlier
  // callback set; the flag lives in a shared_ptr because callbacks may still arrive after this
  // lambda and the test scope are gone.
  QTRY_VERIFY_WITH_TIMEOUT(([entry_page, started] {
                             entry_page->runJavaScript(QStringLiteral("document.body.dataset.ready === 'true'"),
                                                       [started](const QVariant& value) { *started = value.toBool(); });
                             return *started;
                           })(),
                           kTimeoutMs);

  // A fixed-size window refuses to be made resizable.
  QSignalSpy size_done(manager.windows().at(2), &ui::WebView::onSizeWindowDone);
  manager.windows().at(2)->setResizable(false);
  // Here setResizable emits nothing, unlike the standalone window in webViewState, where the same
  // call emits onSizeWindowDone once.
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
  // If the loop is never ended, the failsafe exits it with code 1 after kTimeoutMs, so the
  // comparison with 0 fails instead of hanging.
  QTimer failsafe;
  failsafe.setSingleShot(true);
  connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  failsafe.start(kTimeoutMs);
  QElapsedTimer elapsed;
  elapsed.start();
  // closeAllWindows was queued with singleShot(0) so that it runs inside this exec(), where
  // lastWindowClosed can end the running loop.
  QCOMPARE(g_app->exec(), 0);
  failsafe.stop();
  QVERIFY(elapsed.elapsed() >= 1000);
  QVERIFY(manager.windows().isEmpty());
  // If the manager already deleted the window, the QPointer is null and this delete does nothing.
  delete first.data();
}

// The dialogs a page asks for through the window manager answer through its signals.
void TestWebhost::windowManagerSelectFiles_data() {
  QTest::addColumn<int>("limit");
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<int>("ok");
  QTest::addColumn<QStringList>("paths");
  // With limit 2 and three names typed, the first two come back; limit 0 still answers 1 but with
  // no paths; cancelling answers 0.
  QTest::newRow("two of three") << 2 << false << 1 << QStringList{"a.png", "b.png"};
  QTest::newRow("limit 0") << 0 << false << 1 << QStringList();
  QTest::newRow("cancelled") << 5 << true << 0 << QStringList();
}

void TestWebhost::windowManagerSelectFiles() {
  QFETCH(int, limit);
  QFETCH(bool, cancel);
  QFETCH(int, ok);
  QFETCH(QStringList, paths);
  QTemporaryDir dir;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    // Opening for writing creates each file empty, so the dialog can select all three.
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  ui::WindowManager manager(peers());
  QSignalSpy answers(&manager, &ui::WindowManager::onSelectFiles);
  DialogWatcher watcher;
  watcher.action = [&](QDialog* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    // Any dialog that is not a file dialog is rejected, so an unexpected one cannot block the
    // test.
    if (cancel || !chooser) {
      dialog->reject();
      return;
    }
    chooser->setDirectory(dir.path());
    // fileNameEdit is the line edit of Qt's widget-based file dialog; names in double quotes
    // separated by spaces select several files at once.
    chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QStringLiteral("\"a.png\" \"b.png\" \"c.png\""));
    static_cast<QDialog*>(chooser)->accept();
  };
  emit manager.selectFiles(QStringLiteral("k"), QString(), QString(), QStringLiteral("Images (*.png)"), limit);
  QCOMPARE(watcher.titles, QStringList{QStringLiteral("选择图片")});
  QCOMPARE(answers.count(), 1);
  // The key passed was "k", yet the answer carries "keyword".
  QCOMPARE(answers.at(0).at(0).toString(), QStringLiteral("keyword"));
  QCOMPARE(answers.at(0).at(1).toInt(), ok);
  QStringList got;
  for (const QVariant& entry : answers.at(0).at(2).toList()) {
    // Only file names are compared, since the temporary directory differs on each run.
    got.append(QFileInfo(entry.toMap().value(QStringLiteral("path")).toString()).fileName());
  }
  QCOMPARE(got, paths);
}

void TestWebhost::windowManagerSelectFolder() {
  ui::WindowManager manager(peers());
  QSignalSpy answers(&manager, &ui::WindowManager::onSelectFolder);
  DialogWatcher watcher;
  watcher.action = [](QDialog* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    chooser->setDirectory(QStringLiteral("/"));
    // With the name cleared, accepting selects the current directory, "/".
    chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
    static_cast<QDialog*>(chooser)->accept();
  };
  emit manager.selectFolder(QStringLiteral("k"), QStringLiteral("Pick"), QStringLiteral("m"), QStringLiteral("/"));
  QCOMPARE(answers.count(), 1);
  // The folder answer puts the accepted flag first, then the key and the path.
  QCOMPARE(answers.at(0), (QVariantList{true, "k", "/"}));
  QCOMPARE(watcher.titles, QStringList{QStringLiteral("Pick")});

  watcher.action = [](QDialog* dialog) { dialog->reject(); };
  emit manager.selectFolder(QStringLiteral("k"), QStringLiteral("Pick"), QStringLiteral("m"), QStringLiteral("/"));
  QCOMPARE(answers.count(), 2);
  // A rejected folder dialog still answers, with false and an empty path.
  QCOMPARE(answers.at(1), (QVariantList{false, "k", ""}));
}

void TestWebhost::windowManagerSaveFile() {
  ui::WindowManager manager(peers());
  QSignalSpy answers(&manager, &ui::WindowManager::onSaveFile);
  DialogWatcher watcher;
  QString start;
  watcher.action = [&](QDialog* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    // Records the path the dialog opened with: with an empty third argument it starts in the home
    // directory with the suggested name.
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
  // Unlike the folder dialog, a rejected save sends no answer.
  QCOMPARE(answers.count(), 1);
}

void TestWebhost::windowManagerChooseColor_data() {
  QTest::addColumn<QString>("color");
  QTest::addColumn<QColor>("preset");
  QTest::newRow("hex") << "ff8000" << QColor(255, 128, 0);
  QTest::newRow("green") << "00ff00" << QColor(0, 255, 0);
  // With a leading "#", the dialog starts at black instead of green, and accepting answers 0, 0,
  // 0.
  QTest::newRow("leading #") << "#00ff00" << QColor(0, 0, 0);
}

void TestWebhost::windowManagerChooseColor() {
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
  // A rejected colour dialog sends no answer.
  QCOMPARE(answers.count(), 1);
}
