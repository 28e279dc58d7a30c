#include "service/running_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDebug>
#include <QVariantList>

namespace {

const char kServiceName[] = "org.mpris.MediaPlayer2.tunegarden";
const char kObjectPath[] = "/org/mpris/MediaPlayer2";

// Registers the name; when another process holds it, sends it the call (no reply is
// awaited; the message leaves with the bus connection's queue) and answers true.
bool handOver(const char* interface, const char* method, const QVariantList& arguments) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qWarning() << "[DBusManager] no session bus, running as the first instance:" << bus.lastError().message();
    return false;
  }
  if (bus.registerService(QLatin1String(kServiceName))) {
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kObjectPath),
                                                     QLatin1String(interface), QLatin1String(method));
  call.setArguments(arguments);
  bus.send(call);
  return true;
}

}  // namespace

bool raiseRunningInstance() {
  return handOver("org.mpris.MediaPlayer2", "Raise", {});
}

bool openUriInRunningInstance(const QString& media_path) {
  return handOver("org.mpris.MediaPlayer2.Player", "OpenUri", {media_path});
}

void releaseRunningInstanceName() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.unregisterService(QLatin1String(kServiceName));
  }
}
