/*
 * Builds a proxy of the root interface at the given service and path on the given bus.
 */
#include "dbus/mpris_interface.h"

namespace dbus {

MprisInterface::MprisInterface(const QString& service, const QString& path, const QDBusConnection& connection,
                               QObject* parent)
    : QDBusAbstractInterface(service, path, staticInterfaceName(), connection, parent) {}

}  // namespace dbus
