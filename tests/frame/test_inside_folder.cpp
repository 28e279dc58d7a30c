#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
