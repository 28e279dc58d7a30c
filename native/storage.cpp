#include "native/storage.h"

namespace native {

Storage::Storage(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("storage"));
}

}  // namespace native
