/*
 * Tests service::DatabaseWorker on the SQLite file at dbPath(): how values are converted to
 * QVariant, how multi-statement text is split and committed, transactions and rollback, bound and
 * prepared statements, and a worker that was never opened. It also covers the pinyin conversion
 * and the pinyin_asc and pinyin_desc collations, and a second connection waiting on a held write
 * lock. Results come back as lists of maps keyed by column name; the column() helper pulls one
 * column out as strings.
 */
#include "tests/library/library_test.h"

void LibraryTest::rowValueTypes() {
  bool ok = false;
  // The select mixes integer, real, text, NULL, a value beyond 32 bits, two blobs and a repeated
  // column name.
  const QVariantList rows = db_->exec(
      QStringLiteral("SELECT 1 AS a, 2.5 AS b, 'x' AS c, NULL AS d, 1700000000000 AS e, x'61620063' AS f, "
                     "x'' AS g, 7 AS a2, 8 AS a2"),
      &ok);
  QVERIFY(ok);
  QCOMPARE(rows.size(), 1);
  const QVariantMap row = rows[0].toMap();
  // These checks pin the types the worker returns: the integer 1 as a Double, and 2.5 as an Int
  // that reads 2.
  QCOMPARE(row.value("a").type(), QVariant::Double);
  QCOMPARE(row.value("a").toDouble(), 1.0);
  QCOMPARE(row.value("b").type(), QVariant::Int);
  QCOMPARE(row.value("b").toInt(), 2);
  QCOMPARE(row.value("c"), QVariant(QStringLiteral("x")));
  // A NULL column is still present in the map, but its value is an invalid QVariant.
  QVERIFY(row.contains("d"));
  QVERIFY(!row.value("d").isValid());
  // 1700000000000 does not fit in 32 bits, yet it comes back exact.
  QCOMPARE(row.value("e").toDouble(), 1700000000000.0);
  QCOMPARE(row.value("f").toString(), QStringLiteral("ab"));
  // The empty blob becomes a null QString.
  QVERIFY(row.value("g").toString().isNull());
  // With two columns named a2, the map keeps the later value, 8.
  QCOMPARE(row.value("a2").toDouble(), 8.0);
}

void LibraryTest::execStatements_data() {
  QTest::addColumn<bool>("asList");
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<int>("rowsInTable");

  QTest::newRow("insert then select") << false
                                      << "INSERT INTO t VALUES ('one'); SELECT v FROM t;" << true
                                      << QStringList{"one"} << 1;
  QTest::newRow("empty text") << false << "" << true << QStringList{} << 0;
  QTest::newRow("only blanks and separators") << false << " ; ;  " << true << QStringList{} << 0;
  QTest::newRow("literal split at its ';'") << false << "SELECT 'a;b' AS v" << false << QStringList{} << 0;
  // As a list element, text holding two statements runs only the first, so the table ends with one
  // row.
  QTest::newRow("list element runs its first statement") << true
                                                       << "INSERT INTO t VALUES ('one'); INSERT INTO t VALUES ('two')"
                                                       << true << QStringList{} << 1;
  // The first insert stays and is counted; the statement after the syntax error never runs.
  QTest::newRow("syntax error stops the rest") << false
                                               << "INSERT INTO t VALUES ('one'); SELEC 1; INSERT INTO t VALUES ('two')"
                                               << false << QStringList{} << 1;
  // A BEGIN without a COMMIT still ends committed, as the second connection's count shows.
  QTest::newRow("open transaction committed at the end") << false
                                                         << "BEGIN; INSERT INTO t VALUES ('one')" << true
                                                         << QStringList{} << 1;
}

void LibraryTest::execStatements() {
  QFETCH(bool, asList);
  QFETCH(QString, sql);
  QFETCH(bool, ok);
  QFETCH(QStringList, values);
  QFETCH(int, rowsInTable);

  bool created = false;
  // Creating the table must succeed in every row, so each row starts without table t.
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE)"), &created);
  QVERIFY(created);
  // Starts opposite to the expected result, so the compare proves that exec wrote the flag.
  bool result = !ok;
  const QVariantList rows = asList ? db_->exec(QStringList{sql}, &result) : db_->exec(sql, &result);
  QCOMPARE(result, ok);
  QCOMPARE(column(rows, "v"), values);

  // What landed is visible to a second connection: nothing is left uncommitted.
  QObject other_owner;
  // A second worker on the same file sees only committed rows.
  service::DatabaseWorker other(&other_owner);
  QVERIFY(other.open(dbPath()));
  bool counted = false;
  const QVariantList count = other.exec(QStringLiteral("SELECT count(*) AS n FROM t"), &counted);
  QVERIFY(counted);
  QCOMPARE(count[0].toMap().value("n").toInt(), rowsInTable);
}

void LibraryTest::failedStatementRollsBack() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE); INSERT INTO t VALUES ('a')"), &ok);
  QVERIFY(ok);

  // A constraint violation is a failure, and the transaction it was part of goes.
  const QVariantList rows = db_->exec(
      QStringList{"BEGIN", "INSERT INTO t VALUES ('b')", "INSERT INTO t VALUES ('a')", "INSERT INTO t VALUES ('c')"}, &ok);
  QVERIFY(!ok);
  QVERIFY(rows.isEmpty());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), QStringList{"a"});
  QVERIFY(ok);
  // sqlite3_get_autocommit is nonzero only when no transaction is open on the connection.
  QVERIFY(sqlite3_get_autocommit(db_->handle()));

  // The next transaction is not blocked by a leftover one.
  db_->exec(QStringList{"BEGIN", "INSERT INTO t VALUES ('d')"}, &ok);
  QVERIFY(ok);
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), (QStringList{"a", "d"}));
}

void LibraryTest::execTransaction_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("values");

  QTest::newRow("one insert") << "INSERT INTO t VALUES ('x');" << true << QStringList{"a", "x"};
  QTest::newRow("two inserts") << "INSERT INTO t VALUES ('x');INSERT INTO t VALUES ('y');" << true
                               << QStringList{"a", "x", "y"};
  // The second insert repeats 'a' and breaks the UNIQUE constraint, so 'x' from the first insert
  // is undone as well.
  QTest::newRow("failing statement rolls back") << "INSERT INTO t VALUES ('x');INSERT INTO t VALUES ('a');" << false
                                                << QStringList{"a"};
  QTest::newRow("syntax error rolls back") << "INSERT INTO t VALUES ('x');INSRT;" << false << QStringList{"a"};
}

void LibraryTest::execTransaction() {
  QFETCH(QString, sql);
  QFETCH(bool, ok);
  QFETCH(QStringList, values);

  bool done = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE); INSERT INTO t VALUES ('a')"), &done);
  QVERIFY(done);
  // Starts opposite to the expected result so the compare proves the flag was written.
  bool result = !ok;
  db_->execTransaction(sql, &result);
  QCOMPARE(result, ok);
  // Whether the transaction succeeded or failed, the connection must end outside it.
  QVERIFY(sqlite3_get_autocommit(db_->handle()));
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &done), "v"), values);
  // A later transaction begins normally.
  db_->execTransaction(QStringLiteral("INSERT INTO t VALUES ('z');"), &result);
  QVERIFY(result);
}

void LibraryTest::boundValuesStayValues() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT, n INTEGER)"), &ok);
  QVERIFY(ok);
  const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
  // The quoted text and SQL tail are bound as a parameter, so they are stored as literal text and
  // table t survives.
  db_->execBound(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {hostile, 42}, &ok);
  QVERIFY(ok);
  const QVariantList rows = db_->execBound(QStringLiteral("SELECT v, n FROM t WHERE v = ?"), {hostile}, &ok);
  QVERIFY(ok);
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0].toMap().value("v").toString(), hostile);
  // The integer comes back as a Double, as in rowValueTypes.
  QCOMPARE(rows[0].toMap().value("n").toDouble(), 42.0);
}

void LibraryTest::preparedStatementRunsAgain() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE, n INTEGER)"), &ok);
  QVERIFY(ok);
  auto insert = db_->prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)"));
  auto select = db_->prepare(QStringLiteral("SELECT v, n FROM t WHERE n >= ? ORDER BY n"));
  QVERIFY(insert && select);
  // SQL that fails to prepare gives an object that tests false.
  QVERIFY(!db_->prepare(QStringLiteral("SELEC nothing")));

  // The transaction is opened by hand, so the prepared runs below happen inside it.
  db_->execBound(QStringLiteral("BEGIN"), {}, &ok);
  QVERIFY(insert->run({QStringLiteral("a"), 1}));
  QVERIFY(insert->run({QStringLiteral("b"), 2}));
  // A failed run reports itself and leaves the caller's transaction and its rows alone.
  QVERIFY(!insert->run({QStringLiteral("a"), 3}));
  // The duplicate failed, but the transaction is still open and 'a' and 'b' are kept for the
  // commit.
  QVERIFY(!sqlite3_get_autocommit(db_->handle()));
  db_->commit();

  QVariantList rows;
  // Each run appends to rows rather than replacing it: n >= 2 adds b, then n >= 1 adds a and b,
  // giving b, a, b.
  QVERIFY(select->run({2}, &rows));
  QVERIFY(select->run({1}, &rows));
  QCOMPARE(column(rows, "v"), (QStringList{"b", "a", "b"}));
  // The Double values read back as text without a fraction, for example 2.0 becomes "2".
  QCOMPARE(column(rows, "n"), (QStringList{"2", "1", "2"}));
}

void LibraryTest::closedWorker() {
  QObject owner;
  service::DatabaseWorker closed(&owner);
  bool ok = true;
  // Each call on an unopened worker logs its own warning, returns nothing and clears the flag.
  QTest::ignoreMessage(QtWarningMsg, "[DatabaseWorker]::exec() db not open");
  QVERIFY(closed.exec(QStringLiteral("SELECT 1"), &ok).isEmpty());
  QVERIFY(!ok);
  ok = true;
  QTest::ignoreMessage(QtWarningMsg, "[DatabaseWorker]::execTransaction() db not open");
  closed.execTransaction(QStringLiteral("SELECT 1;"), &ok);
  QVERIFY(!ok);
  // commit is only called; it must return on a worker that has no database.
  closed.commit();
  // A folder cannot be opened as a database: the failure is reported.
  QVERIFY(!closed.open(tmp_->path()));
}

void LibraryTest::pinyinConversion_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("pinyin");
  QTest::newRow("two characters") << QStringLiteral("中国") << QStringLiteral("zhong1guo2");
  QTest::newRow("mixed") << QStringLiteral("Abc 中") << QStringLiteral("Abc zhong1");
  QTest::newRow("neutral tone") << QStringLiteral("了") << QStringLiteral("le5");
  QTest::newRow("u with diaeresis") << QStringLiteral("女") << QStringLiteral("nv3");
  // Non-Han text passes through unchanged, including a character outside the BMP stored as a
  // surrogate pair; Han characters gain tone digits, with 5 for the neutral tone and v for ü.
  QTest::newRow("outside the BMP") << QStringLiteral("\U00020000x") << QStringLiteral("\U00020000x");
}

void LibraryTest::pinyinConversion() {
  QFETCH(QString, text);
  QFETCH(QString, pinyin);
  QCOMPARE(service::ConvertToPinyin(text), pinyin);
}

void LibraryTest::pinyinOrder() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT)"), &ok);
  for (const QString& v : {QStringLiteral("中国"), QStringLiteral("阿"), QStringLiteral("Zoo"), QStringLiteral("apple"),
                           QStringLiteral("白"), QStringLiteral("先"), QStringLiteral("西安")}) {
    db_->execBound(QStringLiteral("INSERT INTO t VALUES (?)"), {v}, &ok);
    QVERIFY(ok);
  }
  // This order matches comparing the pinyin spellings code unit by code unit: "Zoo" < "a1" <
  // "apple" < "bai2" < "xi1an1" < "xian1" < "zhong1guo2". Upper-case Z sorts before a, and a tone
  // digit sorts before any letter.
  const QStringList ascending{"Zoo", "阿", "apple", "白", "西安", "先", "中国"};
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v COLLATE pinyin_asc"), &ok), "v"), ascending);
  QStringList descending = ascending;
  std::reverse(descending.begin(), descending.end());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v COLLATE pinyin_desc"), &ok), "v"), descending);
  // Same reading, same place: two characters read "xi1" compare equal.
  const QVariantList eq = db_->exec(QStringLiteral("SELECT '西' = '希' COLLATE pinyin_asc AS same"), &ok);
  // The equality comes back as 1, read as a Double.
  QCOMPARE(eq[0].toMap().value("same").toDouble(), 1.0);
}

void LibraryTest::pinyinTableLoadsOnceAcrossThreads() {
  // Several threads convert at once before anything has loaded the table; every one
  // sees the whole table.
  QVector<QFuture<QString>> runs;
  for (int i = 0; i < 8; ++i) {
    // Eight conversions start together on the global thread pool.
    runs << QtConcurrent::run([]() { return service::ConvertToPinyin(QStringLiteral("西安中国")); });
  }
  for (auto& run : runs) {
    // result() blocks until each run is done; each must produce the whole conversion.
    QCOMPARE(run.result(), QStringLiteral("xi1an1zhong1guo2"));
  }
}

void LibraryTest::busyConnectionWaits() {
  bool ok = false;
  db_->exec(QStringLiteral("CREATE TABLE t (v TEXT)"), &ok);
  QVERIFY(ok);
  // This connection holds the write lock in an open transaction.
  QCOMPARE(sqlite3_exec(db_->handle(), "BEGIN IMMEDIATE; INSERT INTO t VALUES ('scan')", nullptr, nullptr, nullptr),
           SQLITE_OK);

  std::atomic<bool> started{false};
  const QString path = dbPath();
  // The other thread opens its own worker on the same file and tries to insert while the lock may
  // still be held.
  QFuture<bool> other = QtConcurrent::run([&started, path]() {
    QObject owner;
    service::DatabaseWorker page(&owner);
    page.open(path);
    // Set before the insert, so the main thread commits only once the other worker is open and
    // about to write.
    started = true;
    bool page_ok = false;
    page.exec(QStringLiteral("INSERT INTO t VALUES ('page')"), &page_ok);
    return page_ok;
  });
  QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
  // Ends the transaction begun by the raw sqlite3_exec call and releases the lock.
  db_->commit();
  // The other insert must succeed, so the second connection waited for the lock instead of failing
  // on it.
  QVERIFY(other.result());
  QCOMPARE(column(db_->exec(QStringLiteral("SELECT v FROM t ORDER BY v"), &ok), "v"), (QStringList{"page", "scan"}));
}
