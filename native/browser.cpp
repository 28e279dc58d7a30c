#include "native/browser.h"

namespace native {

Browser::Browser(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("browser"));
}

}  // namespace native
