// MPRIS property reads per second over the session bus: Properties.Get of "Metadata"
// from another connection in a loop, against the program's MPRIS object and against a
// bare adaptor exposing the same map. Needs a session bus; starts a private one when
// none is given.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QVariantMap>

#include <cstdio>

#include "service/dbus_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"

namespace {

constexpr int kReads = 3000;

// The map the program's object holds once its cover is known (no track is loaded).
const QVariantMap kMetadata = {{"mpris:artUrl", QStringLiteral("file:///covers/cover.jpg")}};

// The floor: an adaptor that answers with a fixed map and nothing else.
class BareAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QVariantMap Metadata READ metadata)

 public:
  explicit BareAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
  QVariantMap metadata() const { return kMetadata; }
};

// Reads Metadata kReads times from its own connection, each read waiting for its
// answer, on a thread of its own so the main thread answers; reads per second.
double measure(const QString& address, const QString& service) {
  double rate = 0;
  QThread* reader = QThread::create([&] {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench-reader"));
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Metadata");
    for (int i = 0; i < 100; ++i) bus.call(get);  // warm-up
    QElapsedTimer timer;
    timer.start();
    int good = 0;
    for (int i = 0; i < kReads; ++i) {
      if (bus.call(get).type() == QDBusMessage::ReplyMessage) ++good;
    }
    rate = good / (timer.nsecsElapsed() / 1e9);
  });
  QObject::connect(reader, &QThread::finished, qApp, &QCoreApplication::quit);
  reader->start();
  qApp->exec();
  reader->wait();
  delete reader;
  QDBusConnection::disconnectFromBus(QStringLiteral("bench-reader"));
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  QProcess daemon;
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(30000) || !daemon.waitForReadyRead(30000)) {
      std::printf("no session bus\n");
      return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
  }
  if (qEnvironmentVariableIsEmpty("QT_GSTREAMER_PLAYBIN_AUDIOSINK")) {
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink sync=true");
  }
  QCoreApplication app(argc, argv);
  const QString address = QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS"));

  // The program's object: the D-Bus manager on a real media player, holding the same map.
  service::MediaPlayer player(nullptr);
  service::SignalManager hub;
  double own_rate = 0;
  {
    service::DBusManager manager(&player, &hub);
    service::raiseRunningInstance();
    emit hub.onAlbumCoverUpdated(QStringLiteral("/covers/cover.jpg"));
    own_rate = measure(address, QStringLiteral("org.mpris.MediaPlayer2.tunegarden"));
  }

  QObject bare_object;
  new BareAdaptor(&bare_object);
  QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &bare_object,
                                               QDBusConnection::ExportAdaptors);
  QDBusConnection::sessionBus().registerService(QStringLiteral("org.mpris.MediaPlayer2.bare"));
  const double bare_rate = measure(address, QStringLiteral("org.mpris.MediaPlayer2.bare"));

  std::printf("program MPRIS object: %.0f Metadata reads/s\n", own_rate);
  std::printf("bare adaptor:         %.0f Metadata reads/s\n", bare_rate);
  std::printf("goal >= 0.8, ratio %.3f\n", bare_rate > 0 ? own_rate / bare_rate : 0.0);
  if (daemon.state() != QProcess::NotRunning) {
    daemon.terminate();
    daemon.waitForFinished(5000);
  }
  return 0;
}

#include "mpris_properties.moc"
