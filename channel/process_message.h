#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace channel {

// A message between the page's side of the bridge and the native side: a name and a
// list of values, each a text or an integer ("MethodCall": method name, JSON text of
// the arguments, call id; "CallReturn": call id, payload; "SignalEmit": event name,
// payload). Plain data, so the dispatcher can be driven and tested without a browser;
// how it travels between page and program is the web host's business.
struct ProcessMessage {
  QString name;
  QVariantList arguments;

  QString stringArgument(int index) const { return arguments.value(index).toString(); }
  int intArgument(int index) const { return arguments.value(index).toInt(); }
};

}  // namespace channel

Q_DECLARE_METATYPE(channel::ProcessMessage)
