#include "native/os.h"

namespace native {

OS::OS(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("os"));
}

}  // namespace native
