#include "native/tray_icon.h"

namespace native {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("tray_icon"));
}

}  // namespace native
