/*
 * Constructs the error handler and names it "errorhandler"; nothing else is set up.
 */
#include "native/error_handler.h"

namespace native {

ErrorHandler::ErrorHandler(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("errorhandler"));
}

}  // namespace native
