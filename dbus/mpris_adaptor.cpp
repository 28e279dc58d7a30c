/*
 * Forwards each root-interface property read and method call to the adapter object by name through
 * Qt's meta-object system, so values and behaviour are decided in one place, the parent.
 */
#include "dbus/mpris_adaptor.h"

#include <QMetaObject>

#include "dbus/mpris_adapter_object.h"

namespace dbus {

MprisAdaptor::MprisAdaptor(MprisAdapterObject* parent) : QDBusAbstractAdaptor(parent) {
  // Relays each signal this adaptor declares from the parent's signal of the same signature; this
  // adaptor declares none.
  setAutoRelaySignals(true);
}

bool MprisAdaptor::canQuit() const { return parent()->property("CanQuit").toBool(); }
// Reads a dynamic property of the parent, so it is false until a client writes it.
bool MprisAdaptor::fullscreen() const { return parent()->property("Fullscreen").toBool(); }
void MprisAdaptor::setFullscreen(bool value) { parent()->setProperty("Fullscreen", value); }
bool MprisAdaptor::canSetFullscreen() const { return parent()->property("CanSetFullscreen").toBool(); }
bool MprisAdaptor::canRaise() const { return parent()->property("CanRaise").toBool(); }
bool MprisAdaptor::hasTrackList() const { return parent()->property("HasTrackList").toBool(); }
QString MprisAdaptor::identity() const { return parent()->property("Identity").toString(); }
QString MprisAdaptor::desktopEntry() const { return parent()->property("DesktopEntry").toString(); }
QStringList MprisAdaptor::supportedUriSchemes() const {
  return parent()->property("SupportedUriSchemes").toStringList();
}
QStringList MprisAdaptor::supportedMimeTypes() const {
  return parent()->property("SupportedMimeTypes").toStringList();
}

// invokeMethod finds the slot by name and calls it directly, since the adaptor and its parent
// share a thread; its boolean result is ignored.
void MprisAdaptor::Raise() { QMetaObject::invokeMethod(parent(), "Raise"); }
void MprisAdaptor::Quit() { QMetaObject::invokeMethod(parent(), "Quit"); }

}  // namespace dbus
