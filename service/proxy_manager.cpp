/*
 * Owns a default-constructed proxy object, freed when the manager is destroyed; nothing else.
 */
#include "service/proxy_manager.h"

#include <QNetworkProxy>

namespace service {

ProxyManager::ProxyManager() : proxy_(new QNetworkProxy()) {
  setObjectName(QStringLiteral("proxy_manager"));
}

ProxyManager::~ProxyManager() {
  delete proxy_;
}

}  // namespace service
