#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

#include "base/file_util.h"
#include "tests/frame/frame_test.h"

// Paths the page names must stay in their folder, also when a link on the way leads out.
void FrameTest::resolveInsideFolder_data() {
  QTest::addColumn<QString>("relative");
  QTest::addColumn<bool>("allow_root");
  QTest::addColumn<bool>("inside");
  QTest::newRow("plain file") << "a.txt" << false << true;
  QTest::newRow("missing folders below") << "new/deeper/a.txt" << false << true;
  QTest::newRow("dots that stay inside") << "sub/../a.txt" << false << true;
  QTest::newRow("dots that leave") << "../outside/a.txt" << false << false;
  QTest::newRow("root refused") << "" << false << false;
  QTest::newRow("root allowed") << "." << true << true;
  QTest::newRow("link within the folder") << "inner-link/a.txt" << false << true;
  QTest::newRow("link out, file below it") << "out-link/a.txt" << false << false;
  QTest::newRow("link out, missing below it") << "out-link/new/a.txt" << false << false;
  QTest::newRow("link out itself") << "out-link" << false << false;
  QTest::newRow("file link out") << "passwd-link" << false << false;
  QTest::newRow("dangling link") << "dangling" << false << false;
  QTest::newRow("below a dangling link") << "dangling/a.txt" << false << false;
}

void FrameTest::resolveInsideFolder() {
  QFETCH(QString, relative);
  QFETCH(bool, allow_root);
  QFETCH(bool, inside);
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString root = tmp.filePath("root");
  const QString outside = tmp.filePath("outside");
  QVERIFY(QDir().mkpath(root + "/sub") && QDir().mkpath(outside));
  QVERIFY(QFile::link(root + "/sub", root + "/inner-link"));
  QVERIFY(QFile::link(outside, root + "/out-link"));
  QVERIFY(QFile::link("/etc/passwd", root + "/passwd-link"));
  QVERIFY(QFile::link(outside + "/gone", root + "/dangling"));

  const QString answer = file_util::ResolveInsideFolder(root, relative, allow_root);
  QCOMPARE(!answer.isEmpty(), inside);
  if (inside) {
    QCOMPARE(answer, QDir::cleanPath(root + "/" + relative));
  }
}

// Across file systems a move is a copy: when the disk fills part-way, nothing is left
// under the final name nor beside it, and the source is kept. A file-size limit stands
// in for the full disk.
void FrameTest::moveFileAcrossFileSystems() {
  QTemporaryDir source_dir;
  QTemporaryDir target_dir(QStringLiteral("/dev/shm/tg-move-XXXXXX"));
  QVERIFY(source_dir.isValid() && target_dir.isValid());
  const QString source = source_dir.filePath("B.bin");
  const QByteArray content(3 << 20, 'x');
  {
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
  }
  const QString target = target_dir.filePath("B.bin");

  struct rlimit saved;
  QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 1 << 20;
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
  QString error;
  const bool moved = file_util::MoveFile(source, target, &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  QVERIFY(!moved);
  QVERIFY(!error.isEmpty());
  QVERIFY(!QFile::exists(target));
  QCOMPARE(QDir(target_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 0);
  QCOMPARE(QFileInfo(source).size(), qint64(content.size()));

  // With room, the same move completes and the source is gone.
  QVERIFY(file_util::MoveFile(source, target, &error));
  QCOMPARE(QFileInfo(target).size(), qint64(content.size()));
  QVERIFY(!QFile::exists(source));
}
