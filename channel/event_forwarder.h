#pragma once

#include <QJsonArray>
#include <QStringList>
#include <functional>

#include "channel/process_message.h"

namespace channel {

class Channel;

// Sends every event of a channel's objects to the page: each signal listed in
// channel/bridge_events.def gets a forwarder that packs the signal's arguments, in
// order, into a JSON array and hands a "SignalEmit" (event name, payload) to the sender.
class EventForwarder {
 public:
  using Sender = std::function<void(const ProcessMessage&)>;

  // Connects one forwarder per event, in the table's order. Each connection is direct
  // and ends with its object, so nothing is forwarded once the channel is gone.
  static void connectAll(Channel* channel, const Sender& send);

  // The "SignalEmit" message for one event and its arguments.
  static ProcessMessage signalEmit(const QString& event, const QJsonArray& arguments);

  // Every event name, in the table's order.
  static const QStringList& eventNames();
};

}  // namespace channel
