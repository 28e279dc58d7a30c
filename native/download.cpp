#include "native/download.h"

namespace native {

Download::Download(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("download"));
}

}  // namespace native
