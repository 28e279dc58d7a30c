#pragma once

#include <QObject>
#include <QString>

#include "channel/process_message.h"

namespace qtcef {

// The one object the page's window functions reach through the web channel, both ways.
// The page posts its calls here; answers and events go back as this object's signals,
// which the page's bridge script listens to and turns into onCallReturn() and
// onSignalEmit(). Whether a message is taken or sent is decided by its owner, which
// knows the page.
class BridgeEndpoint : public QObject {
  Q_OBJECT

 public:
  explicit BridgeEndpoint(QObject* parent = nullptr);

  Q_INVOKABLE void postMessage(const QString& name, const QString& method, const QString& json, int call_id);
  // The page's listeners are connected: from now on it hears this object's signals.
  Q_INVOKABLE void listen();

  // Hands an answer ("CallReturn") or event ("SignalEmit") to the page as the value its
  // payload literal stands for; false (and nothing sent) for any other message or a
  // payload that is no literal.
  bool deliver(const channel::ProcessMessage& message);

 signals:
  void messagePosted(const channel::ProcessMessage& message);
  void listening();

  // The page runs onCallReturn(call_id, payload) and onSignalEmit(event, payload).
  void callReturned(int call_id, const QString& payload);
  void eventEmitted(const QString& event, const QString& payload);
};

}  // namespace qtcef
