/*
 * Tests the SQL requests the page sends to the local music slave. execSql takes one text and
 * execTransaction takes a list of statements, and both answer through onExecSqlDone with a map of
 * id, error and value rows. pageSql seeds three tracks through a separate DatabaseWorker on the
 * offline database and sends one request per data row. It then checks the answer and the number of
 * rows left in the table. pageSqlDuringScan sends transactions one at a time while a folder scan
 * writes the same table, and expects every one of them to succeed.
 */
#include "tests/library/library_test.h"

void LibraryTest::pageSql_data() {
  QTest::addColumn<bool>("asList");
  QTest::addColumn<QStringList>("sql");
  QTest::addColumn<int>("error");
  QTest::addColumn<QStringList>("titles");
  QTest::addColumn<int>("rowsAfter");

  // Descending pinyin order is expected to put both Chinese titles before apple. This row alone
  // selects duration and timestamp, which the value checks in pageSql need.
  QTest::newRow("pinyin order") << false
                                << QStringList{"SELECT title, duration, timestamp FROM track ORDER BY title COLLATE pinyin_desc"}
                                << 0 << QStringList{"中国", "白", "apple"} << 3;
  // Sent through execSql as one text, so the rows of both statements come back in statement order.
  QTest::newRow("two statements in a text") << false
                                            << QStringList{"SELECT title FROM track WHERE title = 'apple'; "
                                                           "SELECT title FROM track WHERE title = '白'"}
                                            << 0 << QStringList{"apple", "白"} << 3;
  // The same text as one list element of execTransaction yields only the first statement's rows,
  // so a list element is not split at semicolons.
  QTest::newRow("two statements in one list element") << true
                                                      << QStringList{"SELECT title FROM track WHERE title = 'apple'; "
                                                                     "SELECT title FROM track WHERE title = '白'"}
                                                      << 0 << QStringList{"apple"} << 3;
  // The failure is reported as error 1 with the rows read before it, and the DELETE after it never
  // runs, so three rows remain.
  QTest::newRow("malformed statement in the middle") << true
                                                     << QStringList{"SELECT title FROM track WHERE title = 'apple'",
                                                                    "SELEKT 1", "DELETE FROM track"}
                                                     << 1 << QStringList{"apple"} << 3;
  QTest::newRow("empty list") << true << QStringList{} << 0 << QStringList{} << 3;
  // A BEGIN left open by the list is still committed at the end: the apple row stays deleted,
  // which leaves two rows.
  QTest::newRow("open transaction committed") << true
                                              << QStringList{"BEGIN", "UPDATE track SET tid = 't1'",
                                                             "DELETE FROM track WHERE title = 'apple'"}
                                              << 0 << QStringList{} << 2;
  // The failing INSERT undoes the earlier DELETE, so all three rows are still there.
  QTest::newRow("failed transaction rolled back") << true
                                                  << QStringList{"BEGIN", "DELETE FROM track WHERE title = 'apple'",
                                                                 "INSERT INTO nowhere VALUES (1)"}
                                                  << 1 << QStringList{} << 3;
}

void LibraryTest::pageSql() {
  QFETCH(bool, asList);
  QFETCH(QStringList, sql);
  QFETCH(int, error);
  QFETCH(QStringList, titles);
  QFETCH(int, rowsAfter);

  startLibrary();
  service::DatabaseWorker writer(owner_);
  QVERIFY(writer.open(offlineDbPath()));
  // Each insert writes duration 181500.7 and timestamp 1700000000000, so the value types in the
  // answer can be checked below.
  for (const QString& title : {QStringLiteral("apple"), QStringLiteral("中国"), QStringLiteral("白")}) {
    bool ok = false;
    writer.execBound("INSERT INTO track (title, duration, timestamp) VALUES (?, 181500.7, 1700000000000)", {title}, &ok);
    QVERIFY(ok);
  }

  service::LocalMusicSlave* slave = wired_->localMusicSlave;
  QSignalSpy done(slave, &service::LocalMusicSlave::onExecSqlDone);
  if (asList) {
    emit slave->execTransaction("q1", sql);
  } else {
    // For a text the list is joined with semicolons. Each row that takes this branch has a single
    // element, so the text is that element unchanged.
    emit slave->execSql("q1", sql.join(";"));
  }
  QVERIFY(waitForCount(done, 1));
  const QVariantMap result = done[0][0].toMap();
  QCOMPARE(result.value("id").toString(), QStringLiteral("q1"));
  QCOMPARE(result.value("error").toInt(), error);
  const QVariantList rows = result.value("value").toList();
  QCOMPARE(column(rows, "title"), titles);
  // Only the pinyin row selects duration. The stored 181500.7 must come back as the integer
  // 181500, while the timestamp comes back as a double.
  if (!rows.isEmpty() && rows[0].toMap().contains("duration")) {
    QCOMPARE(rows[0].toMap().value("duration"), QVariant(181500));
    QCOMPARE(rows[0].toMap().value("timestamp"), QVariant(1700000000000.0));
  }
  // Counted with the test's own query after the answer arrives, so the count shows what the
  // request committed or rolled back.
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), rowsAfter);
}

void LibraryTest::pageSqlDuringScan() {
  startLibrary();
  const QString lib = tmp_->filePath("busy");
  const QString song = makeMp3(fixtureDir(), 31, "Song", "A", "B");
  for (int i = 0; i < 150; ++i) {
    QVERIFY(copyTo(song, lib + QStringLiteral("/%1.mp3").arg(i)));
  }
  service::LocalMusicManager* library = wired_->localMusicManager;
  service::LocalMusicSlave* slave = wired_->localMusicSlave;
  QSignalSpy end(library, &service::LocalMusicManager::onAddEnd);
  QSignalSpy answers(slave, &service::LocalMusicSlave::onExecSqlDone);
  emit library->addLibrary(lib, 10);
  // The page keeps reading and writing while the scan writes.
  int asked = 0;
  // Each transaction waits for its own answer before the next is sent, so at most one request is
  // in flight. The loop ends at the scan's onAddEnd or after 400 requests.
  while (end.isEmpty() && asked < 400) {
    emit slave->execTransaction(QString::number(asked++), {"SELECT count(*) AS n FROM track", "UPDATE track SET tid = 'seen'"});
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), asked, 60000);
  }
  // If all 400 requests finished before the scan did, the scan is still awaited here.
  if (end.isEmpty()) {
    QVERIFY(waitForCount(end, 1));
  }
  for (const QList<QVariant>& answer : answers) {
    QCOMPARE(answer[0].toMap().value("error").toInt(), 0);
  }
  // The tid updates neither add nor remove rows, so all 150 scanned copies must be in the table.
  QCOMPARE(query("SELECT count(*) AS n FROM track")[0].toMap().value("n").toInt(), 150);
}
