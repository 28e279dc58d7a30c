/*
 * Declares the D-Bus adaptor for the MPRIS Player interface. The class info names the interface
 * and carries the introspection XML that clients receive, while the Qt properties, slots and the
 * Seeked signal implement that XML. Every member is a thin forwarder to the parent adapter object,
 * so values, guards and side effects all live there. The XML's EmitsChangedSignal annotations tell
 * clients which properties to expect in PropertiesChanged, and the parent sends those messages
 * itself.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace dbus {

// Only forward-declared, because the adaptor reaches its parent through the meta-object system
// alone.
class MprisAdapterObject;

// Exports "org.mpris.MediaPlayer2.Player" for the adapter object (its parent): every
// property and method reads, writes or calls the parent's own of the same name.
class MprisPlayerAdapter : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_CLASSINFO("D-Bus Introspection",
              "  <interface name=\"org.mpris.MediaPlayer2.Player\">\n"
              "    <method name=\"Next\"/>\n"
              "    <method name=\"Previous\"/>\n"
              "    <method name=\"Pause\"/>\n"
              "    <method name=\"PlayPause\"/>\n"
              "    <method name=\"Stop\"/>\n"
              "    <method name=\"Play\"/>\n"
              "    <method name=\"Seek\">\n"
              "      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>\n"
              "    </method>\n"
              "    <method name=\"SetPosition\">\n"
              "      <arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
              "      <arg name=\"Position\" type=\"x\" direction=\"in\"/>\n"
              "    </method>\n"
              "    <method name=\"OpenUri\">\n"
              "      <arg name=\"Uri\" type=\"s\" direction=\"in\"/>\n"
              "    </method>\n"
              "    <property name=\"PlaybackStatus\" type=\"s\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"LoopStatus\" type=\"s\" access=\"readwrite\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "      <annotation name=\"org.mpris.MediaPlayer2.property.optional\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"Rate\" type=\"d\" access=\"readwrite\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"Shuffle\" type=\"b\" access=\"readwrite\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "      <annotation name=\"org.mpris.MediaPlayer2.property.optional\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"Metadata\" type=\"a{sv}\" access=\"read\">\n"
              "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"QVariantMap\"/>\n"
              "    </property>\n"
              "    <property name=\"Volume\" type=\"d\" access=\"readwrite\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"Position\" type=\"x\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
              "    </property>\n"
              "    <property name=\"MinimumRate\" type=\"d\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"MaximumRate\" type=\"d\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanGoNext\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanGoPrevious\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanPlay\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanPause\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanSeek\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanControl\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
              "    </property>\n"
              "    <signal name=\"Seeked\">\n"
              "      <arg name=\"Position\" type=\"x\"/>\n"
              "    </signal>\n"
              "  </interface>\n")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ minimumRate)
  Q_PROPERTY(double MaximumRate READ maximumRate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  // Must be given the adapter object; QDBusAbstractAdaptor makes it the parent, and the adaptor is
  // deleted with it.
  explicit MprisPlayerAdapter(MprisAdapterObject* parent);

  // One of Playing, Paused or Stopped, computed by the parent from the player state.
  QString playbackStatus() const;
  // Loop status, rate and shuffle read the parent's fixed values (an empty string, 1.0 and false),
  // and their setters are accepted and ignored there.
  QString loopStatus() const;
  void setLoopStatus(const QString& value);
  double rate() const;
  void setRate(double value);
  bool shuffle() const;
  void setShuffle(bool value);
  // The accumulated map: xesam album, artist, title and length, plus mpris:artUrl once a cover is
  // known; empty after a reset.
  QVariantMap metadata() const;
  // Between 0 and 1, so a player at 40 reads 0.4.
  double volume() const;
  // Does not change the player directly; it asks the page for the clamped value times 100.
  void setVolume(double value);
  // Microseconds: the player's milliseconds times 1000.
  qlonglong position() const;
  // Minimum and maximum both read 1.0, so clients see a fixed rate.
  double minimumRate() const;
  double maximumRate() const;
  // The capability flags are constants of the parent: all true except CanSeek, which is false.
  bool canGoNext() const;
  bool canGoPrevious() const;
  bool canPlay() const;
  bool canPause() const;
  bool canSeek() const;
  bool canControl() const;

 public slots:
  // Slot names match the D-Bus method names exactly, because the adaptor dispatches incoming calls
  // by slot name and signature.
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  // Offsets and positions are passed on unchanged, in the microseconds that MPRIS uses.
  void Seek(qlonglong Offset);
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  // The URI string is forwarded as received.
  void OpenUri(const QString& Uri);

 signals:
  // Relayed from the adapter object's own Seeked.
  void Seeked(qlonglong Position);
};

}  // namespace dbus
