/*
 * Checks channel::ArgumentRule<T>::convert row by row. Each row names a target type, a single JSON
 * argument, whether the conversion is accepted and what value it should give. The test parses the
 * argument, converts it with the rule for that type, then compares the acceptance flag. It
 * compares the value only for accepted rows.
 */
#include "tests/bridge/bridge_test.h"

void BridgeTest::conversion_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("json");  // the argument, as JSON text inside an array
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QVariant>("value");

  // Rows that expect refusal carry this null value, which is never compared.
  const QVariant none;
  auto row = [](const char* name, const char* type, const char* json, bool accepted, const QVariant& value) {
    QTest::newRow(name) << QString::fromLatin1(type) << QString::fromUtf8(json) << accepted << value;
  };
  row("QString string", "QString", "\"abc\"", true, QStringLiteral("abc"));
  // QString takes JSON booleans as their text but refuses numbers, null, arrays and objects.
  row("QString true", "QString", "true", true, QStringLiteral("true"));
  row("QString false", "QString", "false", true, QStringLiteral("false"));
  row("QString number", "QString", "1", false, none);
  row("QString null", "QString", "null", false, none);
  row("QString array", "QString", "[]", false, none);
  row("QString object", "QString", "{}", false, none);
  row("bool true", "bool", "true", true, true);
  row("bool number", "bool", "1", false, none);
  row("bool string", "bool", "\"true\"", false, none);
  row("bool null", "bool", "null", false, none);
  row("int whole", "int", "42", true, 42);
  // Fractions and values outside the int range are accepted but give 0. Strings are read as whole
  // numbers, so "17abc" gives 0.
  row("int fraction", "int", "2.5", true, 0);
  row("int too big", "int", "3000000000", true, 0);
  row("int string", "int", "\"17\"", true, 17);
  row("int string letters", "int", "\"17abc\"", true, 0);
  row("int bool", "int", "true", false, none);
  row("int null", "int", "null", false, none);
  row("int array", "int", "[1]", false, none);
  row("int object", "int", "{}", false, none);
  // -1 wraps to 2^32 − 1 = 4294967295.
  row("uint minus one", "uint", "-1", true, 4294967295u);
  row("uint string", "uint", "\"7\"", true, 7u);
  row("uint bool", "uint", "false", false, none);
  // The JSON number 3000000000 gives 0 for qlonglong, while the same digits as a string give the
  // full value.
  row("qlonglong big number", "qlonglong", "3000000000", true, 0LL);
  row("qlonglong big string", "qlonglong", "\"3000000000\"", true, 3000000000LL);
  row("qlonglong null", "qlonglong", "null", false, none);
  row("double number", "double", "12.5", true, 12.5);
  row("double string", "double", "\"12.5\"", true, 12.5);
  row("double letters", "double", "\"abc\"", true, 0.0);
  row("double bool", "double", "true", false, none);
  row("double object", "double", "{}", false, none);
  row("map object", "QVariantMap", "{\"a\":1}", true, QVariantMap{{"a", 1}});
  // A null map is accepted as an empty map, but a null list is refused.
  row("map null", "QVariantMap", "null", true, QVariantMap());
  row("map array", "QVariantMap", "[]", false, none);
  row("map string", "QVariantMap", "\"{}\"", false, none);
  row("map bool", "QVariantMap", "true", false, none);
  row("map number", "QVariantMap", "3", false, none);
  row("list array", "QVariantList", "[1,\"a\"]", true, QVariantList{1, "a"});
  // A string holding a JSON array is parsed as the list; a string holding an object or plain text
  // is refused.
  row("list array text", "QVariantList", "\"[1,2]\"", true, QVariantList{1, 2});
  row("list object text", "QVariantList", "\"{\\\"a\\\":1}\"", false, none);
  row("list plain text", "QVariantList", "\"abc\"", false, none);
  row("list object", "QVariantList", "{}", false, none);
  row("list null", "QVariantList", "null", false, none);
  row("list number", "QVariantList", "5", false, none);
  row("list bool", "QVariantList", "true", false, none);
  // Numbers and booleans inside the array become their text; null, nested arrays and object
  // elements are refused.
  row("strings mixed", "QStringList", "[\"a\",1,true]", true, QStringList{"a", "1", "true"});
  row("strings text", "QStringList", "\"[\\\"x\\\"]\"", true, QStringList{"x"});
  row("strings with null", "QStringList", "[\"a\",null]", false, none);
  row("strings nested", "QStringList", "[[1]]", false, none);
  row("strings object element", "QStringList", "[{}]", false, none);
  row("strings object", "QStringList", "{}", false, none);
  // QVariant takes any JSON: null becomes a nullptr-valued variant, and objects become nested maps
  // and lists.
  row("variant null", "QVariant", "null", true, QVariant::fromValue(nullptr));
  row("variant object", "QVariant", "{\"a\":[1]}", true, QVariantMap{{"a", QVariantList{1}}});
  row("variant string", "QVariant", "\"s\"", true, QStringLiteral("s"));
}

void BridgeTest::conversion() {
  QFETCH(QString, type);
  QFETCH(QString, json);
  QFETCH(bool, accepted);
  QFETCH(QVariant, value);
  // The brackets let bare scalars such as 42 or "abc" parse as a JSON document. A malformed row
  // gives an empty array and fails the next check.
  const QJsonArray array = QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array();
  QCOMPARE(array.size(), 1);
  const QJsonValue argument = array.at(0);
  QVariant converted;
  bool ok = false;
  // The tag's type picks T. out is value-initialised, so a rule that never writes out still leaves
  // a defined value.
  auto run = [&](auto tag) {
    using T = decltype(tag);
    T out{};
    ok = channel::ArgumentRule<T>::convert(argument, &out);
    // For T = QVariant this wraps the result in another variant, which is why it is unwrapped
    // below.
    converted = QVariant::fromValue(out);
  };
  if (type == "QString") run(QString());
  else if (type == "bool") run(bool());
  else if (type == "int") run(int());
  else if (type == "uint") run(uint());
  else if (type == "qlonglong") run(qlonglong());
  else if (type == "double") run(double());
  else if (type == "QVariantMap") run(QVariantMap());
  else if (type == "QVariantList") run(QVariantList());
  else if (type == "QStringList") run(QStringList());
  else if (type == "QVariant") run(QVariant());
  else QFAIL("unknown type");
  QCOMPARE(ok, accepted);
  if (accepted) {
    if (type == "QVariant") converted = converted.value<QVariant>();
    QCOMPARE(converted, value);
  }
}
