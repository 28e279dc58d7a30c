/*
 * Tests the storage manager directly: each test emits its request signals and compares the answers
 * that the shared Recorder keeps under short keys. Answers come later, so a test waits with a QTRY
 * on a count before comparing. To know that earlier requests are done, many tests send a cheap
 * final request, such as scanDirectory, one more read or a list, and wait for its answer. Covered
 * are the folder and capacity set by init, the deletion watcher, cached text files kept inside the
 * storage folder, temporary and album-cover files, SQL and transactions, existence checks, the
 * download scanner, listing, moving and image scaling.
 */
#include "tests/storage/storage_test.h"

void StorageTest::initClampsCacheCapacity_data() {
  QTest::addColumn<double>("given");
  QTest::addColumn<double>("stored");
  // Values outside 0.5 to 10 fall back to 1.0, not to the nearest bound: 0.3 and 10.5 both store
  // 1.0.
  QTest::newRow("too small") << 0.3 << 1.0;
  QTest::newRow("lowest") << 0.5 << 0.5;
  QTest::newRow("highest") << 10.0 << 10.0;
  QTest::newRow("too large") << 10.5 << 1.0;
}

void StorageTest::initClampsCacheCapacity() {
  QFETCH(double, given);
  QFETCH(double, stored);
  // Uses the counter value just set by init(), which runs before every data row, so each row gets
  // its own capacity-N folder.
  const QString folder = root_.filePath(QStringLiteral("capacity-%1").arg(counter_));
  QVERIFY(QDir().mkpath(folder));
  emit wired_->storageManager->init(folder, given);
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().absolutePath(), folder, kWaitMs);
  // The capacity is written right after the folder changes, on the storage thread.
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getCacheCapacity(), qint64(stored * 1073741824.0), kWaitMs);
  // The folder is also kept in the settings under ServiceStorage/download-path, exactly as given.
  QCOMPARE(wired_->settingsManager->value(QStringLiteral("ServiceStorage"), QStringLiteral("download-path")).toString(),
           folder);
}

void StorageTest::deletionsInDownloadFolderReported() {
  const QString old_folder = download_dir_;
  QVERIFY(writeFile(old_folder + QStringLiteral("/old.mp3"), "x"));
  // The page names its folder with a final "/", again and again, then moves to another.
  const QString folder = root_.filePath(QStringLiteral("watched"));
  QVERIFY(writeFile(folder + QStringLiteral("/sub/first.mp3"), "1"));
  QVERIFY(writeFile(folder + QStringLiteral("/second.mp3"), "2"));
  // Given twice with a final slash and then once without, the same folder must be watched as one:
  // each of its deletions is reported once and the earlier folder's removal of old.mp3 not at all.
  setDownloadDir(folder + QLatin1Char('/'));
  setDownloadDir(folder + QLatin1Char('/'));
  emit wired_->storageManager->init(folder, 1.0);
  // The watcher has taken the tree once the storage thread answers a later request.
  emit wired_->storageManager->scanDirectory(QStringLiteral("ready"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);

  QVERIFY(QFile::remove(old_folder + QStringLiteral("/old.mp3")));
  QVERIFY(QFile::remove(folder + QStringLiteral("/sub/first.mp3")));
  QVERIFY(QFile::remove(folder + QStringLiteral("/second.mp3")));
  // Reports carry only the file name, not its folder: sub/first.mp3 arrives as first.mp3.
  QTRY_VERIFY_WITH_TIMEOUT(storage_events_->events.value(QStringLiteral("deleted")).contains(
                               QVariantList{QStringLiteral("second.mp3")}),
                           kWaitMs);
  // Each deletion once, nothing from the folder given up.
  QCOMPARE(storage_events_->events.value(QStringLiteral("deleted")),
           (QList<QVariantList>{{QStringLiteral("first.mp3")}, {QStringLiteral("second.mp3")}}));
}

void StorageTest::storedTextFiles() {
  service::StorageManager* storage = wired_->storageManager;
  // JSON text followed by non-ASCII characters, so the read answer checks that the text comes back
  // unchanged.
  const QString text = QStringLiteral("{\"list\": [1, 2]} \u4e2d\u6587");
  // The nested folders do not exist yet; the save creates them, as the check on the cache folder
  // below shows.
  emit storage->saveToFile(QStringLiteral("s1"), text, QStringLiteral("tag"), QStringLiteral("deep/er/list.json"));
  emit storage->readFromFile(QStringLiteral("r1"), QStringLiteral("deep/er/list.json"));
  emit storage->readFromFile(QStringLiteral("r2"), QStringLiteral("never/written.json"));
  // Waiting for both reads is enough, because the save was sent before them.
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("read")), 2, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("save")), (QVariantList{QStringLiteral("s1"), 0}));
  QCOMPARE(storage_events_->events[QStringLiteral("read")][0], (QVariantList{QStringLiteral("r1"), 0, text}));
  // A file that was never written answers code 1 and an empty string.
  QCOMPARE(storage_events_->events[QStringLiteral("read")][1], (QVariantList{QStringLiteral("r2"), 1, QString()}));
  const QDir cache(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache")));
  QVERIFY(QFile::exists(cache.filePath(QStringLiteral("deep/er/list.json"))));
  // Reading a missing file still leaves its folder behind: "never" exists though nothing was
  // written there.
  QVERIFY(cache.exists(QStringLiteral("never")));

  // Deleting: by relative path, by absolute path, and an unknown type that removes nothing.
  const QString absolute = root_.filePath(QStringLiteral("delete-me.txt"));
  QVERIFY(writeFile(absolute, "x"));
  QVERIFY(writeFile(cache.filePath(QStringLiteral("keep.txt")), "x"));
  // The type chooses how the path is resolved: "rel" under the StorageCache folder and "abs" as
  // given; "REL" is not matched, so keep.txt survives.
  emit storage->deleteFile(QStringLiteral("d1"), QStringLiteral("rel"), QString(), QStringLiteral("deep/er/list.json"),
                           false);
  emit storage->deleteFile(QStringLiteral("d2"), QStringLiteral("abs"), QString(), absolute, false);
  emit storage->deleteFile(QStringLiteral("d3"), QStringLiteral("REL"), QString(), QStringLiteral("keep.txt"), false);
  // Answered only after the deletes before it, so the file checks below run once they are done.
  emit storage->scanDirectory(QStringLiteral("after-deletes"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);
  QVERIFY(!QFile::exists(cache.filePath(QStringLiteral("deep/er/list.json"))));
  QVERIFY(!QFile::exists(absolute));
  QVERIFY(QFile::exists(cache.filePath(QStringLiteral("keep.txt"))));
}

void StorageTest::storedFilePathsStayInside_data() {
  QTest::addColumn<QString>("path");
  // Every row points outside the StorageCache folder: by "..", by climbing three levels after
  // going down two, by an absolute path, or through a symbolic link.
  QTest::newRow("parent") << "../outside.txt";
  QTest::newRow("deep parent") << "a/b/../../../outside.txt";
  QTest::newRow("absolute") << (QDir::homePath() + "/.cache/tarnvik-tune-garden/outside.txt");
  // "up" is a link from the storage folder to the cache root that holds it.
  QTest::newRow("through a link out") << "up/outside.txt";
}

void StorageTest::storedFilePathsStayInside() {
  QFETCH(QString, path);
  service::StorageManager* storage = wired_->storageManager;
  // The relative rows lead to this file in the cache root, one level above StorageCache; it must
  // still hold "keep" afterwards.
  const QString outside = file_util::GetCacheDir().filePath(QStringLiteral("outside.txt"));
  QVERIFY(writeFile(outside, "keep"));
  const QString link = file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/up"));
  // A link left by an earlier row is removed first, because QFile::link fails when the name is
  // already taken.
  QFile::remove(link);
  QVERIFY(QFile::link(file_util::GetCacheDir().absolutePath(), link));
  // All four operations use the same path and are answered in order, so the list answer arriving
  // means the others have been answered too.
  emit storage->saveToFile(QStringLiteral("s"), QStringLiteral("overwritten"), QString(), path);
  emit storage->readFromFile(QStringLiteral("r"), path);
  emit storage->deleteFile(QStringLiteral("d"), QStringLiteral("rel"), QString(), path, false);
  emit storage->listFile(QStringLiteral("l"), QStringLiteral("rel"), QString(), path);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("list")), 1, kWaitMs);
  // The save is refused with code 1, the read answers code 1 with empty text and the list code 1
  // with no entries; outside.txt is untouched, so the delete did not reach it either.
  QCOMPARE(storage_events_->last(QStringLiteral("save")).value(1).toInt(), 1);
  QCOMPARE(storage_events_->last(QStringLiteral("read")), (QVariantList{QStringLiteral("r"), 1, QString()}));
  QCOMPARE(storage_events_->last(QStringLiteral("list")).value(1).toInt(), 1);
  QVERIFY(storage_events_->last(QStringLiteral("list")).value(2).toList().isEmpty());
  QCOMPARE(readFile(outside), QByteArray("keep"));
  // The link is removed so that it does not lead later listings of the cache folder back to the
  // cache root.
  QFile::remove(link);
}

void StorageTest::sidecarLyricsReadByAbsolutePath() {
  service::StorageManager* storage = wired_->storageManager;
  // An upper-case .LRC file read by its absolute path; none.lrc and song.txt are never written,
  // and both answer code 1 with empty text.
  const QString lyrics = root_.filePath(QStringLiteral("album/song.LRC"));
  QDir().mkpath(root_.filePath(QStringLiteral("album")));
  QVERIFY(writeFile(lyrics, "[00:01.00]line"));
  emit storage->readFromFile(QStringLiteral("lrc"), lyrics);
  emit storage->readFromFile(QStringLiteral("missing"), root_.filePath(QStringLiteral("album/none.lrc")));
  emit storage->readFromFile(QStringLiteral("other"), root_.filePath(QStringLiteral("album/song.txt")));
  // The reads are answered in order, so the answer for "other" coming last shows that all three
  // are in.
  QTRY_VERIFY_WITH_TIMEOUT(storage_events_->last(QStringLiteral("read")).value(0) == QStringLiteral("other"), kWaitMs);
  const QList<QVariantList> reads = storage_events_->events.value(QStringLiteral("read"));
  QVERIFY(reads.contains(QVariantList{QStringLiteral("lrc"), 0, QStringLiteral("[00:01.00]line")}));
  QVERIFY(reads.contains(QVariantList{QStringLiteral("missing"), 1, QString()}));
  QVERIFY(reads.contains(QVariantList{QStringLiteral("other"), 1, QString()}));
}

void StorageTest::temporaryFiles() {
  service::StorageManager* storage = wired_->storageManager;
  const QString url = QStringLiteral("https://example.invalid/list?id=1");
  // The temporary name depends only on the text given: the same URL twice gives the same path,
  // another URL another path, and the file name is 32 characters long.
  const QString temp = storage->getTempFilepath(url);
  QCOMPARE(temp, storage->getTempFilepath(url));
  QCOMPARE(QFileInfo(temp).fileName().size(), 32);
  QVERIFY(temp != storage->getTempFilepath(url + QLatin1Char('2')));

  // Update, get, remove and get are handled in this order: the first get sees the stored text, the
  // second an empty string after the removal.
  emit storage->updateTempFile(url, QStringLiteral("cached page data"), QStringLiteral("text/plain"));
  emit storage->getTempFile(url);
  emit storage->removeTempFile(url);
  emit storage->getTempFile(url);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("gettemp")), 2, kWaitMs);
  // The update answers with its key and true.
  QCOMPARE(storage_events_->last(QStringLiteral("updatetemp")), (QVariantList{url, true}));
  QCOMPARE(storage_events_->events[QStringLiteral("gettemp")][0], (QVariantList{url, QStringLiteral("cached page data")}));
  QCOMPARE(storage_events_->events[QStringLiteral("gettemp")][1], (QVariantList{url, QString()}));
  QVERIFY(!QFile::exists(temp));

  // Local storage files: separators become "-", the copy gets the prefix "temp-".
  const QString local = storage->getLocalStorageFilePath(QStringLiteral("a/b\\c.png"));
  QCOMPARE(QFileInfo(local).fileName(), QStringLiteral("a-b-c.png"));
  // Local storage files live in the same folder as the temporary files.
  QCOMPARE(QFileInfo(local).absolutePath(), QFileInfo(temp).absolutePath());
  // The copy's name is returned even when there is nothing to copy yet; the file appears only once
  // the local file exists.
  const QString missing_copy = storage->copyTempFile(QStringLiteral("a/b\\c.png"));
  QCOMPARE(QFileInfo(missing_copy).fileName(), QStringLiteral("temp-a-b-c.png"));
  QVERIFY(!QFile::exists(missing_copy));
  QVERIFY(writeFile(local, "lyric image"));
  QCOMPARE(readFile(storage->copyTempFile(QStringLiteral("a/b\\c.png"))), QByteArray("lyric image"));
}

void StorageTest::clearCacheEmptiesSongCache() {
  // Files under CachedSongs are removed by clearCache, which answers true.
  const QString song = file_util::GetCacheDir().filePath(QStringLiteral("CachedSongs/42-320-abc.mp3"));
  QVERIFY(writeFile(song, "cached"));
  emit wired_->storageManager->clearCache();
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("clear")), 1, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("clear")), QVariantList{true});
  QVERIFY(!QFile::exists(song));
}

void StorageTest::albumCoverAgeAndDownload() {
  service::StorageManager* storage = wired_->storageManager;
  const QDir covers(file_util::GetCacheDir().filePath(QStringLiteral("AlbumCover")));
  // A cover is stored under the MD5 of its URL, inside AlbumCover.
  auto coverOf = [&](const QString& url) { return covers.filePath(file_util::GetStringMd5(url)); };
  // Moves the modification time back by whole days; the file is opened read-write because
  // setFileTime needs an open file.
  auto age = [](const QString& path, int days) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
  };
  const QString fresh = QStringLiteral("http://covers.invalid/fresh.jpg");
  // A cover 29 days old is returned; at 30 days, or when empty, getAlbumCover answers an empty
  // string.
  QVERIFY(writeFile(coverOf(fresh), "jpeg") && age(coverOf(fresh), 29));
  QCOMPARE(storage->getAlbumCover(fresh), coverOf(fresh));
  const QString old = QStringLiteral("http://covers.invalid/old.jpg");
  QVERIFY(writeFile(coverOf(old), "jpeg") && age(coverOf(old), 30));
  QCOMPARE(storage->getAlbumCover(old), QString());
  const QString empty = QStringLiteral("http://covers.invalid/empty.jpg");
  QVERIFY(writeFile(coverOf(empty), QByteArray()));
  QCOMPARE(storage->getAlbumCover(empty), QString());

  // A missing cover is fetched by the album-cover cache and served afterwards.
  QVERIFY(makeImage(serve_dir_ + QStringLiteral("/cover.png"), 8, 8));
  const QString url = server_.url(QStringLiteral("/cover.png")).toString();
  // The first request answers empty and starts a fetch; the cover event then carries the URL and
  // the stored path, and the same call answers that path.
  QCOMPARE(storage->getAlbumCover(url), QString());
  QTRY_VERIFY_WITH_TIMEOUT(storage_events_->events.value(QStringLiteral("cover")).contains(
                               QVariantList{url, coverOf(url)}),
                           kWaitMs);
  QCOMPARE(storage->getAlbumCover(url), coverOf(url));
  QCOMPARE(readFile(coverOf(url)), readFile(serve_dir_ + QStringLiteral("/cover.png")));
}

void StorageTest::sqlAndTransactions() {
  service::StorageManager* storage = wired_->storageManager;
  // The table is emptied first so rows from earlier runs do not change the result; two statements
  // separated by ";" run in one call.
  emit storage->execSql(QStringLiteral("create"),
                        QStringLiteral("create table if not exists song (id integer primary key, name text);"
                                       "delete from song"));
  emit storage->execTransaction(QStringLiteral("fill"),
                                QStringLiteral("insert into song values (1, 'one'); insert into song values (2, 'two');"));
  // The second statement fails: the first must not stay behind.
  emit storage->execTransaction(QStringLiteral("broken"),
                                QStringLiteral("insert into song values (3, 'three'); insert into nowhere values (4);"));
  emit storage->execSql(QStringLiteral("bad"), QStringLiteral("select * from nowhere"));
  emit storage->execSql(QStringLiteral("select"), QStringLiteral("select id, name from song order by id"));
  // Five answers in the order sent: create, fill, broken, bad, select.
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("sql")), 5, kWaitMs);
  const QList<QVariantList> answers = storage_events_->events[QStringLiteral("sql")];
  QCOMPARE(answers[0].value(1).toInt(), 0);
  // Statements that give no rows answer an empty list.
  QCOMPARE(answers[1], (QVariantList{QStringLiteral("fill"), 0, QVariantList()}));
  // The broken transaction answers code 1, and the select below finds only rows 1 and 2, so row 3
  // did not stay.
  QCOMPARE(answers[2], (QVariantList{QStringLiteral("broken"), 1, QVariantList()}));
  QCOMPARE(answers[3].value(1).toInt(), 1);
  QCOMPARE(answers[4].value(0).toString(), QStringLiteral("select"));
  QCOMPARE(answers[4].value(1).toInt(), 0);
  const QVariantList rows = answers[4].value(2).toList();
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("two"));
  // The database lives in the config folder, not in the cache.
  QVERIFY(QFile::exists(file_util::GetConfigDir().filePath(QStringLiteral("OnlineLibrary.db"))));
}

void StorageTest::checkFilesExist() {
  QVERIFY(writeFile(download_dir_ + QStringLiteral("/a.mp3"), "x"));
  // Only entries with an id are answered, in order 7, "b", 9: the map without id and the plain
  // string are left out, giving three results.
  const QVariantList files{
      QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("path"), QStringLiteral("a.mp3")}},
      QVariantMap{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("path"), QStringLiteral("b.mp3")}},
      QVariantMap{{QStringLiteral("path"), QStringLiteral("a.mp3")}},
      QVariantMap{{QStringLiteral("id"), 9}},
      QStringLiteral("not a map")};
  emit wired_->storageManager->checkFilesExist(QStringLiteral("t"), files, download_dir_ + QLatin1Char('/'));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("exist")), 1, kWaitMs);
  const QVariantList answer = storage_events_->last(QStringLiteral("exist"));
  QCOMPARE(answer.value(1).toInt(), 1);
  const QVariantList result = answer.value(2).toList();
  QCOMPARE(result.size(), 3);
  // An answer keeps only the id and the exist flag.
  QCOMPARE(result[0].toMap(), (QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("exist"), true}}));
  QCOMPARE(result[1].toMap().value(QStringLiteral("exist")).toBool(), false);
  // No path: whether the folder itself exists.
  QCOMPARE(result[2].toMap().value(QStringLiteral("exist")).toBool(), true);
}

void StorageTest::downloadScannerFindsOwnSongs() {
  const QString dir = download_dir_ + QLatin1Char('/');
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("one.mp3"), QStringLiteral("{\"id\":1}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("sub/two.MP3"), QStringLiteral("{\"id\":2}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("sub/deeper/three.mp3"), QStringLiteral("{\"id\":3}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("known.mp3"), QStringLiteral("{\"id\":4}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("plain.mp3"), QString()));
  QVERIFY(QFile::copy(dir + QStringLiteral("one.mp3"), dir + QStringLiteral("other.wav")));
  // A link back up the tree is followed once, not for ever.
  QVERIFY(QFile::link(download_dir_, dir + QStringLiteral("sub/loop")));

  // Batches of two: the three songs found come as 2 and 1. known.mp3 is skipped as already known,
  // plain.mp3 has no comment, other.wav is not an .mp3, and the loop link adds no song twice.
  emit wired_->storageManager->downloadScanner(dir, 2, {QStringLiteral("known.mp3")});
  // Answered after the scan, so all scanner batches are in once it arrives.
  emit wired_->storageManager->scanDirectory(QStringLiteral("after-scan"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);
  const QList<QVariantList> batches = storage_events_->events.value(QStringLiteral("scanner"));
  QCOMPARE(batches.size(), 2);
  QCOMPARE(batches[0].value(0).toList().size(), 2);
  QCOMPARE(batches[1].value(0).toList().size(), 1);
  QMap<QString, QString> found;
  for (const QVariantList& batch : batches) {
    for (const QVariant& item : batch.value(0).toList()) {
      const QVariantMap map = item.toMap();
      found.insert(map.value(QStringLiteral("path")).toString(), map.value(QStringLiteral("comment")).toString());
      // Paths are relative to the scanned folder, and every size matches the file on disk.
      QCOMPARE(map.value(QStringLiteral("size")).toLongLong(),
               QFileInfo(dir + map.value(QStringLiteral("path")).toString()).size());
    }
  }
  QCOMPARE(found, (QMap<QString, QString>{{QStringLiteral("one.mp3"), QStringLiteral("{\"id\":1}")},
                                          {QStringLiteral("sub/two.MP3"), QStringLiteral("{\"id\":2}")},
                                          {QStringLiteral("sub/deeper/three.mp3"), QStringLiteral("{\"id\":3}")}}));
}

void StorageTest::listFile() {
  const QString dir = download_dir_ + QStringLiteral("/list/");
  QVERIFY(writeFile(dir + QStringLiteral("x.txt"), "x"));
  QVERIFY(writeFile(dir + QStringLiteral("e/y.txt"), "y"));
  service::StorageManager* storage = wired_->storageManager;
  emit storage->listFile(QStringLiteral("folder"), QStringLiteral("abs"), QString(), dir);
  emit storage->listFile(QStringLiteral("holder"), QStringLiteral("abs"), QString(), dir + QStringLiteral("x.txt"));
  // "ABS" is not a known type: it answers code 0 and no entries.
  emit storage->listFile(QStringLiteral("other"), QStringLiteral("ABS"), QString(), dir);
  QVERIFY(writeFile(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/lists/z.txt")), "z"));
  // "rel" lists under the StorageCache folder but answers with full paths.
  emit storage->listFile(QStringLiteral("rel"), QStringLiteral("rel"), QString(), QStringLiteral("lists/"));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("list")), 4, kWaitMs);
  const QList<QVariantList> answers = storage_events_->events[QStringLiteral("list")];

  auto entry = [](const QString& name, const QString& type) {
    return QVariant(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("type"), type}});
  };
  const QVariantList folder = answers[0].value(2).toList();
  QCOMPARE(folder.size(), 3);
  QVERIFY(folder.contains(entry(dir + QStringLiteral("x.txt"), QStringLiteral("file"))));
  // A folder is typed "path", and its contents follow it directly: y.txt comes right after e.
  const int e = folder.indexOf(entry(dir + QStringLiteral("e"), QStringLiteral("path")));
  QVERIFY(e >= 0 && e + 1 < folder.size());
  QCOMPARE(folder[e + 1], entry(dir + QStringLiteral("e/y.txt"), QStringLiteral("file")));
  // Naming a file in the folder lists the same entries as the folder itself.
  QCOMPARE(answers[1].value(2).toList(), folder);
  QCOMPARE(answers[2], (QVariantList{QStringLiteral("other"), 0, QVariantList()}));
  QCOMPARE(answers[3].value(2).toList(),
           (QVariantList{entry(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/lists/z.txt")),
                               QStringLiteral("file"))}));
}

void StorageTest::moveFiles() {
  const QString dir = download_dir_ + QLatin1Char('/');
  QVERIFY(writeFile(dir + QStringLiteral("m1"), "1"));
  QVERIFY(writeFile(dir + QStringLiteral("m2"), "2"));
  service::StorageManager* storage = wired_->storageManager;
  const QStringList sources{dir + QStringLiteral("m1"), dir + QStringLiteral("m2")};
  const QStringList targets{dir + QStringLiteral("new/m1"), dir + QStringLiteral("new/m2")};
  // The copy request answers a single state with code 1 and errcode 1.
  emit storage->moveFiles(QStringLiteral("copy"), QString(), QString(), sources, QString(), QString(), targets);
  // The target list is longer than the source list; this move gets no answer at all, so the three
  // states are the copy's one and the two of the last move.
  emit storage->moveFiles(QStringLiteral("move"), QString(), QString(), sources, QString(), QString(),
                          targets + QStringList{dir + QStringLiteral("m3")});
  emit storage->moveFiles(QStringLiteral("move"), QString(), QString(), sources, QString(), QString(), targets);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("move")), 3, kWaitMs);
  const QList<QVariantList> states = storage_events_->events[QStringLiteral("move")];
  QCOMPARE(states[0].value(0).toMap(), (QVariantMap{{QStringLiteral("code"), 1}, {QStringLiteral("state"), 0},
                                                    {QStringLiteral("errcode"), 1}}));
  const QVariantMap first = states[1].value(0).toMap();
  const QVariantMap second = states[2].value(0).toMap();
  // Progress per file: after the first of two, process 0.0, one remaining and state 1; after the
  // second, process 0.5, none remaining and state 0.
  QCOMPARE(first.value(QStringLiteral("process")).toDouble(), 0.0);
  QCOMPARE(first.value(QStringLiteral("state")).toInt(), 1);
  QCOMPARE(first.value(QStringLiteral("remain")).toInt(), 1);
  QCOMPARE(first.value(QStringLiteral("code")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("process")).toDouble(), 0.5);
  QCOMPARE(second.value(QStringLiteral("state")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("remain")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("dst")).toString(), targets[1]);
  QCOMPARE(readFile(targets[1]), QByteArray("2"));
  // Moved sources are gone afterwards.
  QVERIFY(!QFile::exists(sources[0]));
}

void StorageTest::moveFilesAcrossFileSystems() {
  // /dev/shm is a memory file system on Linux: a move there copies and removes.
  QTemporaryDir other(QStringLiteral("/dev/shm/tg-storage-XXXXXX"));
  if (!other.isValid()) {
    QSKIP("no second file system to move to");
  }
  const QString source = download_dir_ + QStringLiteral("/far.bin");
  const QByteArray data = randomBytes(200000);
  QVERIFY(writeFile(source, data));
  // The second pair moves a missing source onto an existing file: it answers code 1 and "older"
  // stays.
  QVERIFY(writeFile(other.filePath(QStringLiteral("taken")), "older"));
  const QStringList targets{other.filePath(QStringLiteral("in/far.bin")), other.filePath(QStringLiteral("taken"))};
  emit wired_->storageManager->moveFiles(QStringLiteral("move"), QString(), QString(),
                                        {source, download_dir_ + QStringLiteral("/missing")}, QString(), QString(),
                                        targets);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("move")), 2, kWaitMs);
  QCOMPARE(storage_events_->events[QStringLiteral("move")][0].value(0).toMap().value(QStringLiteral("code")).toInt(), 0);
  QCOMPARE(storage_events_->events[QStringLiteral("move")][1].value(0).toMap().value(QStringLiteral("code")).toInt(), 1);
  // The first file arrives whole in the folder "in", which did not exist before, and its source is
  // removed.
  QCOMPARE(readFile(targets[0]), data);
  QVERIFY(!QFile::exists(source));
  QCOMPARE(readFile(targets[1]), QByteArray("older"));
}

void StorageTest::scaleImage_data() {
  QTest::addColumn<int>("scale_type");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<QSize>("expected");
  // scale_type 2 fits the width, 1 the height and 0 both: the 400x200 picture at width 100 keeps
  // its 2:1 ratio as 100x50, at height 50 it is also 100x50, and the exact 100x100 ignores the
  // ratio.
  QTest::newRow("to width") << 2 << 100 << 0 << QSize(100, 50);
  QTest::newRow("to height") << 1 << 0 << 50 << QSize(100, 50);
  QTest::newRow("exact") << 0 << 100 << 100 << QSize(100, 100);
}

void StorageTest::scaleImage() {
  QFETCH(int, scale_type);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(QSize, expected);
  const QString source = download_dir_ + QStringLiteral("/wide.png");
  QVERIFY(makeImage(source, 400, 200));
  const QVariantMap info{{QStringLiteral("path"), source}, {QStringLiteral("width"), width},
                         {QStringLiteral("height"), height}, {QStringLiteral("scale_type"), scale_type}};
  emit wired_->storageManager->scaleImage(QStringLiteral("img"), info);
  // A missing source answers code 1 and an empty path.
  emit wired_->storageManager->scaleImage(QStringLiteral("none"), {{QStringLiteral("path"), source + "-missing"}});
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scale")), 2, kWaitMs);
  const QVariantList answer = storage_events_->events[QStringLiteral("scale")][0];
  QCOMPARE(answer.value(1).toInt(), 0);
  const QString out = answer.value(2).toString();
  QCOMPARE(QImage(out).size(), expected);
  QCOMPARE(QImage(out).format() == QImage::Format_Invalid, false);
  // The result sits in a folder of this process only, not directly in the shared /tmp.
  QVERIFY(QFileInfo(out).absolutePath() != QDir::tempPath());
  // The folder holding the result grants others no read, write or execute rights.
  QCOMPARE(QFileInfo(QFileInfo(out).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                                     QFileDevice::ExeOther),
           QFileDevice::Permissions());
  // Scaling the same source to the same size again gives the same path.
  QCOMPARE(out, service::StorageManager::ScaleImage(source, width, height, scale_type));
  QCOMPARE(storage_events_->events[QStringLiteral("scale")][1], (QVariantList{QStringLiteral("none"), 1, QString()}));
}

// The image host scales one picture at several sizes at the same time: each answer is
// the picture at its own size, whole.
void StorageTest::scaleImageSizesAtOnce() {
  const QString source = download_dir_ + QStringLiteral("/many.png");
  QVERIFY(makeImage(source, 800, 400));
  // Four rounds of six widths make 24 jobs running at the same time on the global thread pool.
  QList<QFuture<QPair<QString, QSize>>> answers;
  for (int round = 0; round < 4; ++round) {
    for (int width = 40; width <= 240; width += 40) {
      answers.append(QtConcurrent::run([source, width] {
        const QString out = service::StorageManager::ScaleImage(source, width, 0, 2);
        return qMakePair(out, QImage(out).size());
      }));
    }
  }
  QStringList names;
  for (int i = 0; i < answers.size(); ++i) {
    answers[i].waitForFinished();
    // Job i has width 40 + (i % 6) * 40: job 7 is round two's second width, 80, expected as 80x40
    // because the source is 2:1.
    const int width = 40 + (i % 6) * 40;
    QCOMPARE(answers[i].result().second, QSize(width, width / 2));
    names.append(answers[i].result().first);
  }
  names.removeDuplicates();
  // Names depend only on the size asked for, so the 24 answers come down to six paths.
  QCOMPARE(names.size(), 6);
}

void StorageTest::imagesInfo() {
  const QString image = download_dir_ + QStringLiteral("/info.png");
  QVERIFY(makeImage(image, 30, 20));
  const QString broken = download_dir_ + QStringLiteral("/broken.png");
  QVERIFY(writeFile(broken, "not an image"));
  const QString missing = download_dir_ + QStringLiteral("/missing.png");
  emit wired_->storageManager->imagesInfo(QStringLiteral("i"), {image, broken, missing});
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("images")), 1, kWaitMs);
  // Results keep the order of the paths requested.
  const QVariantList result = storage_events_->last(QStringLiteral("images")).value(1).toList();
  QCOMPARE(result.size(), 3);
  auto info = [](int width, int height, qint64 size, const QString& path) {
    return QVariant(QVariantMap{{QStringLiteral("code"), 0}, {QStringLiteral("width"), width},
                                {QStringLiteral("height"), height}, {QStringLiteral("size"), size},
                                {QStringLiteral("path"), path}});
  };
  QCOMPARE(result[0], info(30, 20, QFileInfo(image).size(), image));
  // An unreadable image gives 0x0 with its byte size, 12 for "not an image", still with code 0; a
  // missing file gives all zeros.
  QCOMPARE(result[1], info(0, 0, 12, broken));
  QCOMPARE(result[2], info(0, 0, 0, missing));
}
