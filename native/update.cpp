#include "native/update.h"

namespace native {

Update::Update(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("update"));
}

}  // namespace native
