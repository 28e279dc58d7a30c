#include "tests/bridge/bridge_test.h"

void BridgeTest::quotedJson_data() {
  QTest::addColumn<QJsonArray>("array");
  QTest::addColumn<QString>("payload");
  QTest::newRow("empty") << QJsonArray() << QStringLiteral("\"[]\" ");
  QTest::newRow("number") << QJsonArray{2} << QStringLiteral("\"[2]\" ");
  QTest::newRow("quote") << QJsonArray{QStringLiteral("a\"b")} << QStringLiteral("\"[\\\"a\\\\\\\"b\\\"]\" ");
  QTest::newRow("chinese") << QJsonArray{QStringLiteral("歌词")} << QStringLiteral("\"[\\\"歌词\\\"]\" ");
  QTest::newRow("emoji") << QJsonArray{QString::fromUcs4(U"\U0001F600")}
                         << QStringLiteral("\"[\\\"") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\\\"]\" ");
  // A character Qt cannot print goes out as its surrogate pair, which JavaScript reads.
  QTest::newRow("unprintable beyond 16 bits") << QJsonArray{QString::fromUcs4(U"x\U000E0001")}
                                              << QStringLiteral("\"[\\\"x\\uDB40\\uDC01\\\"]\" ");
  QTest::newRow("backslash U text") << QJsonArray{QStringLiteral("\\U0001F600")}
                                    << QStringLiteral("\"[\\\"\\\\\\\\U0001F600\\\"]\" ");
  QTest::newRow("nan") << QJsonArray{std::nan("")} << QStringLiteral("\"[null]\" ");
}

void BridgeTest::quotedJson() {
  QFETCH(QJsonArray, array);
  QFETCH(QString, payload);
  const QString quoted = channel::toQuotedJson(array);
  QCOMPARE(quoted, payload);
  // Read back as the page reads it, the array comes out as it went in (NaN as null).
  const bool is_nan = !array.isEmpty() && array.at(0).isDouble() && std::isnan(array.at(0).toDouble());
  QCOMPARE(payloadArray(quoted), is_nan ? QJsonArray{QJsonValue()} : array);
}
