/*
 * Builds the dispatcher's method chain from the method table file. Each listed method becomes an
 * entry holding its names, its parameter and result type texts, and an `invoke` function. That
 * function converts the JSON arguments into a tuple of native values, calls the method on this
 * channel's object and packs the result. The chain and the list of page names are both built once,
 * on first use. Pending methods appear only in the name list.
 */
#include "channel/method_table.h"

#include <tuple>
#include <type_traits>
#include <utility>

#include "channel/argument_conversion.h"
#include "channel/channel.h"

namespace channel {

namespace {

// When a conversion fails, the comma expression stores its index in `*failed` and yields false.
// For parameters (QString, int) and arguments ["a", {}], conversion stops with `*failed` set to 1.
template <typename... Args, std::size_t... I>
bool convertAll(const QJsonArray& arguments, std::tuple<Args...>* values, int* failed,
                std::index_sequence<I...>) {
  Q_UNUSED(values);  // a method without parameters converts nothing
  Q_UNUSED(failed);
  bool ok = true;
  // Left to right, stopping at the first refusal: later arguments are not looked at.
  ((ok = ok && (ArgumentRule<Args>::convert(arguments.at(int(I)), &std::get<I>(*values)) ||
                (*failed = int(I), false))),
   ...);
  // With no parameters the fold is empty and `ok` stays true.
  return ok;
}

template <typename Obj, typename Result, typename... Args, typename Call>
MethodEntry makeEntry(const char* prefix, const char* class_name, const char* method,
                      Obj* Channel::*field, Call call) {
  MethodEntry entry;
  // The page name "prefix.method" is what the page sends, for example "winhelper.setWindowTitle".
  entry.page_name = QByteArray(prefix) + '.' + method;
  entry.class_name = class_name;
  entry.method_name = method;
  entry.parameter_types = {QByteArray(ArgumentRule<Args>::kTypeName)...};
  // For QVariant the cast word is a null pointer, which gives an empty byte array.
  entry.cast_words = {QByteArray(ArgumentRule<Args>::kCastWord)...};
  entry.result_type = ResultRule<Result>::kTypeName;
  entry.invoke = [field, call](Channel& channel, const QJsonArray& arguments, QJsonArray* result,
                                int* refused_argument) {
    // Each value starts default-constructed and is filled by its rule.
    std::tuple<std::decay_t<Args>...> values;
    if (!convertAll(arguments, &values, refused_argument, std::index_sequence_for<Args...>{})) {
      return false;
    }
    // The object is read from the channel passed in at call time, so every channel's entry call
    // reaches that channel's own object.
    Obj* object = channel.*field;
    if constexpr (std::is_void_v<Result>) {
      // A method without a result answers with an empty array.
      std::apply([&](auto&... value) { call(object, value...); }, values);
      *result = QJsonArray();
    } else {
      const Result value =
          std::apply([&](auto&... value) -> Result { return call(object, value...); }, values);
      *result = ResultRule<Result>::pack(value);
    }
    return true;
  };
  return entry;
}

std::vector<MethodEntry> buildEntries() {
  std::vector<MethodEntry> entries;
// The prefix names both the page prefix and the Channel field holding the object. The remaining
// macro arguments give the result type and the parameter types in order.
#define TG_BRIDGE_METHOD(prefix, Class, method, Result, ...)                                   \
  entries.push_back(makeEntry<native::Class, Result, ##__VA_ARGS__>(                           \
      #prefix, #Class, #method, &Channel::prefix,                                              \
      [](native::Class* object, auto&... value) { return object->method(value...); }));
// A pending method gets no entry, so calling it only logs the not-implemented line.
#define TG_BRIDGE_PENDING(prefix, method)
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return entries;
}

QStringList buildNames() {
  QStringList names;
  auto add = [&names](const char* name) {
    const QString text = QString::fromLatin1(name);
    // Overloads share a page name, so each name is kept once, at its first position.
    if (!names.contains(text)) {
      names.append(text);
    }
  };
#define TG_BRIDGE_METHOD(prefix, Class, method, ...) add(#prefix "." #method);
#define TG_BRIDGE_PENDING(prefix, method) add(#prefix "." #method);
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return names;
}

}  // namespace

// For example: "Arguments count mismatch(native::WinHelper::setWindowTitle), expecting 1."
QString MethodEntry::countText() const {
  return QStringLiteral("Arguments count mismatch(native::%1::%2), expecting %3.")
      .arg(QString::fromLatin1(class_name), QString::fromLatin1(method_name))
      .arg(parameter_types.size());
}

// For example: "Cannot cast arg1 to number for native::WinHelper::x." An index without a cast word
// gives empty text.
QString MethodEntry::castText(int index) const {
  return QStringLiteral("Cannot cast arg%1 to %2 for native::%3::%4.")
      .arg(index)
      .arg(QString::fromLatin1(cast_words.value(index)), QString::fromLatin1(class_name),
           QString::fromLatin1(method_name));
}

const std::vector<MethodEntry>& MethodTable::entries() {
  // Built on first use and shared by every later dispatch.
  static const std::vector<MethodEntry> table = buildEntries();
  return table;
}

const QStringList& MethodTable::pageFunctionNames() {
  static const QStringList names = buildNames();
  return names;
}

}  // namespace channel
