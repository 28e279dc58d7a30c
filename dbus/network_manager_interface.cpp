/*
 * Binds the proxy to NetworkManager's bus name and root object path on the system bus, under the
 * class's interface name.
 */
#include "dbus/network_manager_interface.h"

#include <QDBusConnection>

namespace dbus {

NetworkManagerInterface::NetworkManagerInterface(QObject* parent)
    : QDBusAbstractInterface(QStringLiteral("org.freedesktop.NetworkManager"),
                             QStringLiteral("/org/freedesktop/NetworkManager"), staticInterfaceName(),
                             QDBusConnection::systemBus(), parent) {}

}  // namespace dbus
