/*
 * Declares the D-Bus adaptor for the MPRIS root interface. The class info names the interface and
 * supplies the introspection XML that clients see, and the Qt properties and slots back that XML
 * one to one. Values are read from the parent adapter object by property name, so a property added
 * here needs a matching property on the parent; otherwise a dynamic property is read instead.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace dbus {

// Only forward-declared, because the adaptor reaches its parent solely through QObject::property
// and invokeMethod.
class MprisAdapterObject;

// Exports "org.mpris.MediaPlayer2" for the adapter object (its parent): every property
// and method reads or calls the parent's own of the same name.
class MprisAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_CLASSINFO("D-Bus Introspection",
              "  <interface name=\"org.mpris.MediaPlayer2\">\n"
              "    <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"true\"/>\n"
              "    <method name=\"Raise\"/>\n"
              "    <method name=\"Quit\"/>\n"
              "    <property name=\"CanQuit\" type=\"b\" access=\"read\"/>\n"
              "    <property name=\"Fullscreen\" type=\"b\" access=\"readwrite\">\n"
              "      <annotation name=\"org.mpris.MediaPlayer2.property.optional\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanSetFullscreen\" type=\"b\" access=\"read\">\n"
              "      <annotation name=\"org.mpris.MediaPlayer2.property.optional\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"CanRaise\" type=\"b\" access=\"read\"/>\n"
              "    <property name=\"HasTrackList\" type=\"b\" access=\"read\"/>\n"
              "    <property name=\"Identity\" type=\"s\" access=\"read\"/>\n"
              "    <property name=\"DesktopEntry\" type=\"s\" access=\"read\">\n"
              "      <annotation name=\"org.mpris.MediaPlayer2.property.optional\" value=\"true\"/>\n"
              "    </property>\n"
              "    <property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>\n"
              "    <property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>\n"
              "  </interface>\n")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
  Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  // The adapter object becomes the adaptor's parent and owner, and the adaptor's interface is
  // exported wherever that parent is registered.
  explicit MprisAdaptor(MprisAdapterObject* parent);

  bool canQuit() const;
  // Not backed by the adapter object: kept as a dynamic property of it.
  bool fullscreen() const;
  void setFullscreen(bool value);
  bool canSetFullscreen() const;
  bool canRaise() const;
  bool hasTrackList() const;
  QString identity() const;
  QString desktopEntry() const;
  // The parent's list: http, file and smb.
  QStringList supportedUriSchemes() const;
  // The parent returns an empty list.
  QStringList supportedMimeTypes() const;

 public slots:
  // Each slot calls the parent's slot of the same name synchronously.
  void Raise();
  void Quit();
};

}  // namespace dbus
