/*
 * Checks the method table against kExpectedMethodRows: row names in order, page function names
 * without duplicates, and dispatcher entries that are exactly the built rows, in order, with their
 * types.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::methodTableMatchesThePage() {
  QStringList expected_names;
  for (const ExpectedMethodRow& row : kExpectedMethodRows) expected_names << QString::fromLatin1(row.name);
  QCOMPARE(methodRowNames(), expected_names);
  const QStringList built = rowStates();
  // A name may fill several rows; removing duplicates keeps each name in its first place.
  expected_names.removeDuplicates();
  QCOMPARE(channel::MethodTable::pageFunctionNames(), expected_names);
  QCOMPARE(channel::methodNameList(), expected_names);

  // The built rows, in order, are the dispatcher's entries, each with its row's types.
  const auto& entries = channel::MethodTable::entries();
  QCOMPARE(int(entries.size()), int(std::count(built.begin(), built.end(), QStringLiteral("built"))));
  size_t next_entry = 0;
  for (int i = 0; i < built.size(); ++i) {
    if (built[i] != QLatin1String("built")) continue;
    const ExpectedMethodRow& row = kExpectedMethodRows[i];
    // The entry index advances only on built rows, pairing each built row with the next entry.
    const channel::MethodEntry& entry = entries.at(next_entry++);
    QCOMPARE(entry.page_name, QByteArray(row.name));
    QCOMPARE(QByteArray(row.name).split('.').last(), entry.method_name);
    QStringList types;
    for (const QByteArray& t : entry.parameter_types) types << QString::fromLatin1(t);
    QCOMPARE(types, splitTypes(row.parameters));
    QCOMPARE(entry.result_type, QByteArray(row.result));
  }
}
