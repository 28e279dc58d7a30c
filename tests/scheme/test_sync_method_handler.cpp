/*
 * Checks the native helpers that pages call synchronously by name with a JSON array of arguments.
 * Each helper gives back either a value string or an error string. synchronousHelpers sends its
 * table through callNative and compares the ok flag and, depending on it, either the value or the
 * error text. idTokenStopsAtZeroByte calls SyncMethodHandler::execute directly, to compare results
 * for strings with an embedded zero character and to check that a name that is not known is
 * rejected.
 */
#include "tests/scheme/scheme_test.h"

// Rows with ok true compare the value, and rows with ok false compare the error text.
void SchemeTest::synchronousHelpers_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QJsonArray>("args");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("text");
  // Expected values from the openssl command line with the default secrets.
  QTest::newRow("serialData") << "serialData" << QJsonArray{"hello"} << true
                              << "5585E6DA229DD88D7EE433C620E240A3";
  QTest::newRow("serialData2, whole block")
      << "serialData2" << QJsonArray{"0123456789abcdef"} << true
      << "6B7EA2DFBECF825C49CF54434367A9803C80BB042A2EE7C8246B8DC0451DE2CE";
  QTest::newRow("serialData, UTF-8") << "serialData" << QJsonArray{QString::fromUtf8("Grüße")} << true
                                     << "A49DB1271D720A476A9020CF41DBF3DC";
  QTest::newRow("encryptId") << "encryptId" << QJsonArray{"12345"} << true << "yDHNb5OHObsKjB1OV8-GDg==";
  QTest::newRow("encodeAnonymousId") << "encodeAnonymousId" << QJsonArray{"device-1"} << true
                                     << "ZGV2aWNlLTEgazhaSXhMcEFKeXhtMUNNc1ZNMkUtdz09";
  // encodeAnonymousId2 is expected to give the same text as encodeAnonymousId for the same input.
  QTest::newRow("encodeAnonymousId2") << "encodeAnonymousId2" << QJsonArray{"device-1"} << true
                                      << "ZGV2aWNlLTEgazhaSXhMcEFKeXhtMUNNc1ZNMkUtdz09";
  // Argument types are checked: a JSON number where a string is required is refused, and the
  // argument index appears in the message.
  QTest::newRow("number") << "encryptId" << QJsonArray{12345} << false << "Argument 0 should be a string";
  QTest::newRow("no argument") << "serialData" << QJsonArray{} << false << "Argument count mismatch, expecting 1";
  QTest::newRow("two arguments") << "serialData" << QJsonArray{"a", "b"} << false
                                 << "Argument count mismatch, expecting 1";
  // Empty input fails at different steps depending on the helper: step 1 for encryptId, step 2 for
  // the two data and anonymous-id helpers.
  QTest::newRow("empty id") << "encryptId" << QJsonArray{""} << false << "Step 1 failed";
  QTest::newRow("empty data") << "serialData2" << QJsonArray{""} << false << "Step 2 failed";
  QTest::newRow("empty anonymous id") << "encodeAnonymousId" << QJsonArray{""} << false << "Step 2 failed";
}

void SchemeTest::synchronousHelpers() {
  QFETCH(QString, name);
  QFETCH(QJsonArray, args);
  QFETCH(bool, ok);
  QFETCH(QString, text);
  const QJsonObject answer = callNative(name, args);
  QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), ok);
  // On success the answer's value field is compared; on failure its error field is.
  QCOMPARE(answer.value(ok ? QStringLiteral("value") : QStringLiteral("error")).toString(), text);
}

void SchemeTest::idTokenStopsAtZeroByte() {
  qtcef::SyncMethodHandler helpers;
  QString with_zero, plain, exception;
  // encryptId ignores everything from the first zero character on, so "12345", zero, "9" must give
  // the same token as "12345".
  QVERIFY(helpers.execute(QStringLiteral("encryptId"), QJsonArray{QStringLiteral("12345") + QChar(0) + "9"},
                          &with_zero, &exception));
  QVERIFY(helpers.execute(QStringLiteral("encryptId"), QJsonArray{QStringLiteral("12345")}, &plain, &exception));
  QCOMPARE(with_zero, plain);
  QString data_with_zero, data_plain;
  QVERIFY(helpers.execute(QStringLiteral("serialData"), QJsonArray{QStringLiteral("ab") + QChar(0)},
                          &data_with_zero, &exception));
  QVERIFY(helpers.execute(QStringLiteral("serialData"), QJsonArray{QStringLiteral("ab")}, &data_plain, &exception));
  // serialData keeps the zero character, so "ab" plus zero and plain "ab" must give different
  // results.
  QVERIFY(data_with_zero != data_plain);
  // A helper name that is not known makes execute return false.
  QVERIFY(!helpers.execute(QStringLiteral("serialData3"), QJsonArray{"a"}, &plain, &exception));
}
