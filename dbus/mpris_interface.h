/*
 * Declares a client-side proxy for the MPRIS root interface of another process. Property getters
 * read through QDBusAbstractInterface::property, which asks the remote object synchronously. The
 * two methods are sent as asynchronous calls whose replies the caller may wait for or ignore.
 */
#pragma once

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>
#include <QStringList>

namespace dbus {

// Proxy of a running instance's "org.mpris.MediaPlayer2": a second start uses it to
// raise the first one.
class MprisInterface : public QDBusAbstractInterface {
  Q_OBJECT
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)

 public:
  // Passed to the base constructor, which fixes the interface that every call on this proxy
  // targets.
  static const char* staticInterfaceName() { return "org.mpris.MediaPlayer2"; }

  MprisInterface(const QString& service, const QString& path, const QDBusConnection& connection,
                 QObject* parent = nullptr);

  // qvariant_cast gives false or an empty value when the read fails, so an unreachable peer looks
  // like a player that can do nothing.
  bool canQuit() const { return qvariant_cast<bool>(property("CanQuit")); }
  bool canRaise() const { return qvariant_cast<bool>(property("CanRaise")); }
  bool canSetFullscreen() const { return qvariant_cast<bool>(property("CanSetFullscreen")); }
  QString desktopEntry() const { return qvariant_cast<QString>(property("DesktopEntry")); }
  bool fullscreen() const { return qvariant_cast<bool>(property("Fullscreen")); }
  // Writes through Properties.Set on the remote object.
  void setFullscreen(bool value) { setProperty("Fullscreen", QVariant::fromValue(value)); }
  bool hasTrackList() const { return qvariant_cast<bool>(property("HasTrackList")); }
  QString identity() const { return qvariant_cast<QString>(property("Identity")); }
  QStringList supportedMimeTypes() const { return qvariant_cast<QStringList>(property("SupportedMimeTypes")); }
  QStringList supportedUriSchemes() const { return qvariant_cast<QStringList>(property("SupportedUriSchemes")); }

 public slots:
  QDBusPendingReply<> Quit() { return asyncCall(QStringLiteral("Quit")); }
  // Returns at once; any error arrives in the pending reply.
  QDBusPendingReply<> Raise() { return asyncCall(QStringLiteral("Raise")); }
};

}  // namespace dbus
