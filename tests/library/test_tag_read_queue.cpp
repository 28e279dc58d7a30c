#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include "service/tag_read_queue.h"
#include "tests/common/wired_managers.h"
#include "tests/library/library_tests.h"

namespace {

bool run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

class TagReadQueueTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void threadCount();
  void filesComeBackInQueueOrder();
  void nothingReadAfterStop();

 private:
  QString mp3(int seconds) const { return tmp_->filePath(QStringLiteral("%1.mp3").arg(seconds)); }

  QTemporaryDir* tmp_ = nullptr;
  // The tag reader, made and wired as the program does.
  tests::WiredManagers* managers_ = nullptr;
  const service::MediaMetadata* metadata_ = nullptr;
};

void TagReadQueueTest::initTestCase() {
  tmp_ = new QTemporaryDir;
  QVERIFY(tmp_->isValid());
  managers_ = new tests::WiredManagers({ManagerId::mediaMetadata});
  metadata_ = managers_->mediaMetadata;
  QVERIFY(metadata_);
  const QString wav = tmp_->filePath("tone.wav");
  // Three lengths, so that each file's tags tell which source it is a copy of.
  for (int seconds : {31, 32, 33}) {
    QVERIFY(run("sox", {"-n", "-r", "8000", "-c", "1", wav, "synth", QString::number(seconds), "sine", "440"}));
    QVERIFY(run("lame", {"--quiet", "-b", "32", "--tt", QStringLiteral("T%1").arg(seconds), wav, mp3(seconds)}));
  }
}

void TagReadQueueTest::cleanupTestCase() {
  delete managers_;
  delete tmp_;
}

void TagReadQueueTest::threadCount() {
  const int threads = service::TagReadQueue::threadCount();
  QVERIFY(threads >= 1);
  QVERIFY(threads <= 4);
  QVERIFY(threads <= qMax(1, QThread::idealThreadCount()));
}

void TagReadQueueTest::filesComeBackInQueueOrder() {
  const QString dir = tmp_->filePath("order");
  QVERIFY(QDir().mkpath(dir));
  // Songs of three lengths in a fixed pseudo-random pattern, with a cue sheet, a text
  // file and a path that does not exist among them.
  QStringList paths;
  QList<int> lengths;
  for (int i = 0; i < 150; ++i) {
    const int seconds = 31 + (i * 7 + i / 5) % 3;
    const QString path = dir + QStringLiteral("/%1.mp3").arg(i);
    QVERIFY(QFile::copy(mp3(seconds), path));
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
  service::TagReadQueue queue(metadata_, &stopping);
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

void TagReadQueueTest::nothingReadAfterStop() {
  std::atomic<bool> stopping{false};
  service::TagReadQueue queue(metadata_, &stopping);
  // One file read to the end, then the stop: nothing queued from then on is read, also
  // not the files of a hand-over that has not begun.
  queue.push(mp3(31));
  QCOMPARE(queue.takeFirst().tags.duration, 31000);
  stopping = true;
  for (int i = 0; i < 40; ++i) {
    queue.push(mp3(32));
  }
  int read = 0;
  while (!queue.isEmpty()) {
    const service::ScannedFile file = queue.takeFirst();
    read += file.readable ? 1 : 0;
    QCOMPARE(file.tags.duration, 0);
  }
  QCOMPARE(read, 0);
}

int runTagReadQueueTest(int argc, char** argv) {
  TagReadQueueTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_tag_read_queue.moc"
