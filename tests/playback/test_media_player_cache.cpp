/*
 * Checks the song cache: lookup of finished songs by "songId-bitrate-md5.format" names, refusal of
 * names that would leave the cache directory, trimming of the oldest songs once the capacity is
 * passed, and clearing. Files are written into the cache directory directly, so each test removes
 * what it made. The cache runs downloads on its own thread, so results are awaited through the
 * onDownloaded and onError signals.
 */
#include "tests/playback/playback_test.h"

// Each row writes files into the cache, looks up song 11 at bit rate 320 with md5 "aa" and a
// format, and gives the file expected or none.
void PlaybackTest::songCacheLookup_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("found");
  // An empty format is looked up as mp3.
  QTest::newRow("mp3") << QStringList{"11-320-aa.mp3"} << QString() << "11-320-aa.mp3";
  QTest::newRow("flac") << QStringList{"11-320-aa.flac", "11-320-aa.mp3"} << "flac" << "11-320-aa.flac";
  // A flac lookup falls back to an mp3 copy when no flac copy exists.
  QTest::newRow("mp3 copy of a flac track") << QStringList{"11-320-aa.mp3"} << "flac" << "11-320-aa.mp3";
  // An mp3 lookup never accepts a flac copy.
  QTest::newRow("flac copy of an mp3 track") << QStringList{"11-320-aa.flac"} << "mp3" << QString();
  // Files ending in .tmp are partial downloads and are never found.
  QTest::newRow("partial download") << QStringList{"11-320-aa.mp3.tmp", "11-320-aa.flac.tmp"} << "flac" << QString();
  QTest::newRow("other bit rate") << QStringList{"11-128-aa.mp3"} << QString() << QString();
  // The song id must match the whole first part of the name, so 111 and "1-11" do not count as 11.
  QTest::newRow("longer song id") << QStringList{"111-320-aa.mp3", "1-11-320-aa.mp3"} << QString() << QString();
  // A format holding path parts is not used, so the lookup falls back to mp3.
  QTest::newRow("format leading elsewhere") << QStringList{"11-320-aa.mp3"} << "/../x" << "11-320-aa.mp3";
  QTest::newRow("none") << QStringList{} << "mp3" << QString();
}

void PlaybackTest::songCacheLookup() {
  QFETCH(QStringList, files);
  QFETCH(QString, format);
  QFETCH(QString, found);
  wired_->mediaPlayerCache->clearCachedSongs();
  const QDir dir(cacheDir());
  for (const QString& name : files) {
    QVERIFY(writeFile(dir.filePath(name), "x"));
  }
  const QString path = wired_->mediaPlayerCache->getCachedSongPath(QStringLiteral("11"), QStringLiteral("320"),
                                                                   QStringLiteral("aa"), format);
  // A found song is returned as an absolute path.
  QCOMPARE(path, found.isEmpty() ? QString() : dir.absoluteFilePath(found));
  for (const QString& name : files) {
    QFile::remove(dir.filePath(name));
  }
}

void PlaybackTest::songCacheRefusesForeignPaths() {
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  // Puts a real file in the parent cache directory, which a "../" song id would reach.
  const QString outside = file_util::GetCacheDir().filePath(QStringLiteral("escaped.mp3"));
  QVERIFY(writeFile(outside, "x"));
  // The lookup refuses the escaping id even though the file it points to exists.
  QCOMPARE(cache->getCachedSongPath(QStringLiteral("../escaped"), QString(), QString()), QString());
  QSignalSpy done(cache, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(cache, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid song name")));
  // The downloaded file's name would climb out of the cache directory, so it is refused with a
  // warning.
  emit cache->load(server_.url(QStringLiteral("/blob.bin")).toString(), QStringLiteral("../../x"), "1", "m",
                   QStringLiteral("mp3"));
  // The refusal runs on the cache's thread: a request behind it shows it has been handled.
  const QString probe = QDir(cacheDir()).filePath(QStringLiteral("probe-1-m.mp3"));
  QVERIFY(writeFile(probe, "probe"));
  emit cache->load(QStringLiteral("http://127.0.0.1:1/unused"), QStringLiteral("probe"), "1", "m", "mp3");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(failed.count(), 0);
  // Nothing was written outside the cache directory.
  QVERIFY(!QFile::exists(file_util::GetCacheDir().filePath(QStringLiteral("x-1-m.mp3"))));
  QFile::remove(outside);
  QFile::remove(probe);
}

// Capacity is stored in gigabytes, so 10000 bytes is written as 10000 / 2^30 with 17 significant
// digits to read back as exactly 10000.
void PlaybackTest::songCacheTrimsOldestBelowCapacity() {
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  cache->clearCachedSongs();
  const QDir dir(cacheDir());
  // Capacity 10000 bytes; four cached songs of 3000 bytes in several formats, two of
  // them from the same second, and a partial download that is neither counted nor
  // deleted.
  wired_->settingsManager->setValue(kGroup, kCapacity, QString::number(10000.0 / 1073741824.0, 'g', 17));
  QCOMPARE(wired_->storageManager->getCacheCapacity(), Q_INT64_C(10000));
  const QByteArray song(3000, 's');
  // The modification times put the songs in the past in the order 100, 100, 200, 300 seconds after
  // base.
  const qint64 base = QDateTime::currentSecsSinceEpoch() - 10000;
  QVERIFY(writeFile(dir.filePath("1-1-a.mp3"), song, base + 100));
  QVERIFY(writeFile(dir.filePath("2-1-a.flac"), song, base + 100));
  QVERIFY(writeFile(dir.filePath("3-1-a.mp3"), song, base + 200));
  QVERIFY(writeFile(dir.filePath("4-1-a.ogg"), song, base + 300));
  // The 50000-byte partial download alone is over the capacity, so counting it would empty the
  // cache.
  QVERIFY(writeFile(dir.filePath("5-1-a.mp3.tmp"), QByteArray(50000, 't'), base));
  QVERIFY(writeFile(root_.filePath("small.bin"), QByteArray(3000, 'n')));
  const QString small = server_.url(QStringLiteral("/small.bin")).toString();

  // 15000 bytes after the download: both songs of the oldest second go.
  QSignalSpy done(cache, &service::SimpleDownloadManager::onDownloaded);
  // 12000 + 3000 = 15000 bytes; deleting one 3000-byte song leaves 12000, still too much, while
  // deleting both songs from the oldest second leaves 9000.
  emit cache->load(small, QStringLiteral("9"), "1", "a", "mp3");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first().at(1).toString(), dir.absoluteFilePath("9-1-a.mp3"));
  QCOMPARE(dir.entryList(QDir::Files), (QStringList{"3-1-a.mp3", "4-1-a.ogg", "5-1-a.mp3.tmp", "9-1-a.mp3"}));

  // A repeated request is answered from the file at once; below the capacity the
  // trimming pass that follows deletes nothing.
  emit cache->load(small, QStringLiteral("9"), "1", "a", "mp3");
  // The file already exists, so it is reported without a new download.
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 30000);
  QCOMPARE(dir.entryList(QDir::Files).size(), 4);

  // A download larger than the capacity empties the cache, itself included.
  QFile nine(dir.filePath("9-1-a.mp3"));
  // Opened and closed only to set the time, making song 9 the newest file so the next trim must
  // reach it last.
  QVERIFY(nine.open(QIODevice::Append));
  QVERIFY(nine.setFileTime(QDateTime::fromSecsSinceEpoch(base + 400), QFileDevice::FileModificationTime));
  nine.close();
  emit cache->load(server_.url(QStringLiteral("/blob.bin")).toString(), QStringLiteral("10"), "1", "a", "ogg");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 30000);
  // Only the partial download survives, because every song, the new one included, is deleted to
  // get under the capacity.
  QCOMPARE(dir.entryList(QDir::Files), QStringList{"5-1-a.mp3.tmp"});

  QFile::remove(dir.filePath("5-1-a.mp3.tmp"));
  QFile::remove(root_.filePath("small.bin"));
  // Removes the settings file so the capacity set here does not carry into later tests.
  QFile::remove(service::SettingsManager::settingsFilePath());
}

// Clearing deletes finished songs in any format but leaves partial downloads and subdirectories.
void PlaybackTest::songCacheClear() {
  const QDir dir(cacheDir());
  for (const QString name : {"1-1-a.mp3", "2-1-a.flac", "3-1-a.m4a", "4-1-a.mp3.tmp"}) {
    QVERIFY(writeFile(dir.filePath(name), "x"));
  }
  QVERIFY(QDir(dir.filePath("sub")).mkpath("."));
  wired_->mediaPlayerCache->clearCachedSongs();
  QCOMPARE(dir.entryList(QDir::Files), QStringList{"4-1-a.mp3.tmp"});
  QVERIFY(QFileInfo(dir.filePath("sub")).isDir());
  QFile::remove(dir.filePath("4-1-a.mp3.tmp"));
  QDir(dir.filePath("sub")).removeRecursively();
}
