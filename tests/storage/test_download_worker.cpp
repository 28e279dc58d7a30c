// The download worker's resume record against its partial file: the record is written
// after the data it counts, at most once a second, and a partial file that holds more
// than its record is cut back to it on resume.
#include <QElapsedTimer>
#include <QSet>

#include "tests/storage/storage_test.h"

namespace {

void writeRecord(const QString& path, qint64 total, qint64 downloaded) {
  QSettings record(path, QSettings::IniFormat);
  record.setValue(QStringLiteral("md5"), QStringLiteral("d41d8cd9"));
  record.setValue(QStringLiteral("total-size"), total);
  record.setValue(QStringLiteral("downloaded-size"), downloaded);
}

}  // namespace

void StorageTest::partialLongerThanRecordIsCut() {
  const QString id = QStringLiteral("cut");
  const QString rel = QStringLiteral("cut/song.mp3");
  const QString temp_path = tempPathOf(rel);
  const qint64 recorded = 800000;
  // The program ended after writing bytes its last record did not count yet. They are
  // garbage here, so that only a cut back to the record gives the song.
  QVERIFY(writeFile(temp_path, song_.left(recorded) + QByteArray(300000, 'x')));
  writeRecord(temp_path + QStringLiteral(".info"), song_.size(), recorded);

  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  QVERIFY(!QFile::exists(temp_path));
  QVERIFY(!QFile::exists(temp_path + QStringLiteral(".info")));
  // The probe (ended after its headers), then the rest from the record's size on.
  auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  QTRY_COMPARE_WITH_TIMEOUT(sorted(transfers(QStringLiteral("song.mp3"))),
                            (QStringList{QStringLiteral("bytes=%1- 206").arg(recorded), QStringLiteral("whole 200")}),
                            kWaitMs);
}

void StorageTest::recordTrailsDataAtMostOnceASecond() {
  const QString id = QStringLiteral("record");
  const QString rel = QStringLiteral("record/song.mp3");
  const QString temp_path = tempPathOf(rel);
  const QString record_path = temp_path + QStringLiteral(".info");
  // Drip-fed, the song takes about three seconds.
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3?rate=1000000")), rel));
  QElapsedTimer clock;
  clock.start();
  QSet<qint64> recorded_sizes;
  while (!events_->finished(id) && !events_->errors.contains(id) && clock.elapsed() < kWaitMs) {
    // The record first, then the file: the file holds at least what the record counts.
    const qint64 recorded =
        QSettings(record_path, QSettings::IniFormat).value(QStringLiteral("downloaded-size"), -1).toLongLong();
    const QFileInfo partial(temp_path);
    if (recorded > 0 && partial.exists()) {
      QVERIFY2(recorded <= partial.size(),
               qPrintable(QStringLiteral("record %1, file %2").arg(recorded).arg(partial.size())));
      recorded_sizes.insert(recorded);
    }
    QTest::qWait(20);
  }
  const qint64 elapsed_ms = clock.elapsed();
  QVERIFY(events_->finished(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  QVERIFY(!QFile::exists(record_path));
  // Kept up to date while the transfer ran, but not more often than once a second.
  QVERIFY(!recorded_sizes.isEmpty());
  QVERIFY2(recorded_sizes.size() <= elapsed_ms / 1000 + 1,
           qPrintable(QStringLiteral("%1 records in %2 ms").arg(recorded_sizes.size()).arg(elapsed_ms)));
}

// A server that keeps the connection open and sends nothing more is given up after the
// silence limit (shortened here): an error, and what arrived kept on record for resume.
void StorageTest::silentServerIsGivenUp() {
  const QString id = QStringLiteral("silent");
  const QString rel = QStringLiteral("silent/song.mp3");
  const qint64 part = 300000;
  wired_->downloadManager->setTransferTimeout(1500);
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  wired_->downloadManager->setTransferTimeout(60000);
  QVERIFY(!events_->finished(id));
  QCOMPARE(QFileInfo(tempPathOf(rel)).size(), part);
  QCOMPARE(QSettings(tempPathOf(rel) + QStringLiteral(".info"), QSettings::IniFormat)
               .value(QStringLiteral("downloaded-size"))
               .toLongLong(),
           part);
}
