#pragma once

#include <QStringList>
#include <optional>

#include "channel/process_message.h"

namespace channel {

class Channel;

// Answers the page's method calls: takes a "MethodCall" (method name, JSON text of the
// argument array, call id), runs it down the method table and calls the first entry
// whose name, argument count and argument types fit, on the channel's object. Yields
// the "CallReturn" (call id, payload) of an accepted call and nothing otherwise: a
// refused call is logged and never answered, so the page's callback does not run.
class MethodDispatcher {
 public:
  // errors, when given, receives the refusal texts collected for a call that no entry
  // accepted (the same texts that are logged).
  static std::optional<ProcessMessage> dispatch(const ProcessMessage& message, Channel& channel,
                                                QStringList* errors = nullptr);
};

}  // namespace channel
