/*
 * Checks the table that maps web key codes to Qt keys, then the conversion of a list of codes into
 * one key combination, using data rows. Each row gives the codes, whether conversion should
 * succeed, and the combination expected.
 */
#include <QKeySequence>
#include <QSet>
#include <QTest>

#include "service/web_key_codes.h"
#include "tests/desktop_input/desktop_input_test.h"

void DesktopInputTest::keyCodeTable() {
  const auto& table = service::WebKeyCodes::table();
  QCOMPARE(table.size(), 107);
  QSet<int> codes;
  for (const auto& pair : table) codes.insert(pair.first);
  // The set is as large as the table, so no code appears twice.
  QCOMPARE(codes.size(), 107);
  QCOMPARE(service::WebKeyCodes::qtKey(65), int(Qt::Key_A));
  QCOMPARE(service::WebKeyCodes::qtKey(57), int(Qt::Key_9));
  QCOMPARE(service::WebKeyCodes::qtKey(135), int(Qt::Key_F24));
  QCOMPARE(service::WebKeyCodes::qtKey(106), int(Qt::Key_multiply));
  QCOMPARE(service::WebKeyCodes::qtKey(224), int(Qt::Key_Meta));
  // Codes missing from the table map to 0.
  for (int unknown : {0, 96, 186, 187, 189, 111, 225}) {
    QCOMPARE(service::WebKeyCodes::qtKey(unknown), 0);
  }
}

void DesktopInputTest::keysToKeySequence_data() {
  QTest::addColumn<QVariantList>("keys");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("combination");  // 0: the empty sequence
  QTest::newRow("ctrl alt p") << QVariantList{17, 18, 80} << true << 0x0C000050;
  QTest::newRow("order does not matter") << QVariantList{80, 17} << true << int(Qt::CTRL + Qt::Key_P);
  // Codes are added as plain integers. Qt::CTRL is 0x04000000, so two of them give 0x08000000,
  // which is Qt::ALT. The expected result is therefore ALT+P, and CTRL+ALT+P above is 0x0C000050.
  QTest::newRow("control twice carries into alt") << QVariantList{17, 17, 80} << true << int(Qt::ALT + Qt::Key_P);
  // Key_A (0x41) plus Key_B (0x42) gives 0x83, a single key value.
  QTest::newRow("two letters summed") << QVariantList{65, 66} << true << 0x83;
  QTest::newRow("multiply sign") << QVariantList{106} << true << int(Qt::Key_multiply);
  QTest::newRow("shift meta f5") << QVariantList{16, 224, 116} << true << int(Qt::SHIFT + Qt::META + Qt::Key_F5);
  // One unknown code, whether first or last, fails the whole list and yields the empty sequence.
  QTest::newRow("numpad 0 first") << QVariantList{96, 17} << false << 0;
  QTest::newRow("numpad 0 last") << QVariantList{17, 80, 96} << false << 0;
  QTest::newRow("text") << QVariantList{"P"} << false << 0;
  // An empty list succeeds and gives the empty sequence.
  QTest::newRow("empty list") << QVariantList{} << true << 0;
}

void DesktopInputTest::keysToKeySequence() {
  QFETCH(QVariantList, keys);
  QFETCH(bool, ok);
  QFETCH(int, combination);
  // converted starts as true, so the rows that expect true need the function to leave or set it
  // true.
  bool converted = true;
  const QKeySequence sequence = service::WebKeyCodes::keysToKeySequence(keys, &converted);
  QCOMPARE(converted, ok);
  QCOMPARE(sequence, combination ? QKeySequence(combination) : QKeySequence());
}
