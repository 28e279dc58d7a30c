#include "tests/library/library_test.h"

#include <QDateTime>
#include <QThread>

#include "service/tag_read_queue.h"

namespace {

// Three songs of different lengths, so that each copy's tags tell which one it is.
QStringList makeSongs(const QString& folder) {
  QStringList songs;
  for (int seconds : {31, 32, 33}) {
    songs << makeMp3(folder, seconds, QStringLiteral("T%1").arg(seconds), QString(), QString());
  }
  return songs;
}

}  // namespace

void LibraryTest::tagReadThreadCount() {
  const int threads = service::TagReadQueue::threadCount();
  QVERIFY(threads >= 1);
  QVERIFY(threads <= 4);
  QVERIFY(threads <= qMax(1, QThread::idealThreadCount()));
}

void LibraryTest::tagReadFilesInQueueOrder() {
  QVERIFY(makeDir(fixtureDir()));
  const QStringList songs = makeSongs(fixtureDir());
  QVERIFY(!songs.contains(QString()));
  const QString dir = tmp_->filePath("order");
  QVERIFY(QDir().mkpath(dir));
  // Songs of three lengths in a fixed pseudo-random pattern, with a cue sheet, a text
  // file and a path that does not exist among them.
  QStringList paths;
  QList<int> lengths;
  for (int i = 0; i < 150; ++i) {
    const int seconds = 31 + (i * 7 + i / 5) % 3;
    const QString path = dir + QStringLiteral("/%1.mp3").arg(i);
    QVERIFY(QFile::copy(songs[seconds - 31], path));
    paths << path;
    lengths << seconds;
    if (i == 40) {
      paths << dir + "/sheet.cue" << dir + "/notes.txt" << dir + "/gone.mp3";
      lengths << -1 << -1 << -1;
    }
  }
  QFile sheet(dir + "/sheet.cue");
  QVERIFY(sheet.open(QIODevice::WriteOnly));
  sheet.write("FILE \"0.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n");
  sheet.close();
  QFile notes(dir + "/notes.txt");
  QVERIFY(notes.open(QIODevice::WriteOnly));
  notes.write("x");
  notes.close();

  std::atomic<bool> stopping{false};
  service::TagReadQueue queue(wired_->mediaMetadata, &stopping);
  QList<service::ScannedFile> files;
  for (const QString& path : paths) {
    queue.push(path);
    // Taken while later files are still being read, as the scan does.
    while (queue.full()) {
      files << queue.takeFirst();
    }
  }
  while (!queue.isEmpty()) {
    files << queue.takeFirst();
  }

  QCOMPARE(files.size(), paths.size());
  for (int i = 0; i < files.size(); ++i) {
    const service::ScannedFile& file = files[i];
    QCOMPARE(file.path, paths[i]);
    const QFileInfo info(paths[i]);
    if (lengths[i] > 0) {
      QVERIFY(file.readable);
      QCOMPARE(file.kind, service::ScannedFile::Kind::Music);
      QCOMPARE(file.tags.duration, lengths[i] * 1000);
      QCOMPARE(file.tags.title, QStringLiteral("T%1").arg(lengths[i]));
      QCOMPARE(file.size, info.size());
      QCOMPARE(file.mtime, info.lastModified().toTime_t());
      QCOMPARE(file.id, QString::fromLatin1(QCryptographicHash::hash(paths[i].toUtf8(), QCryptographicHash::Md5).toHex()));
    }
  }
  const service::ScannedFile& cue = files[41];
  QCOMPARE(cue.kind, service::ScannedFile::Kind::Cue);
  QCOMPARE(cue.sheet.tracks.size(), 1);
  QCOMPARE(cue.sheet.tracks[0].title, QStringLiteral("One"));
  QVERIFY(files[42].readable);
  QCOMPARE(files[42].kind, service::ScannedFile::Kind::Other);
  QVERIFY(!files[43].readable);
}

void LibraryTest::tagReadNothingAfterStop() {
  QVERIFY(makeDir(fixtureDir()));
  const QStringList songs = makeSongs(fixtureDir());
  QVERIFY(!songs.contains(QString()));
  std::atomic<bool> stopping{false};
  service::TagReadQueue queue(wired_->mediaMetadata, &stopping);
  // One file read to the end, then the stop: nothing queued from then on is read, also
  // not the files of a hand-over that has not begun.
  queue.push(songs[0]);
  QCOMPARE(queue.takeFirst().tags.duration, 31000);
  stopping = true;
  for (int i = 0; i < 40; ++i) {
    queue.push(songs[1]);
  }
  int read = 0;
  while (!queue.isEmpty()) {
    const service::ScannedFile file = queue.takeFirst();
    read += file.readable ? 1 : 0;
    QCOMPARE(file.tags.duration, 0);
  }
  QCOMPARE(read, 0);
}
