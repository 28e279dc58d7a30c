/*
 * Relays messages between the page's bridge script and its owner: postMessage turns a page call
 * into messagePosted, listen reports that the page's listeners are connected, and deliver turns
 * answers and events into the signals the page hears.
 */
#include "qtcef/browser/bridge_endpoint.h"

#include <QDebug>
#include <optional>

#include "channel/quoted_json.h"

namespace qtcef {

BridgeEndpoint::BridgeEndpoint(QObject* parent) : QObject(parent) {}

void BridgeEndpoint::postMessage(const QString& name, const QString& method, const QString& json, int call_id) {
  emit messagePosted(channel::ProcessMessage{name, {method, json, call_id}});
}

void BridgeEndpoint::listen() {
  emit listening();
}

bool BridgeEndpoint::deliver(const channel::ProcessMessage& message) {
  const bool answer = message.name == QLatin1String("CallReturn");
  if (!answer && message.name != QLatin1String("SignalEmit")) {
    return false;
  }
  // Both kinds carry their quoted payload in argument 1; argument 0 holds the call id for an
  // answer or the event name for an event.
  const std::optional<QString> payload = channel::fromQuotedJson(message.stringArgument(1));
  if (!payload) {
    qWarning() << "[BridgeEndpoint]::deliver() dropped a" << message.name << "whose payload is no string literal";
    return false;
  }
  if (answer) {
    emit callReturned(message.intArgument(0), *payload);
  } else {
    emit eventEmitted(message.stringArgument(0), *payload);
  }
  return true;
}

}  // namespace qtcef
