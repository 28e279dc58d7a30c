/*
 * Gives the subprocess bridge its object name; it has no other behaviour.
 */
#include "native/subprocess.h"

namespace native {

Subprocess::Subprocess(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("subprocess"));
}

}  // namespace native
