#pragma once

#include <QObject>
#include <QString>

#include "qtcef/common/process_message.h"

namespace qtcef {

// The one object the page's window functions reach through the web channel. It offers
// the page nothing but posting a message; whether the message is taken is decided by
// its owner, which knows the page.
class BridgeEndpoint : public QObject {
  Q_OBJECT

 public:
  explicit BridgeEndpoint(QObject* parent = nullptr);

  Q_INVOKABLE void postMessage(const QString& name, const QString& method, const QString& json, int call_id);

 signals:
  void messagePosted(const qtcef::ProcessMessage& message);
};

}  // namespace qtcef
