#include "qtcef/browser/bridge_endpoint.h"

namespace qtcef {

BridgeEndpoint::BridgeEndpoint(QObject* parent) : QObject(parent) {}

void BridgeEndpoint::postMessage(const QString& name, const QString& method, const QString& json, int call_id) {
  emit messagePosted(ProcessMessage{name, {method, json, call_id}});
}

}  // namespace qtcef
