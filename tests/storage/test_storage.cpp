/*
 * Sets up the shared fixture for the storage tests and holds the tests that drive the storage and
 * download objects through the page bridge. initTestCase makes one served song and a local HTTP
 * server over a folder. It installs the page scheme handler, wires the signal, storage, download
 * and metadata managers, and attaches a Recorder to every listed storage answer signal under a
 * short key. init then gives every test a fresh download folder and clears the server log and the
 * recorded answers, so a test's counts start from zero. The page tests cover refusals straight
 * from the method dispatcher and the full round trip of calls, answers and events from a loaded
 * page.
 */
#include "tests/storage/storage_test.h"

namespace storage_test {

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  // Runs during static initialisation through an immediately called lambda, so the scheme is
  // registered before main creates the application; initTestCase checks the flag it leaves.
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace storage_test

void StorageTest::initTestCase() {
  QVERIFY(root_.isValid());
  serve_dir_ = root_.filePath(QStringLiteral("served"));
  // 3 * 1024 * 1024 + 123 gives 3145851 random bytes; downloads are compared byte for byte against
  // this, so a lost, repeated or misplaced range shows up as a mismatch.
  song_ = randomBytes(3 * 1024 * 1024 + 123);
  QVERIFY(writeFile(serve_dir_ + QStringLiteral("/song.mp3"), song_));
  // The server answers from serve_dir_, so files written there later, such as cover.png in
  // albumCoverAgeAndDownload, are served too.
  QVERIFY(server_.start(serve_dir_));

  QVERIFY(g_scheme_registered);
  // The handler has the test object as its Qt parent, so it is deleted with it; the storage test
  // page is loaded through this scheme.
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager,
                                     ManagerId::downloadManager, ManagerId::mediaMetadata});
  // Tests read finished() and errors from this watcher of the download manager to know how a task
  // ended.
  events_ = new DownloadEvents(wired_->downloadManager);

  service::StorageManager* storage = wired_->storageManager;
  // Every listen call files the signal's arguments as one list under its key; tests use count,
  // last and events with these keys, so a key renamed here must be renamed in the tests as well.
  storage_events_ = new Recorder;
  storage_events_->listen(storage, &service::StorageManager::onReadFromFileDone, QStringLiteral("read"));
  storage_events_->listen(storage, &service::StorageManager::onSaveToFileDone, QStringLiteral("save"));
  storage_events_->listen(storage, &service::StorageManager::onGetTempFile, QStringLiteral("gettemp"));
  storage_events_->listen(storage, &service::StorageManager::onUpdateTempFile, QStringLiteral("updatetemp"));
  storage_events_->listen(storage, &service::StorageManager::onExecSqlDone, QStringLiteral("sql"));
  storage_events_->listen(storage, &service::StorageManager::onCheckFilesExist, QStringLiteral("exist"));
  storage_events_->listen(storage, &service::StorageManager::onDownloadScanner, QStringLiteral("scanner"));
  storage_events_->listen(storage, &service::StorageManager::onListFile, QStringLiteral("list"));
  storage_events_->listen(storage, &service::StorageManager::onMoveProcess, QStringLiteral("move"));
  storage_events_->listen(storage, &service::StorageManager::onScaleImage, QStringLiteral("scale"));
  storage_events_->listen(storage, &service::StorageManager::onImagesInfo, QStringLiteral("images"));
  storage_events_->listen(storage, &service::StorageManager::onAlbumCoverDownloaded, QStringLiteral("cover"));
  storage_events_->listen(storage, &service::StorageManager::onScanDirectory, QStringLiteral("scandir"));
  storage_events_->listen(storage, &service::StorageManager::onClearCache, QStringLiteral("clear"));
  storage_events_->listen(storage, &service::StorageManager::onFileDeleted, QStringLiteral("deleted"));
}

void StorageTest::cleanupTestCase() {
  // The listeners are deleted first, while the managers they were attached to can still be reached
  // through wired_.
  delete events_;
  delete storage_events_;
  delete wired_;
  // Set to null so that nothing later in teardown can reach the deleted managers through it.
  wired_ = nullptr;
}

void StorageTest::init() {
  // Every test downloads into a folder of its own.
  download_dir_ = root_.filePath(QStringLiteral("downloads-%1").arg(++counter_));
  QVERIFY(QDir().mkpath(download_dir_));
  setDownloadDir(download_dir_);
  // The server log and the recorded answers are emptied, so transfers() and the storage event
  // counts see only this test's traffic.
  server_.clearRequests();
  storage_events_->events.clear();
}

void StorageTest::setDownloadDir(const QString& path) {
  // The folder change is a signal with capacity 1.0 and is applied later, so the loop waits until
  // the manager reports the new folder; absolute paths are compared, so a final slash in path does
  // not matter.
  emit wired_->storageManager->init(path, 1.0);
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().absolutePath(), QDir(path).absolutePath(),
                            kWaitMs);
}

QString StorageTest::tempPathOf(const QString& rel_path) const {
  // The partial file's path is derived from the cleaned target path, so "a//b.mp3" and "a/b.mp3"
  // lead to the same partial file.
  return wired_->storageManager->getTempFilepath(QDir::cleanPath(download_dir_ + QLatin1Char('/') + rel_path));
}

// The requests the server has answered for one file, redirections left out, as
// "<Range header> <status>" ("whole" when no range was asked for). A fresh download is
// one plain GET: the size probe's answer is the transfer. The server logs a request
// when it is done with it, which may be after the client is.
QStringList StorageTest::transfers(const QString& file) {
  QStringList result;
  for (const QVariantMap& request : server_.requests()) {
    const QString range = request.value(QStringLiteral("range")).toString();
    const int status = request.value(QStringLiteral("status")).toInt();
    // Keeps GET answers outside 300 to 399, so redirections drop out while 200, 206 and error
    // answers stay; the path is matched by substring, so "song.mp3" also matches
    // "/song.mp3?rate=1000000".
    if (request.value(QStringLiteral("method")) == QLatin1String("GET") && (status < 300 || status >= 400) &&
        request.value(QStringLiteral("path")).toString().contains(file)) {
      // For example, a resumed request logs "bytes=800000- 206" and a plain one "whole 200".
      result.append((range.isEmpty() ? QStringLiteral("whole") : range) + QLatin1Char(' ') + QString::number(status));
    }
  }
  return result;
}

void StorageTest::pageInitSettlesFolder_data() {
  QTest::addColumn<QString>("given");
  QTest::addColumn<QString>("settled");
  // Empty input and a lone backslash settle on the default folder with a final "/" added, the same
  // form as the other rows.
  const QString fallback = service::StorageManager::getDefaultDownloadDir() + QLatin1Char('/');
  QTest::newRow("final backslash") << "C:\\Music\\" << "C:\\Music/";
  QTest::newRow("final slash") << "/home/u/Music/" << "/home/u/Music/";
  QTest::newRow("no final slash") << "/home/u/Music" << "/home/u/Music/";
  QTest::newRow("empty") << "" << fallback;
  QTest::newRow("lone backslash") << "\\" << fallback;
}

void StorageTest::pageInitSettlesFolder() {
  QFETCH(QString, given);
  QFETCH(QString, settled);
  // native::Storage is the object the page calls; its init answers at once with the settled folder
  // and the cache name, but hands the folder to the storage manager, which applies it later.
  native::Storage storage(nullptr, wired_->peers());
  QCOMPARE(storage.init(given, 2.0, QStringLiteral("cache")), (QVariantList{settled, QStringLiteral("cache")}));
  // The wait covers that later change: the manager's folder must match the settled one.
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().path(), QDir(settled).path(), kWaitMs);
}

void StorageTest::pageRefusalsOfBadArguments_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("error");
  // argN counts from zero, so in ["/m", true, ""] the bool is arg1; every row expects exactly one
  // message, compared as the whole text.
  QTest::newRow("capacity as bool") << "storage.init" << "[\"/m\", true, \"\"]"
                                    << "Cannot cast arg1 to number for native::Storage::init.";
  QTest::newRow("object among files") << "storage.movefiles" << "[\"move\",\"\",\"\",[\"a\",{}],\"\",\"\",[]]"
                                      << "Cannot cast arg3 to QStringList for native::Storage::movefiles.";
  QTest::newRow("task as text") << "download.start" << "[\"x\"]"
                                << "Cannot cast arg0 to QVariantMap for native::Download::start.";
  QTest::newRow("argument too many") << "storage.copyfiles" << "[1]"
                                     << "Arguments count mismatch(native::Storage::copyfiles), expecting 0.";
}

void StorageTest::pageRefusalsOfBadArguments() {
  QFETCH(QString, name);
  QFETCH(QString, arguments);
  QFETCH(QString, error);
  ui::WebView window(wired_->peers());
  QStringList errors;
  // The call goes to the window's channel without any page loaded; a refusal makes dispatch return
  // false and append its messages to errors.
  QVERIFY(!channel::MethodDispatcher::dispatch(channel::ProcessMessage{QStringLiteral("MethodCall"), {name, arguments, 3}},
                                               *window.webview()->channel(), &errors));
  QCOMPARE(errors, QStringList{error});
}

// The page drives both objects through the real bridge: answers and events.
void StorageTest::pageUsesStorageAndDownload() {
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(400, 300);
  window.load(QUrl(QStringLiteral("vireola://vireola/storage-test/page.html")));
  QVERIFY(webview->browser());
  const tests::PageLog page(webview);
  // Up to 60 seconds for browser start-up; the script runs only after the page has reported
  // "loaded" once.
  QTRY_VERIFY_WITH_TIMEOUT(page.all(QStringLiteral("loaded")).size() == 1, 60000);

  // A value as JavaScript source text.
  auto jsText = [](const QJsonValue& value) {
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-item array
    // and the brackets cut off: "/d" gives ["/d"] and then "/d" with its quotes, escaped as
    // JavaScript needs.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
  };
  const QString url = server_.url(QStringLiteral("/song.mp3")).toString();
  const QJsonObject task{{"id", "d1"}, {"url", url}, {"rel_path", "page/song.mp3"}};
  // The calls go out in this order: a refused init with true as capacity, an init whose folder
  // ends in a backslash and whose capacity is 1.5, two writability checks, a save, a read, a query
  // and a download.
  const QString script = QStringLiteral(
      "callAndReport('bad init', 'storage.init', ['x', true, '']);"
      "callAndReport('init', 'storage.init', [%1, 1.5, 'cache']);"
      "callAndReport('writable', 'storage.testwriteable', [%2]);"
      "callAndReport('missing', 'storage.testwriteable', [%3]);"
      "callAndReport('save', 'storage.savetofile', ['t1', 'page text', '', 'page/notes.txt']);"
      "callAndReport('read', 'storage.readfromfile', ['t2', 'page/notes.txt']);"
      "callAndReport('sql', 'storage.execsql', ['q1', 'select 2 as two']);"
      "callAndReport('start', 'download.start', [%4]);")
      .arg(jsText(download_dir_ + QStringLiteral("\\")), jsText(download_dir_),
           jsText(download_dir_ + QStringLiteral("/none")), jsText(task));
  page.run(script);

  // Finished once any onprocess event carries islast 1 in its second argument; the whole list is
  // searched because the page may report any number of progress events first.
  auto downloadDone = [&] {
    for (const QJsonValue& event : page.all(QStringLiteral("download.onprocess"))) {
      if (event.toArray().at(1).toObject().value(QStringLiteral("islast")).toInt() == 1) {
        return true;
      }
    }
    return false;
  };
  QTRY_VERIFY_WITH_TIMEOUT(downloadDone() && !page.all(QStringLiteral("storage.onexecsqldone")).isEmpty() &&
                               !page.all(QStringLiteral("storage.onreadfromfiledone")).isEmpty(),
                           kWaitMs);
  // The page's extension hands a list result to the callback as its arguments.
  QCOMPARE(page.all(QStringLiteral("init")),
           (QJsonArray{QJsonArray{download_dir_ + QStringLiteral("/"), QStringLiteral("cache")}}));
  QCOMPARE(page.all(QStringLiteral("writable")), (QJsonArray{QJsonArray{true}}));
  QCOMPARE(page.all(QStringLiteral("missing")), (QJsonArray{QJsonArray{false}}));
  // A method without a result answers with an empty argument list.
  QCOMPARE(page.all(QStringLiteral("save")), (QJsonArray{QJsonArray()}));
  // Code 0 marks success in both the save and the read events; the read also carries the saved
  // text.
  QCOMPARE(page.all(QStringLiteral("storage.onsavetofiledone")), (QJsonArray{QJsonArray{"t1", 0}}));
  QCOMPARE(page.all(QStringLiteral("storage.onreadfromfiledone")), (QJsonArray{QJsonArray{"t2", 0, "page text"}}));
  // Query rows come back as a list of column-name maps, here the single row {two: 2}.
  QCOMPARE(page.all(QStringLiteral("storage.onexecsqldone")),
           (QJsonArray{QJsonArray{"q1", 0, QJsonArray{QJsonObject{{"two", 2}}}}}));
  QCOMPARE(page.all(QStringLiteral("start")), (QJsonArray{QJsonArray()}));
  // The refused call was made first and is never answered.
  QVERIFY(page.all(QStringLiteral("bad init")).isEmpty());
  // The last progress event belongs to task d1.
  QCOMPARE(page.all(QStringLiteral("download.onprocess")).last().toArray().at(0).toString(), QStringLiteral("d1"));
  QCOMPARE(readFile(download_dir_ + QStringLiteral("/page/song.mp3")), song_);
  // The page's capacity of 1.5 reaches the settings from the storage side some time after init,
  // hence the wait.
  QTRY_COMPARE_WITH_TIMEOUT(wired_->settingsManager->value(QStringLiteral("ServiceStorage"),
                                                          QStringLiteral("cache-capacity")).toDouble(),
                            1.5, kWaitMs);
}

TG_TEST_MAIN_APP(StorageTest)
