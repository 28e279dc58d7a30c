/*
 * Declares a client-side proxy for the MPRIS Player interface of another process, mirroring the
 * adaptor's properties, methods and Seeked signal. Getters and setters go through
 * QDBusAbstractInterface's property access, which makes a blocking Properties call to the remote
 * object. Each method is an asynchronous call that returns a pending reply. Nothing is cached:
 * each read is a fresh round trip.
 */
#pragma once

#include <QDBusAbstractInterface>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

namespace dbus {

// Proxy of a running instance's "org.mpris.MediaPlayer2.Player": a second start uses it
// to hand over the media file it was given.
class MprisPlayerInterface : public QDBusAbstractInterface {
  Q_OBJECT
  Q_PROPERTY(bool CanControl READ canControl)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double MaximumRate READ maximumRate)
  Q_PROPERTY(double MinimumRate READ minimumRate)
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)

 public:
  // Passed to the base constructor, so every call through this proxy names this interface.
  static const char* staticInterfaceName() { return "org.mpris.MediaPlayer2.Player"; }

  MprisPlayerInterface(const QString& service, const QString& path, const QDBusConnection& connection,
                       QObject* parent = nullptr);

  // A failed read casts to false, zero or an empty string, which cannot be told apart from a real
  // value of that kind.
  bool canControl() const { return qvariant_cast<bool>(property("CanControl")); }
  bool canGoNext() const { return qvariant_cast<bool>(property("CanGoNext")); }
  bool canGoPrevious() const { return qvariant_cast<bool>(property("CanGoPrevious")); }
  bool canPause() const { return qvariant_cast<bool>(property("CanPause")); }
  bool canPlay() const { return qvariant_cast<bool>(property("CanPlay")); }
  bool canSeek() const { return qvariant_cast<bool>(property("CanSeek")); }
  QString loopStatus() const { return qvariant_cast<QString>(property("LoopStatus")); }
  // Setters send Properties.Set and return no result to the caller.
  void setLoopStatus(const QString& value) { setProperty("LoopStatus", QVariant::fromValue(value)); }
  double maximumRate() const { return qvariant_cast<double>(property("MaximumRate")); }
  double minimumRate() const { return qvariant_cast<double>(property("MinimumRate")); }
  QString playbackStatus() const { return qvariant_cast<QString>(property("PlaybackStatus")); }
  // Microseconds, as the remote side reports them.
  qlonglong position() const { return qvariant_cast<qlonglong>(property("Position")); }
  double rate() const { return qvariant_cast<double>(property("Rate")); }
  void setRate(double value) { setProperty("Rate", QVariant::fromValue(value)); }
  bool shuffle() const { return qvariant_cast<bool>(property("Shuffle")); }
  void setShuffle(bool value) { setProperty("Shuffle", QVariant::fromValue(value)); }
  double volume() const { return qvariant_cast<double>(property("Volume")); }
  void setVolume(double value) { setProperty("Volume", QVariant::fromValue(value)); }

 public slots:
  QDBusPendingReply<> Next() { return asyncCall(QStringLiteral("Next")); }
  // Sends the URI as a plain string argument; the remote player decides what to do with it.
  QDBusPendingReply<> OpenUri(const QString& Uri) { return asyncCall(QStringLiteral("OpenUri"), Uri); }
  QDBusPendingReply<> Pause() { return asyncCall(QStringLiteral("Pause")); }
  QDBusPendingReply<> Play() { return asyncCall(QStringLiteral("Play")); }
  QDBusPendingReply<> PlayPause() { return asyncCall(QStringLiteral("PlayPause")); }
  QDBusPendingReply<> Previous() { return asyncCall(QStringLiteral("Previous")); }
  // The offset is in microseconds and is marshalled as a 64-bit integer.
  QDBusPendingReply<> Seek(qlonglong Offset) { return asyncCall(QStringLiteral("Seek"), Offset); }
  QDBusPendingReply<> SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    // Wrapping TrackId with QVariant::fromValue keeps its object-path type, so it is marshalled as
    // an object path rather than a string.
    return asyncCall(QStringLiteral("SetPosition"), QVariant::fromValue(TrackId), Position);
  }
  QDBusPendingReply<> Stop() { return asyncCall(QStringLiteral("Stop")); }

 signals:
  // Emitted for the remote object's Seeked signals once something connects to this signal.
  void Seeked(qlonglong Position);
};

}  // namespace dbus
