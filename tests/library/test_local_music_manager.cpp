/*
 * Exercises LocalMusicManager end to end through its signals. The managers work off the test
 * thread, so each test emits a request, waits on QSignalSpy counts or polls the database, then
 * reads rows back through query() on a separate connection. addLibrary() wraps one scan and turns
 * the progress, end and observe signals it collects into plain values. The tests cover which files
 * a scan imports and what it stores, progress batching and order, missing and special library
 * keys, cue sheets, removal by item and by key, watched folders that follow file moves, and names
 * that cannot be decoded.
 */
#include "tests/library/library_test.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// Starts one scan of key and returns the end map, or an empty map when no end arrives in time, the
// end code is not 0, or the end signal carries a reason. Each progress count goes into progress,
// followed by -1 when that report names another key or carries a reason, so an exact list compare
// catches both; observed gets the number of observe signals.
QVariantMap LibraryTest::addLibrary(const QString& key, int song_limit, QList<int>* progress, int* observed) {
  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy progress_spy(library, &service::LocalMusicManager::onAddProgress);
  QSignalSpy end_spy(library, &service::LocalMusicManager::onAddEnd);
  QSignalSpy observe_spy(library, &service::LocalMusicManager::onObserveLibrary);
  emit library->addLibrary(key, song_limit);
  if (!waitForCount(end_spy, 1)) {
    return {};
  }
  // What the manager emits after onAddEnd has been queued by now.
  drain(library);
  QCoreApplication::processEvents();
  if (progress) {
    for (const QList<QVariant>& args : progress_spy) {
      progress->append(args[1].toInt());
      if (args[0].toString() != key || !args[2].toString().isEmpty()) {
        progress->append(-1);
      }
    }
  }
  if (observed) {
    *observed = observe_spy.size();
  }
  // The end signal carries the map, a result code and a reason text; a reason kept only inside the
  // map, as for a missing folder, does not make this helper return empty.
  const QList<QVariant> args = end_spy.takeFirst();
  if (args[1].toInt() != 0 || !args[2].toString().isEmpty()) {
    return {};
  }
  return args[0].toMap();
}

void LibraryTest::scanImportsSongs() {
  startLibrary();
  const QString lib = tmp_->filePath("lib");
  // The second argument is the length in seconds, as the 31000 and 30000 durations below show;
  // 29.5 falls under the floor, 30 does not.
  const QString tagged = makeMp3(fixtureDir(), 31, "Song", "A / B&C", "Album");
  const QString untitled = makeMp3(fixtureDir(), 31, QString(), QString(), QString());
  const QString too_short = makeMp3(fixtureDir(), 29.5, "Short", "X", "Y");
  const QString just_long = makeMp3(fixtureDir(), 30, "Thirty", "X", "Y");
  QVERIFY(!tagged.isEmpty() && !untitled.isEmpty() && !too_short.isEmpty() && !just_long.isEmpty());
  QVERIFY(copyTo(tagged, lib + "/one.mp3"));
  QVERIFY(copyTo(untitled, lib + "/sub/deeper/no.title.mp3"));
  QVERIFY(copyTo(too_short, lib + "/short.mp3"));
  QVERIFY(copyTo(just_long, lib + "/sub/thirty.mp3"));
  // Files that must get no row follow: a dot name, a .txt file with mp3 content, a symbolic link
  // to one.mp3, and a link from sub back to lib that would repeat the whole tree.
  QVERIFY(copyTo(tagged, lib + "/.hidden.mp3"));
  QVERIFY(copyTo(tagged, lib + "/notes.txt"));
  QVERIFY(QFile::link(lib + "/one.mp3", lib + "/link.mp3"));
  QVERIFY(QFile::link(lib, lib + "/sub/loop"));

  QList<int> progress;
  int observed = 0;
  const QVariantMap end = addLibrary(lib, 100, &progress, &observed);
  QCOMPARE(end.value("library").toString(), lib);
  QCOMPARE(end.value("result").toInt(), 0);
  QCOMPARE(end.value("dirs").toStringList(), QStringList{lib});
  // One report of 3, the imported count, since 3 is under the limit of 100.
  QCOMPARE(progress, QList<int>{3});
  // Adding a library also reports it as observed, once.
  QCOMPARE(observed, 1);

  const QVariantList rows = query("SELECT * FROM track ORDER BY file");
  QCOMPARE(column(rows, "file"), (QStringList{lib + "/one.mp3", lib + "/sub/deeper/no.title.mp3", lib + "/sub/thirty.mp3"}));
  const QVariantMap one = rows[0].toMap();
  QCOMPARE(one.value("dir").toString(), lib);
  QCOMPARE(one.value("librarypath").toString(), lib);
  QCOMPARE(one.value("title").toString(), QStringLiteral("Song"));
  QCOMPARE(one.value("album").toString(), QStringLiteral("Album"));
  // The artist "A / B&C" is split at the slash and the ampersand and stored between commas.
  QCOMPARE(one.value("artist").toString(), QStringLiteral(",A,B,C,"));
  QCOMPARE(one.value("duration").toInt(), 31000);
  // The id is the md5 of the full path, so the same file under another path is another song.
  QCOMPARE(one.value("id").toString(), md5(lib + "/one.mp3"));
  QCOMPARE(one.value("parentdir").toString(), lib);
  QCOMPARE(one.value("filesize").toLongLong(), QFileInfo(lib + "/one.mp3").size());
  // The timestamp is the file's modification time in whole seconds.
  QCOMPARE(one.value("timestamp").toLongLong(), qint64(QFileInfo(lib + "/one.mp3").lastModified().toTime_t()));
  QVERIFY(one.value("bitrate").toInt() > 0);
  QCOMPARE(one.value("tracknumber").toInt(), 0);
  QCOMPARE(one.value("ignored").toInt(), 0);
  const QVariantMap untitled_row = rows[1].toMap();
  // Without a title tag the file name minus its last extension is used, and an empty artist is
  // stored as ",,".
  QCOMPARE(untitled_row.value("title").toString(), QStringLiteral("no.title"));
  QCOMPARE(untitled_row.value("artist").toString(), QStringLiteral(",,"));
  QCOMPARE(untitled_row.value("parentdir").toString(), lib + "/sub/deeper");
  // Exactly 30 s is kept while 29.5 s was dropped, so the floor is inclusive.
  QCOMPARE(rows[2].toMap().value("duration").toInt(), 30000);
}

void LibraryTest::scanProgressBatches() {
  startLibrary();
  const QString lib = tmp_->filePath("many");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  QVERIFY(!song.isEmpty());
  for (int i = 0; i < 45; ++i) {
    QVERIFY(copyTo(song, lib + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
  }
  QList<int> progress;
  QVERIFY(!addLibrary(lib, 20, &progress).isEmpty());
  // 45 songs with a limit of 20 give two full reports and the 5 left over.
  QCOMPARE(progress, (QList<int>{20, 20, 5}));
  // Known files are not inserted again.
  progress.clear();
  QVERIFY(!addLibrary(lib, 20, &progress).isEmpty());
  // A second scan of the same files still sends one report, of 0.
  QCOMPARE(progress, QList<int>{0});
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 45);
}

// The tags are read on several threads, the rows still go in in walk order: depth
// first, names compared without case, folders and files interleaved.
void LibraryTest::scanKeepsWalkOrder() {
  startLibrary();
  const QString lib = tmp_->filePath("walk");
  const QString long_song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  const QString short_song = makeMp3(fixtureDir(), 29.5, "Short", "X", "Y");
  QVERIFY(!long_song.isEmpty() && !short_song.isEmpty());
  QStringList expected;
  QList<int> expected_progress;
  int since_report = 0;
  for (int i = 0; i < 120; ++i) {
    // Names that sort differently with and without case, most in subfolders.
    const QString name = i % 6 == 5 ? QStringLiteral("a%1.mp3").arg(i)
                                    : QStringLiteral("%1%2/%3.mp3")
                                          .arg(i % 3 == 0 ? "b" : "A")
                                          .arg(i % 4)
                                          .arg(i % 2 ? QStringLiteral("Z%1").arg(i) : QStringLiteral("y%1").arg(i));
    // Every fifth song, i = 0, 5, 10 and so on, is the 29.5 s fixture and gets no row; with the
    // names above, i = 1 gives A1/Z1.mp3, i = 3 gives b3/Z3.mp3 and i = 5 gives the top-level
    // a5.mp3.
    const bool is_long = i % 5 != 0;
    QVERIFY(copyTo(is_long ? long_song : short_song, lib + "/" + name));
  }
  // Rebuilds the expected order with QDir, whose default sort here is by name ignoring case with
  // folders mixed among files, recursing into each folder where it stands; only files the size of
  // the 31 s fixture count, and a report is expected after every 7 of them.
  std::function<void(const QString&)> walk = [&](const QString& folder) {
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
      if (entry.isDir()) {
        walk(entry.absoluteFilePath());
        continue;
      }
      if (QFileInfo(entry).size() == QFileInfo(long_song).size()) {
        expected << entry.absoluteFilePath();
        ++since_report;
      }
      if (since_report >= 7) {
        expected_progress << since_report;
        since_report = 0;
      }
    }
  };
  walk(lib);
  // The remainder after the last full group is the final report: 96 long songs give 13 reports of
  // 7 and one of 5.
  expected_progress << since_report;

  QList<int> progress;
  QVERIFY(!addLibrary(lib, 7, &progress).isEmpty());
  QCOMPARE(progress, expected_progress);
  // rowid follows insertion, so this checks the order rows went in, not just which rows exist.
  QCOMPARE(column(query("SELECT file FROM track ORDER BY rowid"), "file"), expected);
}

void LibraryTest::scanMissingFolder() {
  startLibrary();
  const QString missing = tmp_->filePath("nothing-here");
  QList<int> progress;
  int observed = -1;
  const QVariantMap end = addLibrary(missing, 10, &progress, &observed);
  QCOMPARE(end.value("library").toString(), missing);
  QCOMPARE(end.value("result").toInt(), 0);
  // The end still has result 0; the reason sits in the map, while the signal's own reason stays
  // empty, which is why addLibrary returned the map.
  QVERIFY(end.contains("reason"));
  QVERIFY(end.value("dirs").toStringList().isEmpty());
  QVERIFY(progress.isEmpty());
  // A folder that does not exist gets no progress and no observe signal.
  QCOMPARE(observed, 0);
}

void LibraryTest::scanMyMusic() {
  startLibrary();
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // The song goes into the user's real music folder, so the test first checks that it lies under
  // home, and removes the song at the end.
  QVERIFY(music.startsWith(QDir::homePath()));
  QVERIFY(copyTo(makeMp3(fixtureDir(), 31, "Mine", "Me", "Ours"), music + "/mine.mp3"));
  QCOMPARE(wired_->localMusicManager->getLibraryPath("<download>"),
           QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  // The scan reports the key itself as its folder; rows store the key in dir and the resolved
  // folder in librarypath.
  QCOMPARE(addLibrary("<mymusic>", 10).value("dirs").toStringList(), QStringList{"<mymusic>"});
  const QVariantList rows = query("SELECT dir, librarypath FROM track");
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0].toMap().value("dir").toString(), QStringLiteral("<mymusic>"));
  QCOMPARE(rows[0].toMap().value("librarypath").toString(), music);
  QFile::remove(music + "/mine.mp3");
}

void LibraryTest::scanCueSheet() {
  startLibrary();
  const QString lib = tmp_->filePath("cue");
  QVERIFY(QDir().mkpath(lib));
  // 3:00 + 1:00 + 1:00 + 0:20 of audio; the second and third tracks share a title.
  QVERIFY(run("sox", {"-n", "-r", "8000", "-c", "1", lib + "/disc.flac", "synth", "320", "sine", "440"}));
  QFile cue(lib + "/disc.cue");
  QVERIFY(cue.open(QIODevice::WriteOnly));
  cue.write("PERFORMER \"Band\"\nTITLE \"Live Disc\"\nFILE \"disc.flac\" WAVE\n"
            "  TRACK 01 AUDIO\n    TITLE \"Alone\"\n    PERFORMER \"Ann/Bob\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Same\"\n    PERFORMER \"Cy\"\n    INDEX 01 03:00:00\n"
            "  TRACK 03 AUDIO\n    TITLE \"Same\"\n    PERFORMER \"Cy\"\n    INDEX 01 04:00:00\n"
            "  TRACK 04 AUDIO\n    TITLE \"Short\"\n    PERFORMER \"Cy\"\n    INDEX 01 05:00:00\n");
  cue.close();

  QList<int> progress;
  QVERIFY(!addLibrary(lib, 100, &progress).isEmpty());
  // The audio file itself is imported too, as one long song.
  QCOMPARE(progress, QList<int>{4});
  // The bitrate 0 filter leaves out the whole-file row; track 4, at 20 s, is under 30 s and has no
  // row, so the report of 4 is the three tracks plus disc.flac.
  const QVariantList rows = query("SELECT * FROM track WHERE bitrate = 0 ORDER BY tracknumber");
  QCOMPARE(column(rows, "tracknumber"), (QStringList{"1", "2", "3"}));
  QCOMPARE(column(rows, "file"), (QStringList{lib + "/disc.flac", lib + "/disc.flac", lib + "/disc.flac"}));
  QCOMPARE(column(rows, "duration"), (QStringList{"180000", "60000", "60000"}));
  const QVariantMap first = rows[0].toMap();
  QCOMPARE(first.value("album").toString(), QStringLiteral("Live Disc"));
  // Album comes from the sheet's TITLE, artist from the track's PERFORMER split at the slash, and
  // the timestamp from the .cue file rather than the audio.
  QCOMPARE(first.value("artist").toString(), QStringLiteral(",Ann,Bob,"));
  QCOMPARE(first.value("parentdir").toString(), lib);
  QCOMPARE(first.value("starttime").toInt(), 0);
  QCOMPARE(first.value("timestamp").toLongLong(), qint64(QFileInfo(lib + "/disc.cue").lastModified().toTime_t()));
  // The first track's id is the md5 of the audio path followed by the track title.
  QCOMPARE(first.value("id").toString(), md5(lib + "/disc.flac" + "Alone"));
  // Tracks with one title are both kept.
  QVERIFY(rows[1].toMap().value("id").toString() != rows[2].toMap().value("id").toString());
}

void LibraryTest::removeItems() {
  startLibrary();
  const QString lib = tmp_->filePath("lib");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  // Four copies of one song, so the rows differ only by path and id.
  for (const char* name : {"keep.mp3", "hide.mp3", "gone.mp3", "bystander.mp3"}) {
    QVERIFY(copyTo(song, lib + "/" + QLatin1String(name)));
  }
  QVERIFY(!addLibrary(lib, 100).isEmpty());
  const QString hide_id = md5(lib + "/hide.mp3");
  const QString gone_id = md5(lib + "/gone.mp3");

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy done(library, &service::LocalMusicManager::onRemoveLibraryItems);
  // The path sent along never decides which file goes: the row's own file does.
  emit library->removeLibraryItems(QVariantList{
      QVariantMap{{"id", hide_id}, {"path", lib + "/hide.mp3"}, {"removefile", false}},
      QVariantMap{{"id", gone_id}, {"path", lib + "/bystander.mp3"}, {"removefile", true}},
      QVariantMap{{"id", "' OR '1'='1"}, {"path", ""}, {"removefile", false}},
  });
  // Three items: hide without removefile, gone with removefile but another file's path, and an id
  // of SQL text that matches no row; the empty fail list shows none of them counted as failed.
  QVERIFY(waitForCount(done, 1));
  QCOMPARE(done[0][0].toMap(), (QVariantMap{{"fail", QVariantList{}}}));
  // Only gone.mp3 is deleted from disk; hide.mp3 keeps its file though its row is hidden.
  QVERIFY(!QFile::exists(lib + "/gone.mp3"));
  QVERIFY(QFile::exists(lib + "/bystander.mp3"));
  QVERIFY(QFile::exists(lib + "/hide.mp3"));
  const QVariantList rows = query("SELECT id, ignored FROM track ORDER BY file");
  // Sorted by file: bystander, hide with ignored 1, then keep; gone's row is removed and the third
  // id touched nothing.
  QCOMPARE(column(rows, "id"), (QStringList{md5(lib + "/bystander.mp3"), hide_id, md5(lib + "/keep.mp3")}));
  QCOMPARE(column(rows, "ignored"), (QStringList{"0", "1", "0"}));

  // A hidden song stays hidden through a re-scan, and an item whose file is already
  // gone still loses its row.
  QList<int> progress;
  QVERIFY(!addLibrary(lib, 100, &progress).isEmpty());
  // Every file is known, the hidden one included, so the re-scan reports 0 and inserts nothing.
  QCOMPARE(progress, QList<int>{0});
  QVERIFY(QFile::remove(lib + "/keep.mp3"));
  emit library->removeLibraryItems(QVariantList{QVariantMap{{"id", md5(lib + "/keep.mp3")}, {"removefile", true}}});
  QVERIFY(waitForCount(done, 2));
  QCOMPARE(done[1][0].toMap(), (QVariantMap{{"fail", QVariantList{}}}));
  // Two rows remain: bystander and the hidden one.
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 2);
}

void LibraryTest::removeLibraryByKey() {
  startLibrary();
  // A key with an apostrophe, a space and a semicolon, so removal must carry it as a value.
  const QString lib = tmp_->filePath("it's; here");
  const QString other = tmp_->filePath("other");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  QVERIFY(copyTo(song, lib + "/a.mp3"));
  QVERIFY(copyTo(song, other + "/b.mp3"));
  QVERIFY(!addLibrary(lib, 100).isEmpty());
  QVERIFY(!addLibrary(other, 100).isEmpty());

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy removed(library, &service::LocalMusicManager::onRemoveLibrary);
  emit library->removeLibrary(lib);
  QVERIFY(waitForCount(removed, 1));
  // onRemoveLibrary carries the key, a 0 code and an empty reason.
  QCOMPARE(removed[0], (QList<QVariant>{lib, 0, QString()}));
  QCOMPARE(column(query("SELECT dir FROM track"), "dir"), QStringList{other});
}

void LibraryTest::watchedFolderFollowsFiles() {
  startLibrary();
  const QString lib = tmp_->filePath("watched");
  const QString outside = tmp_->filePath("outside");
  QVERIFY(QDir().mkpath(lib + "/sub"));
  QVERIFY(QDir().mkpath(outside));
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy observed(library, &service::LocalMusicManager::onObserveLibrary);
  emit library->observeLibrary(lib);
  emit library->observeLibrary("<other>");
  // Both managers are drained so the watch is in place before the first move.
  drain(library);
  drain(wired_->localMusicSlave);  // the watcher shares its thread

  auto ids = [this]() { return column(query("SELECT id FROM track ORDER BY id"), "id"); };
  // A finished file moved in is imported.
  QVERIFY(copyTo(song, outside + "/new.mp3"));
  // The file is written outside and then renamed in, so the watch sees one whole file appear at
  // once.
  QVERIFY(QFile::rename(outside + "/new.mp3", lib + "/sub/new.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(lib + "/sub/new.mp3")}, 60000);
  QTRY_VERIFY_WITH_TIMEOUT(observed.size() >= 1, 60000);
  const QVariantMap row = query("SELECT dir, librarypath FROM track")[0].toMap();
  QCOMPARE(row.value("dir").toString(), lib);
  QCOMPARE(row.value("librarypath").toString(), lib);

  // A rename drops the old row and imports the new name.
  QVERIFY(QFile::rename(lib + "/sub/new.mp3", lib + "/renamed.mp3"));
  // The id follows the path, so the renamed file gets a new id and the old row must disappear.
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(lib + "/renamed.mp3")}, 60000);

  // A deleted file loses its row.
  observed.clear();
  QVERIFY(QFile::remove(lib + "/renamed.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(ids().isEmpty(), 60000);
  QTRY_VERIFY_WITH_TIMEOUT(observed.size() >= 1, 60000);

  // After the watch is dropped, nothing more is imported.
  emit library->removeObserveLibrary(lib);
  drain(library);
  drain(wired_->localMusicSlave);
  QVERIFY(copyTo(song, outside + "/late.mp3"));
  QVERIFY(QFile::rename(outside + "/late.mp3", lib + "/late.mp3"));
  // A second library, watched afterwards, proves the events have been handled.
  const QString second = tmp_->filePath("second");
  QVERIFY(QDir().mkpath(second));
  emit library->observeLibrary(second);
  drain(library);
  drain(wired_->localMusicSlave);
  QVERIFY(copyTo(song, outside + "/marker.mp3"));
  QVERIFY(QFile::rename(outside + "/marker.mp3", second + "/marker.mp3"));
  // Only the marker's row exists, so late.mp3, moved in earlier, was never imported.
  QTRY_COMPARE_WITH_TIMEOUT(ids(), QStringList{md5(second + "/marker.mp3")}, 60000);
}

// Names that are not valid UTF-8 (legacy GBK names, say) cannot be carried as paths:
// they are not imported, but the page hears of them, from a scan and from a watch.
void LibraryTest::undecodableNamesAreReported() {
  startLibrary();
  const QString lib = tmp_->filePath("legacy names");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  QVERIFY(copyTo(song, lib + "/fine.mp3"));
  // The bad names are built from raw bytes with POSIX calls, which QString paths cannot express;
  // ::link makes hard links to the fixture.
  const QByteArray folder = QFile::encodeName(lib);
  // "歌曲.mp3" and the folder "音乐" in GBK bytes.
  QVERIFY(::link(QFile::encodeName(song).constData(), (folder + "/\xb8\xe8\xc7\xfa.mp3").constData()) == 0);
  QVERIFY(::mkdir((folder + "/\xd2\xf4\xc0\xd6").constData(), 0755) == 0);
  QVERIFY(::link(QFile::encodeName(song).constData(), (folder + "/\xd2\xf4\xc0\xd6/inner.mp3").constData()) == 0);

  service::LocalMusicManager* library = wired_->localMusicManager;
  QSignalSpy progress(library, &service::LocalMusicManager::onAddProgress);
  QSignalSpy end(library, &service::LocalMusicManager::onAddEnd);
  emit library->addLibrary(lib, 100);
  QVERIFY(waitForCount(end, 1));
  const QString reason = end.at(0).at(2).toString();
  // The count of 2 covers the undecodable file and the undecodable folder; inner.mp3 inside that
  // folder gets no row either.
  QVERIFY2(reason.startsWith(QStringLiteral("2 file(s) or folder(s) not imported")), qPrintable(reason));
  // The same reason text also sits in the end map, while the result code stays 0.
  QCOMPARE(end.at(0).at(0).toMap().value("reason").toString(), reason);
  QCOMPARE(end.at(0).at(1).toInt(), 0);
  QCOMPARE(column(query("SELECT file FROM track"), "file"), QStringList{lib + "/fine.mp3"});

  // Watched: a new file under such a name is reported with nothing added.
  emit library->observeLibrary(lib);
  drain(library);
  drain(wired_->localMusicSlave);  // the watcher shares its thread
  // The scan's progress is cleared so the first entry below comes from the watch.
  progress.clear();
  QVERIFY(::link(QFile::encodeName(song).constData(), (folder + "/\xc3\xfb.mp3").constData()) == 0);
  QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000);
  QCOMPARE(progress.at(0).at(0).toString(), lib);
  // The watch's report names the library, adds 0 songs and carries a reason counting 1.
  QCOMPARE(progress.at(0).at(1).toInt(), 0);
  QVERIFY(progress.at(0).at(2).toString().startsWith(QStringLiteral("1 file(s) or folder(s) not imported")));
  QCOMPARE(column(query("SELECT file FROM track"), "file"), QStringList{lib + "/fine.mp3"});
}
