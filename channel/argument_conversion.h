#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace channel {

// How a page call's JSON arguments become a native method's parameters, and its result
// the JSON array of the answer: one rule per parameter type and one per result type,
// the same for every method. Conversions are lax on purpose (the page sends numbers as
// text and booleans for texts); a refused value makes the method entry refuse the call.
template <typename T>
struct ArgumentRule;

template <>
struct ArgumentRule<QString> {
  static constexpr const char* kTypeName = "QString";
  static constexpr const char* kCastWord = "QString";
  static bool convert(const QJsonValue& value, QString* out);
};

template <>
struct ArgumentRule<bool> {
  static constexpr const char* kTypeName = "bool";
  static constexpr const char* kCastWord = "bool";
  static bool convert(const QJsonValue& value, bool* out);
};

template <>
struct ArgumentRule<int> {
  static constexpr const char* kTypeName = "int";
  static constexpr const char* kCastWord = "number";
  static bool convert(const QJsonValue& value, int* out);
};

template <>
struct ArgumentRule<uint> {
  static constexpr const char* kTypeName = "uint";
  static constexpr const char* kCastWord = "number";
  static bool convert(const QJsonValue& value, uint* out);
};

template <>
struct ArgumentRule<qlonglong> {
  static constexpr const char* kTypeName = "qlonglong";
  static constexpr const char* kCastWord = "number";
  static bool convert(const QJsonValue& value, qlonglong* out);
};

template <>
struct ArgumentRule<double> {
  static constexpr const char* kTypeName = "double";
  static constexpr const char* kCastWord = "number";
  static bool convert(const QJsonValue& value, double* out);
};

template <>
struct ArgumentRule<QVariantMap> {
  static constexpr const char* kTypeName = "QVariantMap";
  static constexpr const char* kCastWord = "QVariantMap";
  static bool convert(const QJsonValue& value, QVariantMap* out);
};

template <>
struct ArgumentRule<QVariantList> {
  static constexpr const char* kTypeName = "QVariantList";
  static constexpr const char* kCastWord = "QVariantList";
  static bool convert(const QJsonValue& value, QVariantList* out);
};

template <>
struct ArgumentRule<QStringList> {
  static constexpr const char* kTypeName = "QStringList";
  static constexpr const char* kCastWord = "QStringList";
  static bool convert(const QJsonValue& value, QStringList* out);
};

// Takes any value, so it has no cast text.
template <>
struct ArgumentRule<QVariant> {
  static constexpr const char* kTypeName = "QVariant";
  static constexpr const char* kCastWord = nullptr;
  static bool convert(const QJsonValue& value, QVariant* out);
};

// The answer's array: empty for a method without result, else the result as its one
// element.
template <typename T>
struct ResultRule {
  static QJsonArray pack(const T& result) {
    static_assert(sizeof(T) == 0, "no packing rule for this result type");
    return {};
  }
};

#define TG_RESULT_RULE(Type)                                              \
  template <>                                                             \
  struct ResultRule<Type> {                                               \
    static constexpr const char* kTypeName = #Type;                       \
    static QJsonArray pack(const Type& result) {                          \
      return QJsonArray{QJsonValue::fromVariant(QVariant(result))};       \
    }                                                                     \
  };

TG_RESULT_RULE(bool)
TG_RESULT_RULE(int)
TG_RESULT_RULE(double)
TG_RESULT_RULE(QString)
TG_RESULT_RULE(QVariantMap)
TG_RESULT_RULE(QVariantList)
#undef TG_RESULT_RULE

template <>
struct ResultRule<QVariant> {
  static constexpr const char* kTypeName = "QVariant";
  static QJsonArray pack(const QVariant& result) { return QJsonArray{QJsonValue::fromVariant(result)}; }
};

template <>
struct ResultRule<void> {
  static constexpr const char* kTypeName = "void";
};

}  // namespace channel
