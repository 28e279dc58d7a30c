/*
 * Forwards every Player-interface property and method to the adapter object by name. Reads go
 * through QObject::property, writes through setProperty, and calls through invokeMethod with their
 * arguments wrapped in Q_ARG. Because writes pass through the parent's setters, the parent's rules
 * apply, such as clamping Volume and ignoring LoopStatus.
 */
#include "dbus/mpris_player_adapter.h"

#include <QMetaObject>

#include "dbus/mpris_adapter_object.h"

namespace dbus {

MprisPlayerAdapter::MprisPlayerAdapter(MprisAdapterObject* parent) : QDBusAbstractAdaptor(parent) {
  // The parent's Seeked signal has the same signature as this adaptor's, so it is relayed onto the
  // bus.
  setAutoRelaySignals(true);
}

QString MprisPlayerAdapter::playbackStatus() const { return parent()->property("PlaybackStatus").toString(); }
QString MprisPlayerAdapter::loopStatus() const { return parent()->property("LoopStatus").toString(); }
// Reaches the parent's empty setter, so the write is dropped and the next read still returns an
// empty string.
void MprisPlayerAdapter::setLoopStatus(const QString& value) { parent()->setProperty("LoopStatus", value); }
double MprisPlayerAdapter::rate() const { return parent()->property("Rate").toDouble(); }
void MprisPlayerAdapter::setRate(double value) { parent()->setProperty("Rate", value); }
bool MprisPlayerAdapter::shuffle() const { return parent()->property("Shuffle").toBool(); }
void MprisPlayerAdapter::setShuffle(bool value) { parent()->setProperty("Shuffle", value); }
QVariantMap MprisPlayerAdapter::metadata() const { return parent()->property("Metadata").toMap(); }
double MprisPlayerAdapter::volume() const { return parent()->property("Volume").toDouble(); }
// A client writing 1.5 reaches the parent's setVolume, which asks the page for 100; the value read
// back stays the player's until the player's volume changes.
void MprisPlayerAdapter::setVolume(double value) { parent()->setProperty("Volume", value); }
// Already in microseconds when it leaves the parent.
qlonglong MprisPlayerAdapter::position() const { return parent()->property("Position").toLongLong(); }
double MprisPlayerAdapter::minimumRate() const { return parent()->property("MinimumRate").toDouble(); }
double MprisPlayerAdapter::maximumRate() const { return parent()->property("MaximumRate").toDouble(); }
bool MprisPlayerAdapter::canGoNext() const { return parent()->property("CanGoNext").toBool(); }
bool MprisPlayerAdapter::canGoPrevious() const { return parent()->property("CanGoPrevious").toBool(); }
bool MprisPlayerAdapter::canPlay() const { return parent()->property("CanPlay").toBool(); }
bool MprisPlayerAdapter::canPause() const { return parent()->property("CanPause").toBool(); }
bool MprisPlayerAdapter::canSeek() const { return parent()->property("CanSeek").toBool(); }
bool MprisPlayerAdapter::canControl() const { return parent()->property("CanControl").toBool(); }

void MprisPlayerAdapter::Next() { QMetaObject::invokeMethod(parent(), "Next"); }
void MprisPlayerAdapter::Previous() { QMetaObject::invokeMethod(parent(), "Previous"); }
void MprisPlayerAdapter::Pause() { QMetaObject::invokeMethod(parent(), "Pause"); }
void MprisPlayerAdapter::PlayPause() { QMetaObject::invokeMethod(parent(), "PlayPause"); }
void MprisPlayerAdapter::Stop() { QMetaObject::invokeMethod(parent(), "Stop"); }
void MprisPlayerAdapter::Play() { QMetaObject::invokeMethod(parent(), "Play"); }
void MprisPlayerAdapter::Seek(qlonglong Offset) {
  // Q_ARG carries the offset with its type, which matches the parent's qlonglong slot parameter so
  // the lookup succeeds.
  QMetaObject::invokeMethod(parent(), "Seek", Q_ARG(qlonglong, Offset));
}
void MprisPlayerAdapter::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  QMetaObject::invokeMethod(parent(), "SetPosition", Q_ARG(QDBusObjectPath, TrackId), Q_ARG(qlonglong, Position));
}
void MprisPlayerAdapter::OpenUri(const QString& Uri) {
  QMetaObject::invokeMethod(parent(), "OpenUri", Q_ARG(QString, Uri));
}

}  // namespace dbus
