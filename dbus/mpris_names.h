#pragma once

#include <QString>

// The program's MPRIS identity on the session bus, shared by the adaptors, the D-Bus
// manager and the single-instance hand-off.
namespace dbus {

extern const QString kMprisServiceName;    // "org.mpris.MediaPlayer2.tunegarden"
extern const QString kMprisObjectPath;     // "/org/mpris/MediaPlayer2"
extern const QString kMprisRootInterface;  // "org.mpris.MediaPlayer2"
extern const QString kMprisPlayerInterface;  // "org.mpris.MediaPlayer2.Player"

}  // namespace dbus
