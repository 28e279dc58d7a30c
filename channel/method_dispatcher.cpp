/*
 * Turns a "MethodCall" message into a "CallReturn" message. It reads the method name, the JSON
 * argument text and the call id, then tries every table entry with that name in table order. An
 * entry with the wrong argument count or a refused argument adds a refusal text, and the search
 * moves on. The first entry that accepts answers the call. If none does, the refusals are logged
 * and nothing is returned.
 */
#include "channel/method_dispatcher.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "channel/method_table.h"
#include "channel/quoted_json.h"

namespace channel {

std::optional<ProcessMessage> MethodDispatcher::dispatch(const ProcessMessage& message, Channel& channel,
                                                       QStringList* errors) {
  // Any other message name yields nothing and logs nothing.
  if (message.name != QLatin1String("MethodCall")) {
    return std::nullopt;
  }
  const QByteArray method = message.stringArgument(0).toUtf8();
  const QByteArray json = message.stringArgument(1).toUtf8();
  // A missing argument reads as empty text or as 0.
  const int call_id = message.intArgument(2);

  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
  // Malformed JSON is logged and dropped, and `errors` is left untouched.
  if (parse_error.error != QJsonParseError::NoError) {
    qWarning() << "JSON Error:" << parse_error.errorString();
    return std::nullopt;
  }
  // An object at the top level gives no arguments.
  const QJsonArray arguments = document.array();

  QStringList refusals;
  for (const MethodEntry& entry : MethodTable::entries()) {
    // Entries that share a name are overloads.
    if (entry.page_name != method) {
      continue;
    }
    if (arguments.size() != entry.parameter_types.size()) {
      refusals.append(entry.countText());
      continue;
    }
    QJsonArray result;
    int refused_argument = -1;
    if (!entry.invoke(channel, arguments, &result, &refused_argument)) {
      refusals.append(entry.castText(refused_argument));
      continue;
    }
    // Later overloads are not tried once one accepts.
    return ProcessMessage{QStringLiteral("CallReturn"), {call_id, toQuotedJson(result)}};
  }

  const QString name = QString::fromUtf8(method);
  // An empty list means no entry carries this name, so only the not-implemented line is logged.
  if (!refusals.isEmpty()) {
    QString joined;
    for (const QString& text : refusals) {
      joined += text + QLatin1Char('\n');
    }
    qWarning().noquote() << QStringLiteral("RUNTIME ERROR:") + name + joined;
  }
  qWarning().noquote() << QStringLiteral("TODO: Implement this slot:") + name;
  // This is also set when nothing was refused, which then clears the caller's list.
  if (errors) {
    *errors = refusals;
  }
  return std::nullopt;
}

}  // namespace channel
