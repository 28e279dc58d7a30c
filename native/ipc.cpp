/*
 * Constructs the IPC object and names it "ipc"; nothing else is set up.
 */
#include "native/ipc.h"

namespace native {

IPC::IPC(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("ipc"));
}

}  // namespace native
