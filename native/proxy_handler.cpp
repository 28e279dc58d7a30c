/*
 * Constructs the proxy handler and names it "proxyhandler"; nothing else is set up.
 */
#include "native/proxy_handler.h"

namespace native {

ProxyHandler::ProxyHandler(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("proxyhandler"));
}

}  // namespace native
