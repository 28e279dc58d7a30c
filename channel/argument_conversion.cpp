/*
 * Converts one JSON argument from the page into one native parameter type. Each `convert` writes
 * `*out` and returns true when it accepts the value, or returns false so that the method entry
 * refuses the call. Numbers sent as text are read in base 10, and text that does not parse gives 0
 * rather than a refusal. A refused value leaves `*out` untouched.
 */
#include "channel/argument_conversion.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace channel {

bool ArgumentRule<QString>::convert(const QJsonValue& value, QString* out) {
  if (value.isString()) {
    *out = value.toString(QString());
    return true;
  }
  // A boolean given for a text parameter becomes the word "true" or "false".
  if (value.isBool()) {
    *out = value.toBool(false) ? QStringLiteral("true") : QStringLiteral("false");
    return true;
  }
  return false;
}

bool ArgumentRule<bool>::convert(const QJsonValue& value, bool* out) {
  if (!value.isBool()) {
    return false;
  }
  *out = value.toBool(false);
  return true;
}

bool ArgumentRule<int>::convert(const QJsonValue& value, int* out) {
  if (value.isDouble()) {
    *out = value.toInt(0);
    return true;
  }
  if (value.isString()) {
    *out = value.toString().toInt(nullptr, 10);
    return true;
  }
  return false;
}

bool ArgumentRule<uint>::convert(const QJsonValue& value, uint* out) {
  if (value.isDouble()) {
    *out = static_cast<uint>(value.toInt(0));
    return true;
  }
  if (value.isString()) {
    *out = value.toString().toUInt(nullptr, 10);
    return true;
  }
  return false;
}

bool ArgumentRule<qlonglong>::convert(const QJsonValue& value, qlonglong* out) {
  if (value.isDouble()) {
    *out = static_cast<qlonglong>(value.toInt(0));
    return true;
  }
  if (value.isString()) {
    *out = value.toString().toLongLong(nullptr, 10);
    return true;
  }
  return false;
}

bool ArgumentRule<double>::convert(const QJsonValue& value, double* out) {
  if (value.isDouble()) {
    *out = value.toDouble(0.0);
    return true;
  }
  if (value.isString()) {
    *out = value.toString().toDouble(nullptr);
    return true;
  }
  return false;
}

bool ArgumentRule<QVariantMap>::convert(const QJsonValue& value, QVariantMap* out) {
  if (value.isObject()) {
    *out = value.toObject().toVariantMap();
    return true;
  }
  // Null and undefined both mean "no map", which is passed as an empty map.
  if (value.isNull() || value.isUndefined()) {
    *out = QVariantMap();
    return true;
  }
  return false;
}

bool ArgumentRule<QVariantList>::convert(const QJsonValue& value, QVariantList* out) {
  if (value.isArray()) {
    *out = value.toArray().toVariantList();
    return true;
  }
  // The page may also send a list as the JSON text of an array.
  const QJsonDocument document = QJsonDocument::fromJson(value.toString(QString()).toUtf8());
  // A value that is not a string yields empty text, which fails to parse, so numbers, objects and
  // null are refused here. The text "[1,2]" becomes the list 1, 2.
  if (document.isArray()) {
    *out = document.array().toVariantList();
    return true;
  }
  return false;
}

bool ArgumentRule<QStringList>::convert(const QJsonValue& value, QStringList* out) {
  QVariantList list;
  // Accepts the same two shapes as a list, a JSON array or its text.
  if (!ArgumentRule<QVariantList>::convert(value, &list)) {
    return false;
  }
  QStringList strings;
  for (const QVariant& element : list) {
    // Null, nested lists and maps have no text (Qt would turn null into an empty one).
    if (element.userType() == QMetaType::Nullptr || !element.canConvert(QMetaType::QString)) {
      return false;
    }
    // Numbers and booleans become their text, so [1, true] gives "1" and "true".
    strings.append(element.toString());
  }
  *out = strings;
  return true;
}

bool ArgumentRule<QVariant>::convert(const QJsonValue& value, QVariant* out) {
  *out = value.toVariant();
  return true;
}

}  // namespace channel
