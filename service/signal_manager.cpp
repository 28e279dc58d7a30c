/*
 * Only names the object; the class adds nothing but its signals.
 */
#include "service/signal_manager.h"

namespace service {

SignalManager::SignalManager() {
  setObjectName(QStringLiteral("signal_manager"));
}

}  // namespace service
