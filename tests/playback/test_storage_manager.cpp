/*
 * Checks StorageManager's derived paths and settings: the cache capacity read from settings in
 * gigabytes, a per-URL temporary file path under the cache directory, and the default download
 * directory under the user's music folder.
 */
#include "tests/playback/playback_test.h"

void PlaybackTest::cacheCapacity_data() {
  QTest::addColumn<QVariant>("stored");
  QTest::addColumn<qint64>("bytes");
  QTest::newRow("default") << QVariant() << Q_INT64_C(1073741824);
  // 2.5 stored as a string gives 2.5 × 1073741824 = 2684354560; the double 0.75 gives 805306368,
  // and no stored value gives 1073741824.
  QTest::newRow("2.5") << QVariant(QStringLiteral("2.5")) << Q_INT64_C(2684354560);
  QTest::newRow("0.75") << QVariant(0.75) << Q_INT64_C(805306368);
}

void PlaybackTest::cacheCapacity() {
  QFETCH(QVariant, stored);
  QFETCH(qint64, bytes);
  // The settings file is removed before and after so no row's value reaches the next row or test.
  QFile::remove(service::SettingsManager::settingsFilePath());
  if (stored.isValid()) {
    wired_->settingsManager->setValue(kGroup, kCapacity, stored);
  }
  QCOMPARE(wired_->storageManager->getCacheCapacity(), bytes);
  QFile::remove(service::SettingsManager::settingsFilePath());
}

void PlaybackTest::tempFilepath() {
  service::StorageManager* storage = wired_->storageManager;
  const QString a = storage->getTempFilepath(QStringLiteral("http://example.test/a"));
  // The same URL maps to the same path on a second call.
  QCOMPARE(storage->getTempFilepath(QStringLiteral("http://example.test/a")), a);
  const QString b = storage->getTempFilepath(QStringLiteral("http://example.test/b"));
  QVERIFY(a != b);
  const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
  for (const QString& path : {a, b}) {
    const QFileInfo info(path);
    QVERIFY2(hex.match(info.fileName()).hasMatch(), qPrintable(path));
    QCOMPARE(info.absolutePath(), file_util::GetCacheDir().filePath(QStringLiteral("TempFiles")));
    // Asking for a path also creates the TempFiles directory.
    QVERIFY(info.dir().exists());
  }
}

void PlaybackTest::downloadDirs() {
  // With no download directory set, the result equals QDir of an empty string, whose path is ".".
  QCOMPARE(wired_->storageManager->getDownloadDir().path(), QDir(QString()).path());
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  QVERIFY(music.startsWith(QDir::homePath()));
  const QString expected = QDir(music).absoluteFilePath(QStringLiteral("TuneGarden"));
  QCOMPARE(service::StorageManager::getDefaultDownloadDir(), expected);
  QVERIFY(QFileInfo(expected).isDir());
}
