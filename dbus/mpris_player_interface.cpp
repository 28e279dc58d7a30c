/*
 * Builds a proxy of the Player interface at the given service and path on the given bus.
 */
#include "dbus/mpris_player_interface.h"

namespace dbus {

MprisPlayerInterface::MprisPlayerInterface(const QString& service, const QString& path,
                                           const QDBusConnection& connection, QObject* parent)
    : QDBusAbstractInterface(service, path, staticInterfaceName(), connection, parent) {}

}  // namespace dbus
