#pragma once

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>

namespace dbus {

// Proxy of NetworkManager on the system bus: its overall state and its changes.
class NetworkManagerInterface : public QDBusAbstractInterface {
  Q_OBJECT

 public:
  static const char* staticInterfaceName() { return "org.freedesktop.NetworkManager"; }

  explicit NetworkManagerInterface(QObject* parent = nullptr);

 public slots:
  QDBusPendingReply<uint> CheckConnectivity() { return asyncCall(QStringLiteral("CheckConnectivity")); }
  QDBusPendingReply<uint> state() { return asyncCall(QStringLiteral("state")); }

 signals:
  void StateChanged(uint state);
};

}  // namespace dbus
