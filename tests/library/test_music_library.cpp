/*
 * Drives the music library end to end through a web page. A WebView loads a test page whose script
 * calls music_library methods by name, and tests::PageLog records the answers and events the page
 * receives so the test can look them up by name and by order. The steps run in sequence on one
 * library folder: version and path queries, adding the folder, SQL as text and as a list, reading
 * tags and a cue sheet, hiding a song, watching the folder for a new file, and finally unwatching
 * and removing the library. The database is checked directly with query between steps.
 */
#include "tests/library/library_test.h"

void LibraryTest::pageDrivesTheLibrary() {
  startLibrary();
  const QString lib = tmp_->filePath("page lib");
  const QString outside = tmp_->filePath("outside");
  QVERIFY(QDir().mkpath(outside));
  // Two tagged songs are copied in; the artist tag A&B is later expected back as two separate
  // names.
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "apple", "A&B", "Al"), lib + "/a.mp3"));
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "Zed", "C", "Al"), lib + "/z.mp3"));

  // The services exist before the window, whose bridge object connects to them.
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(400, 300);
  window.load(QUrl(QStringLiteral("vireola://vireola/library-test/page.html")));
  QVERIFY(webview->browser());
  const tests::PageLog page(webview);
  // Calls are run only after the page has logged ready.
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("ready").isNull(), 60000);

  // The version event comes before the call's own empty answer.
  page.run(
      "callAndReport('version', 'music_library.queryLibraryVersion', []);"
      "callAndReport('path', 'music_library.getLibraryPath', ['<mymusic>']);");
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("path").isNull(), 30000);
  QCOMPARE(page.first("onquerylibraryversion"), QJsonValue(QJsonArray{"3", "3"}));
  QVERIFY(page.indexOf("onquerylibraryversion") < page.indexOf("version"));
  // The '<mymusic>' placeholder resolves to the platform's writable music location.
  QCOMPARE(page.first("path"), QJsonValue(QJsonArray{QStandardPaths::writableLocation(QStandardPaths::MusicLocation)}));

  page.run(
      QStringLiteral("callAndReport('add', 'music_library.addLibrary', [%1, 10]);")
          .arg(QString::fromUtf8(QJsonDocument(QJsonArray{lib}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onaddend").isNull(), 60000);
  QCOMPARE(page.first("onaddend"),
           QJsonValue(QJsonArray{
               QJsonObject{{"library", lib}, {"result", 0}, {"reason", ""}, {"dirs", QJsonArray{lib}}}, 0, ""}));
  QCOMPARE(page.first("onaddprogress"), QJsonValue(QJsonArray{lib, 2, ""}));
  // Waits for the observe event the scan also raises before the SQL steps begin.
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onobserveLibrary").isNull(), 30000);

  // A text runs as SQL text, a list as a list; both answer with the request's id.
  page.run(
      "callAndReport('sql1', 'music_library.execSql', ['q1', 'SELECT title, artist FROM track ORDER BY title COLLATE "
      "pinyin_asc']);");
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onexecsql").isNull(), 30000);
  // pinyin_asc puts the upper-case Zed before the lower-case apple. Artists are stored with a
  // comma before and after each name, so A&B becomes ,A,B,.
  QCOMPARE(
      page.first("onexecsql"),
      QJsonValue(QJsonArray{QJsonObject{{"id", "q1"},
                                        {"error", 0},
                                        {"value", QJsonArray{QJsonObject{{"title", "Zed"}, {"artist", ",C,"}},
                                                             QJsonObject{{"title", "apple"}, {"artist", ",A,B,"}}}}}}));
  page.run("callAndReport('sql2', 'music_library.execSql', ['q2', ['SELECT count(*) AS n FROM track', 'SELEKT']]);");
  // The second answer arrives under the same onexecsql event. The malformed SELEKT gives error 1,
  // while the rows of the count before it are still returned.
  QTRY_COMPARE_WITH_TIMEOUT(page.all("onexecsql").size(), 2, 30000);
  QCOMPARE(
      page.all("onexecsql").at(1),
      QJsonValue(QJsonArray{QJsonObject{{"id", "q2"}, {"error", 1}, {"value", QJsonArray{QJsonObject{{"n", 2}}}}}}));

  // Tags of one file, and a cue sheet that cannot be read, come back under their ids.
  page.run(QStringLiteral("callAndReport('info', 'music_library.readMusicInfo', ['r1', '%1', false]);"
                          "callAndReport('cue', 'music_library.parseCueInfo', ['c1', '%2', true]);")
               .arg(lib + "/a.mp3", lib + "/none.cue"));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onparsecueinfo").isNull() && !page.first("onreadmusicinfo").isNull(), 30000);
  const QJsonArray info = page.first("onreadmusicinfo").toArray();
  // The tag answer holds the id, the path, a status of 0 and an object of tags, in that order.
  QCOMPARE(info.at(0).toString(), QStringLiteral("r1"));
  QCOMPARE(info.at(1).toString(), lib + "/a.mp3");
  QCOMPARE(info.at(2).toInt(), 0);
  QCOMPARE(info.at(3).toObject().value("title").toString(), QStringLiteral("apple"));
  QCOMPARE(page.first("onparsecueinfo").toArray().at(0).toString(), QStringLiteral("c1"));
  // A cue sheet that does not exist still answers under its id, with a nonzero status.
  QVERIFY(page.first("onparsecueinfo").toArray().at(1).toInt() != 0);

  // Hide one song; then watch the folder and see a new song arrive.
  page.run(
      QStringLiteral(
          "callAndReport('items', 'music_library.removeLibraryItems', [[{id: '%1', path: '', removefile: false}]]);"
          "callAndReport('observe', 'music_library.observeLibrary', ['%2']);")
          .arg(md5(lib + "/a.mp3"), lib));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onremovelibraryitems").isNull() && !page.first("observe").isNull(), 30000);
  QCOMPARE(page.first("onremovelibraryitems"), QJsonValue(QJsonArray{QJsonObject{{"fail", QJsonArray()}}}));
  // With removefile false the row stays in the table but is marked ignored.
  QCOMPARE(query("SELECT ignored FROM track WHERE id = ?", {md5(lib + "/a.mp3")})[0].toMap().value("ignored").toInt(), 1);
  drain(wired_->localMusicManager);
  drain(wired_->localMusicSlave);  // the watcher shares its thread
  // The entry count is taken after draining, so only events caused by the new file are counted
  // below.
  const int observed_before = page.entries().size();
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "New", "N", "Al"), outside + "/n.mp3"));
  // The song is written outside and then renamed in, so the watched folder only ever sees the
  // complete file.
  QVERIFY(QFile::rename(outside + "/n.mp3", lib + "/n.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(page.entries().size() > observed_before &&
                               page.entries().last().toArray().at(0).toString() == QLatin1String("onobserveLibrary"),
                           60000);
  // The row with the new title shows the observed file was also scanned into the table, beyond the
  // event being raised.
  QCOMPARE(query("SELECT title FROM track WHERE id = ?", {md5(lib + "/n.mp3")})[0].toMap().value("title").toString(),
           QStringLiteral("New"));

  page.run(QStringLiteral("callAndReport('unwatch', 'music_library.removeObserveLibrary', ['%1']);"
                          "callAndReport('remove', 'music_library.removeLibrary', ['%1']);")
               .arg(lib));
  QTRY_VERIFY_WITH_TIMEOUT(!page.first("onremovelibrary").isNull(), 30000);
  // Removing the library answers with its path, 0 and an empty string.
  QCOMPARE(page.first("onremovelibrary"), QJsonValue(QJsonArray{lib, 0, ""}));
  // Both the hidden row and the newly observed row are gone with the library.
  QVERIFY(query("SELECT id FROM track").isEmpty());
}
