/*
 * Defines the shared names; the service name keeps the MPRIS prefix so desktop clients can
 * discover the player on the session bus.
 */
#include "dbus/mpris_names.h"

namespace dbus {

const QString kMprisServiceName = QStringLiteral("org.mpris.MediaPlayer2.tunegarden");
const QString kMprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kMprisRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kMprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace dbus
