/*
 * Connects every signal named in the event table to a forwarder. The forwarder packs the signal's
 * arguments into a JSON array and passes a "SignalEmit" message to the sender. The same table,
 * expanded with different macros, also yields the list of event names. The two expansions
 * therefore stay in the same order.
 */
#include "channel/event_forwarder.h"

#include <QJsonObject>
#include <QJsonValue>

#include "channel/channel.h"
#include "channel/quoted_json.h"

namespace channel {

namespace {

// One packing rule per signal parameter type; a signal with any other type does not
// compile, so no event can lose an argument silently.
template <typename T>
QJsonValue toJsonElement(const T&) = delete;
// Each packing rule returns the value's JSON form. Maps become objects, and both kinds of list
// become arrays.
QJsonValue toJsonElement(const QString& value) { return value; }
QJsonValue toJsonElement(int value) { return value; }
QJsonValue toJsonElement(double value) { return value; }
QJsonValue toJsonElement(bool value) { return value; }
QJsonValue toJsonElement(const QVariantMap& value) { return QJsonObject::fromVariantMap(value); }
QJsonValue toJsonElement(const QVariantList& value) { return QJsonArray::fromVariantList(value); }
QJsonValue toJsonElement(const QStringList& value) { return QJsonArray::fromStringList(value); }

// The sender doubles as the connection's context, so the connection ends when that object is
// destroyed. Because the connection is direct, the message is sent synchronously in the emitting
// thread.
template <typename Obj, typename... Args>
void forward(Obj* sender, void (Obj::*signal)(Args...), const char* event,
             const EventForwarder::Sender& send) {
  const QString name = QString::fromLatin1(event);
  QObject::connect(
      sender, signal, sender,
      [name, send](Args... arguments) {
        // The fold appends arguments in parameter order, so a signal given ("a", 3) sends ["a",3].
        // A signal without parameters sends an empty array.
        QJsonArray array;
        (array.append(toJsonElement(arguments)), ...);
        send(EventForwarder::signalEmit(name, array));
      },
      Qt::DirectConnection);
}

QStringList buildEventNames() {
  QStringList names;
// An object's event is named "prefix.signal", while the channel's own signal keeps its bare name.
#define TG_BRIDGE_EVENT(prefix, Class, signal) names.append(QStringLiteral(#prefix "." #signal));
#define TG_BRIDGE_CHANNEL_EVENT(signal) names.append(QStringLiteral(#signal));
#include "channel/bridge_events.def"
#undef TG_BRIDGE_EVENT
#undef TG_BRIDGE_CHANNEL_EVENT
  return names;
}

}  // namespace

void EventForwarder::connectAll(Channel* channel, const Sender& send) {
#define TG_BRIDGE_EVENT(prefix, Class, signal) \
  forward(channel->prefix, &native::Class::signal, #prefix "." #signal, send);
// Channel signals use the channel itself as sender and context.
#define TG_BRIDGE_CHANNEL_EVENT(signal) forward(channel, &Channel::signal, #signal, send);
#include "channel/bridge_events.def"
#undef TG_BRIDGE_EVENT
#undef TG_BRIDGE_CHANNEL_EVENT
}

ProcessMessage EventForwarder::signalEmit(const QString& event, const QJsonArray& arguments) {
  // The payload travels as quoted JSON text, not as a JSON value.
  return ProcessMessage{QStringLiteral("SignalEmit"), {event, toQuotedJson(arguments)}};
}

const QStringList& EventForwarder::eventNames() {
  // Built once, on first use.
  static const QStringList names = buildEventNames();
  return names;
}

}  // namespace channel
