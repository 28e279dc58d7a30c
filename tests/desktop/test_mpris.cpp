/*
 * Drives the program's MPRIS interface from outside over the private session bus, as a desktop
 * shell would. gdbus, playerctl and a Python script make the calls, while a second in-process
 * connection reads properties and records PropertiesChanged signals. Mpris builds the real media
 * player, signal hub and D-Bus manager and takes the bus name; the player is driven with the sox
 * test tone, and commands that arrive over D-Bus are checked as signals on the hub. Calls must be
 * answered by this thread, so every wait keeps its event loop running, through runTool's loop,
 * qWait polling or the QTRY macros.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "service/dbus_manager.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "tests/desktop/desktop_test.h"

using desktop_test::runTool;

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.tunegarden");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The program's MPRIS presence as the D-Bus manager makes it, on the real media player,
// with the bus name taken as the first instance takes it.
struct Mpris {
  // Members are made in declaration order, so the player and hub exist before the manager is given
  // their addresses; the bus name is taken once the manager exists.
  Mpris() : player(nullptr), manager(&player, &hub) { service::raiseRunningInstance(); }
  service::MediaPlayer player;
  service::SignalManager hub;
  service::DBusManager manager;
};

// Records the PropertiesChanged signals of the MPRIS object, seen from another
// connection as a desktop shell sees them.
class ChangeRecorder : public QObject {
  Q_OBJECT

 public:
  // A separate named connection receives the signals through the bus daemon, as an outside client
  // would.
  ChangeRecorder() : bus_(QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                        QStringLiteral("mpris-observer"))) {
    // An empty service accepts the signal from any sender.
    bus_.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this, SLOT(record(QDBusMessage)));
  }
  // Dropping the named connection lets the next test's recorder open a fresh one under the same
  // name.
  ~ChangeRecorder() override { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-observer")); }

  // Each entry: the interface, the changed map (nested maps demarshalled) and the
  // invalidated list.
  struct Change {
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
  };
  // Kept in arrival order.
  QList<Change> changes;

  // The changes that carry `key`.
  QList<Change> with(const QString& key) const {
    QList<Change> found;
    for (const Change& change : changes) {
      if (change.changed.contains(key)) found << change;
    }
    return found;
  }

 private slots:
  // A PropertiesChanged message carries the interface, an a{sv} map of changed values, and a list
  // of invalidated names, in that order.
  void record(const QDBusMessage& message) {
    Change change;
    const QList<QVariant> arguments = message.arguments();
    change.interface = arguments.value(0).toString();
    // Values that are themselves maps, such as Metadata, arrive as QDBusArgument and are turned
    // into QVariantMap, so tests can compare them directly.
    const QVariantMap raw = qdbus_cast<QVariantMap>(arguments.value(1));
    for (auto it = raw.begin(); it != raw.end(); ++it) {
      QVariant value = it.value();
      if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        value = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
      }
      change.changed.insert(it.key(), value);
    }
    change.invalidated = arguments.value(2).toStringList();
    changes << change;
  }

 private:
  QDBusConnection bus_;
};

// A property read from another connection, waited for without blocking this thread
// (which answers the call).
QVariant readProperty(const QString& interface, const QString& name) {
  // The connection is never disconnected, so later calls with the same name reuse it.
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                      QStringLiteral("mpris-reader"));
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << interface << name;
  QDBusPendingCall call = bus.asyncCall(get);
  QDeadlineTimer deadline(20000);
  // Polling with qWait lets this thread's event loop answer the Get while it waits; a blocking
  // call would wait on itself until it timed out.
  while (!call.isFinished() && !deadline.hasExpired()) {
    QTest::qWait(5);
  }
  // An invalid QVariant on timeout or error, which fails any comparison.
  QVariant value = call.isFinished() && !call.isError() ? call.reply().arguments().value(0) : QVariant();
  // Get wraps the value in a variant; a nested map such as Metadata then still arrives as
  // QDBusArgument.
  if (value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  if (value.userType() == qMetaTypeId<QDBusArgument>()) {
    value = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value;
}

QString playerctl(const QStringList& arguments) {
  const auto result = runTool(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=tunegarden")} + arguments);
  // On failure, the tool's error text is returned inside a marker, so a failed comparison prints
  // why.
  return result.exit_code == 0 ? result.out.trimmed() : QStringLiteral("<failed: %1>").arg(result.err);
}

// Method arguments are GVariant text, for example "<2.0>" for a double inside a variant.
desktop_test::ToolResult gdbusCall(const QString& method, const QStringList& arguments) {
  return runTool(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                      QStringLiteral("--dest"), kService, QStringLiteral("--object-path"),
                                                      kPath, QStringLiteral("--method"), method} +
                                              arguments);
}

// Loads the test tone with the given tags and waits until the player has the media.
bool loadTone(service::MediaPlayer& player, const QVariantMap& tags) {
  // The spy is set up before the load, so a mediaChanged emitted during the load is not missed.
  QSignalSpy media_changed(&player, &QMediaPlayer::mediaChanged);
  // A duration of 6.0 is the tone's length in seconds; it reappears as 6000000 µs in xesam:length.
  QVariantMap track{{"type", 0}, {"path", desktop_test::toneFile()}, {"duration", 6.0}};
  player.load(track);
  // Tags are applied after the load, because the load's reset drops earlier metadata, as
  // mprisMetadataAndCover shows for a cover.
  player.setInfo(tags);
  // False if mediaChanged does not arrive within 20 s.
  return media_changed.wait(20000);
}

// Plays or pauses as the page does, through the player's fades.
bool reachState(service::MediaPlayer& player, QMediaPlayer::State state) {
  if (state == QMediaPlayer::StoppedState) {
    player.stop();
  } else if (state == QMediaPlayer::PlayingState) {
    player.playWithFade();
  } else {
    // The player must be playing before the pause, so the pause fade starts from playback.
    player.playWithFade();
    if (!QTest::qWaitFor([&] { return player.state() == QMediaPlayer::PlayingState; }, 20000)) return false;
    player.pauseWithFade();
  }
  // The fades are asynchronous, so the state is polled for up to 20 s.
  return QTest::qWaitFor([&] { return player.state() == state; }, 20000);
}

}  // namespace

void DesktopTest::mprisInterfacesAsIntrospected() {
  Mpris mpris;
  const auto result = runTool(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                                       QStringLiteral("--dest"), kService,
                                                       QStringLiteral("--object-path"), kPath,
                                                       QStringLiteral("--xml")});
  QCOMPARE(result.exit_code, 0);
  QDomDocument document;
  QVERIFY(document.setContent(result.out));
  QMap<QString, QDomElement> interfaces;
  // QMap keeps its keys sorted, so the expected list below is in alphabetical order.
  const QDomNodeList nodes = document.documentElement().elementsByTagName(QStringLiteral("interface"));
  for (int i = 0; i < nodes.size(); ++i) {
    interfaces.insert(nodes.at(i).toElement().attribute(QStringLiteral("name")), nodes.at(i).toElement());
  }
  // Only the adaptors' interfaces (and D-Bus's own), not the object's slots.
  QCOMPARE(interfaces.keys(), (QStringList{"org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Peer",
                                           "org.freedesktop.DBus.Properties", kRoot, kPlayer}));

  // Names of the direct children with this tag, in document order.
  auto names = [](const QDomElement& interface, const QString& tag) {
    QStringList out;
    for (QDomElement e = interface.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
      out << e.attribute(QStringLiteral("name"));
    }
    return out;
  };
  auto annotation = [](const QDomElement& element, const QString& name) {
    for (QDomElement a = element.firstChildElement(QStringLiteral("annotation")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("annotation"))) {
      if (a.attribute(QStringLiteral("name")) == name) return a.attribute(QStringLiteral("value"));
    }
    return QStringLiteral("<none>");
  };
  const QDomElement root = interfaces.value(kRoot);
  const QDomElement player = interfaces.value(kPlayer);
  QCOMPARE(names(root, QStringLiteral("method")), (QStringList{"Raise", "Quit"}));
  QCOMPARE(names(root, QStringLiteral("property")),
           (QStringList{"CanQuit", "Fullscreen", "CanSetFullscreen", "CanRaise", "HasTrackList", "Identity",
                        "DesktopEntry", "SupportedUriSchemes", "SupportedMimeTypes"}));
  QCOMPARE(annotation(root, QStringLiteral("org.freedesktop.DBus.Property.EmitsChangedSignal")), QStringLiteral("true"));
  QCOMPARE(names(player, QStringLiteral("method")),
           (QStringList{"Next", "Previous", "Pause", "PlayPause", "Stop", "Play", "Seek", "SetPosition", "OpenUri"}));
  QCOMPARE(names(player, QStringLiteral("signal")), QStringList{"Seeked"});
  const QStringList player_properties = {"PlaybackStatus", "LoopStatus", "Rate", "Shuffle", "Metadata",
                                         "Volume", "Position", "MinimumRate", "MaximumRate", "CanGoNext",
                                         "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"};
  QCOMPARE(names(player, QStringLiteral("property")), player_properties);
  // Exactly these five properties carry the optional annotation; every other property must have
  // none.
  const QStringList optional = {"LoopStatus", "Shuffle", "Fullscreen", "CanSetFullscreen", "DesktopEntry"};
  for (const QDomElement& interface : {root, player}) {
    for (QDomElement p = interface.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
      const QString name = p.attribute(QStringLiteral("name"));
      QCOMPARE(annotation(p, QStringLiteral("org.mpris.MediaPlayer2.property.optional")),
               optional.contains(name) ? QStringLiteral("true") : QStringLiteral("<none>"));
      if (interface == player) {
        const QString emits = name == QLatin1String("Metadata") ? QStringLiteral("<none>")
                              : (name == QLatin1String("Position") || name == QLatin1String("CanControl"))
                                  ? QStringLiteral("false")
                                  : QStringLiteral("true");
        QCOMPARE(annotation(p, QStringLiteral("org.freedesktop.DBus.Property.EmitsChangedSignal")), emits);
      }
    }
  }
}

void DesktopTest::mprisFixedProperties() {
  Mpris mpris;
  // These are the values expected after the writes below. For example, Rate is set to 2.0 but
  // still reads 1.0, and LoopStatus is set to 'Track' but reads an empty string.
  const QList<std::tuple<QString, QString, QVariant>> fixed = {
      {kRoot, "CanQuit", true},
      {kRoot, "Fullscreen", false},
      {kRoot, "CanSetFullscreen", false},
      {kRoot, "CanRaise", true},
      {kRoot, "HasTrackList", false},
      {kRoot, "Identity", QStringLiteral("Tune Garden")},
      {kRoot, "DesktopEntry", QStringLiteral("tarnvik-tune-garden")},
      {kRoot, "SupportedUriSchemes", QStringList{"http", "file", "smb"}},
      {kRoot, "SupportedMimeTypes", QStringList{}},
      {kPlayer, "PlaybackStatus", QStringLiteral("Stopped")},
      {kPlayer, "LoopStatus", QString()},
      {kPlayer, "Rate", 1.0},
      {kPlayer, "Shuffle", false},
      {kPlayer, "Metadata", QVariantMap()},
      {kPlayer, "MinimumRate", 1.0},
      {kPlayer, "MaximumRate", 1.0},
      {kPlayer, "CanGoNext", true},
      {kPlayer, "CanGoPrevious", true},
      {kPlayer, "CanPlay", true},
      {kPlayer, "CanPause", true},
      {kPlayer, "CanSeek", false},
      {kPlayer, "CanControl", true},
  };
  // Writes of loop, rate and shuffle, seeks and set-position change nothing.
  QCOMPARE(gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                     {kPlayer, QStringLiteral("LoopStatus"), QStringLiteral("<'Track'>")})
               .exit_code,
           0);
  QCOMPARE(gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"), {kPlayer, "Rate", "<2.0>"}).exit_code, 0);
  QCOMPARE(gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"), {kPlayer, "Shuffle", "<true>"}).exit_code,
           0);
  QCOMPARE(gdbusCall(kPlayer + QStringLiteral(".Seek"), {QStringLiteral("5000000")}).exit_code, 0);
  QCOMPARE(gdbusCall(kPlayer + QStringLiteral(".SetPosition"), {"/org/mpris/MediaPlayer2/t", "5000000"}).exit_code, 0);
  // Values are read only after all the writes, so any effect of them would show here.
  for (const auto& [interface, name, expected] : fixed) {
    QCOMPARE(readProperty(interface, name), expected);
  }
  // Fullscreen is not the player's: a written value is kept and read back, nothing more.
  QCOMPARE(gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"), {kRoot, "Fullscreen", "<true>"}).exit_code,
           0);
  // Fullscreen was read as false above, before this write, so the order of the two checks matters.
  QCOMPARE(readProperty(kRoot, QStringLiteral("Fullscreen")), QVariant(true));
}

void DesktopTest::mprisFollowsThePlayer() {
  Mpris mpris;
  ChangeRecorder recorder;
  // The tags use the page's keys songName, artistName and albumName.
  QVERIFY(loadTone(mpris.player, {{"songName", "Tone"}, {"artistName", "Band"}, {"albumName", "Album"}}));
  // Loaded but not played reads as Stopped.
  QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

  QVERIFY(reachState(mpris.player, QMediaPlayer::PlayingState));
  QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
  QTRY_VERIFY_WITH_TIMEOUT(mpris.player.position() >= 500, 20000);
  // The position in microseconds, read from the player as it plays.
  const qlonglong position = readProperty(kPlayer, QStringLiteral("Position")).toLongLong();
  // The player counts milliseconds: 734 ms becomes 734000 µs, hence the multiple of 1000. The
  // message shows the value read if the check fails.
  QVERIFY2(position >= 500000 && position % 1000 == 0, qPrintable(QString::number(position)));
  // Position updates keep coming while the tone plays; at least three are awaited.
  QTRY_VERIFY_WITH_TIMEOUT(recorder.with(QStringLiteral("Position")).size() >= 3, 20000);
  // Each update comes on the Player interface, carries Position alone and invalidates nothing.
  for (const auto& change : recorder.with(QStringLiteral("Position"))) {
    QCOMPARE(change.interface, kPlayer);
    QCOMPARE(change.changed.keys(), QStringList{"Position"});
    QVERIFY(change.invalidated.isEmpty());
  }

  QVERIFY(reachState(mpris.player, QMediaPlayer::PausedState));
  QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
  QTRY_VERIFY_WITH_TIMEOUT(!recorder.with(QStringLiteral("PlaybackStatus")).isEmpty(), 20000);
  QStringList statuses;
  // Collects every status announced so far; each of those changes must hold that one key.
  for (const auto& change : recorder.with(QStringLiteral("PlaybackStatus"))) {
    QCOMPARE(change.changed.size(), 1);
    statuses << change.changed.value(QStringLiteral("PlaybackStatus")).toString();
  }
  // The last announcement can lag behind the player, so it is awaited until it reads Paused.
  QTRY_COMPARE_WITH_TIMEOUT(recorder.with(QStringLiteral("PlaybackStatus")).last().changed.value("PlaybackStatus"),
                            QVariant(QStringLiteral("Paused")), 20000);
  // The earlier Playing must have been announced too.
  QVERIFY2(statuses.contains(QStringLiteral("Playing")), qPrintable(statuses.join(',')));

  // The volume goes out as a fraction, read and announced.
  mpris.player.setVolume(30);
  // A volume of 30 out of 100 on the player reads as 0.3.
  QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.3);
  QTRY_VERIFY_WITH_TIMEOUT(!recorder.with(QStringLiteral("Volume")).isEmpty(), 20000);
  // The announcement holds Volume alone, already as the fraction.
  QCOMPARE(recorder.with(QStringLiteral("Volume")).last().changed, (QVariantMap{{"Volume", 0.3}}));
  // Stopped so the tone does not keep playing after the test.
  mpris.player.stop();
}

void DesktopTest::mprisCommands_data() {
  QTest::addColumn<QString>("tool");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("expected");  // the hub signal, or empty for none
  // States are stored as int so the rows can be written with plain values.
  const int stopped = QMediaPlayer::StoppedState;
  const int playing = QMediaPlayer::PlayingState;
  const int paused = QMediaPlayer::PausedState;
  QTest::newRow("next") << "playerctl" << QStringList{"next"} << stopped << "onPlayNext";
  QTest::newRow("previous") << "playerctl" << QStringList{"previous"} << playing << "onPlayPrev";
  QTest::newRow("play-pause while playing") << "playerctl" << QStringList{"play-pause"} << playing << "onRequestPause";
  QTest::newRow("play-pause while paused") << "playerctl" << QStringList{"play-pause"} << paused << "onRequestResume";
  QTest::newRow("play-pause while stopped") << "playerctl" << QStringList{"play-pause"} << stopped
                                            << "onRequestResume";
  QTest::newRow("play while paused") << "playerctl" << QStringList{"play"} << paused << "onRequestResume";
  // Play from stopped requests nothing, while play-pause from stopped asks for a resume, as the
  // row above it shows.
  QTest::newRow("play while stopped") << "playerctl" << QStringList{"play"} << stopped << "";
  QTest::newRow("play while playing") << "playerctl" << QStringList{"play"} << playing << "";
  QTest::newRow("pause while playing") << "playerctl" << QStringList{"pause"} << playing << "onRequestPause";
  QTest::newRow("pause while paused") << "playerctl" << QStringList{"pause"} << paused << "";
  // Stop over D-Bus asks the page to pause, not to stop.
  QTest::newRow("stop while playing pauses") << "gdbus" << QStringList{kPlayer + ".Stop"} << playing
                                             << "onRequestPause";
  QTest::newRow("stop while paused") << "gdbus" << QStringList{kPlayer + ".Stop"} << paused << "";
  QTest::newRow("raise") << "gdbus" << QStringList{kRoot + ".Raise"} << stopped << "onRequestChangeToMain";
  QTest::newRow("quit") << "gdbus" << QStringList{kRoot + ".Quit"} << playing << "onRequestMainWindowClose";
  // The URI, with its scheme and unescaped space, must be handed on exactly as sent.
  QTest::newRow("open uri") << "playerctl" << QStringList{"open", "file:///music/a b.mp3"} << stopped
                            << "onPlayLocalMusic";
  QTest::newRow("open plain path") << "gdbus" << QStringList{kPlayer + ".OpenUri", "/music/c.flac"} << stopped
                                   << "onPlayLocalMusic";
}

void DesktopTest::mprisCommands() {
  QFETCH(QString, tool);
  QFETCH(QStringList, arguments);
  QFETCH(int, state);
  QFETCH(QString, expected);
  Mpris mpris;
  // Stopped rows need no media; the other states are reached on the loaded tone.
  if (state != QMediaPlayer::StoppedState) {
    QVERIFY(loadTone(mpris.player, {}));
    QVERIFY(reachState(mpris.player, static_cast<QMediaPlayer::State>(state)));
  }
  const QStringList hub_signals = {"onPlayNext",     "onPlayPrev",           "onRequestPause",
                                   "onRequestResume", "onRequestChangeToMain", "onRequestMainWindowClose",
                                   "onPlayLocalMusic"};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (const QString& name : hub_signals) {
    const QMetaObject* meta = mpris.hub.metaObject();
    // Starting at methodOffset skips QObject's own methods; a spy is made for each hub method
    // whose name matches.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      if (meta->method(i).name() == name.toLatin1()) {
        spies.push_back(std::make_unique<QSignalSpy>(&mpris.hub, meta->method(i)));
      }
    }
  }
  // There must be one spy per name: a missing name or an overloaded one changes the count and
  // fails here. The spies follow hub_signals order.
  QCOMPARE(int(spies.size()), hub_signals.size());
  if (tool == QLatin1String("playerctl")) {
    // The call is answered inside runTool's event loop, and the counts are checked as soon as the
    // tool has exited.
    const auto result = runTool(tool, QStringList{QStringLiteral("--player=tunegarden")} + arguments);
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
  } else {
    // The first entry is the method and the rest are its arguments.
    const auto result = gdbusCall(arguments.first(), arguments.mid(1));
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
  }
  for (int i = 0; i < hub_signals.size(); ++i) {
    // The expected signal must fire exactly once and every other hub signal stays silent; an empty
    // expected means none fires.
    QCOMPARE(spies[i]->count(), hub_signals[i] == expected ? 1 : 0);
  }
  // spies.back() is onPlayLocalMusic, the last name in hub_signals.
  if (expected == QLatin1String("onPlayLocalMusic")) {
    // The text as sent, a URI's scheme included.
    QCOMPARE(spies.back()->at(0).at(0).toString(), arguments.at(1));
  }
  mpris.player.stop();
}

void DesktopTest::mprisVolumeWrites_data() {
  QTest::addColumn<QString>("value");  // as GVariant text, or "nan"
  QTest::addColumn<int>("requested");  // -1: no request
  // 0.556 becomes 55.6 and is cut to 55, not rounded to 56.
  QTest::newRow("fraction truncated") << "0.556" << 55;
  QTest::newRow("full") << "1.0" << 100;
  QTest::newRow("above one clamped") << "1.5" << 100;
  // -0.25 would give -25 and is raised to 0.
  QTest::newRow("negative clamped") << "-0.25" << 0;
  QTest::newRow("nan ignored") << "nan" << -1;
}

void DesktopTest::mprisVolumeWrites() {
  QFETCH(QString, value);
  QFETCH(int, requested);
  Mpris mpris;
  QSignalSpy volume_requests(&mpris.hub, &service::SignalManager::onRequestChangeVolume);
  if (value == QLatin1String("nan")) {
    // gdbus cannot write a NaN; python's D-Bus binding can.
    const QString script = QStringLiteral(
        "import dbus,os\n"
        "bus = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])\n"
        "o = bus.get_object('%1', '%2')\n"
        "o.Set('%3', 'Volume', dbus.Double(float('nan')), dbus_interface='org.freedesktop.DBus.Properties')\n")
                               .arg(kService, kPath, kPlayer);
    // Exit code 0 means the Set got a reply without a D-Bus error, even though the value is
    // ignored.
    const auto result = runTool(QStringLiteral(TG_SYSTEM_PYTHON), {QStringLiteral("-c"), script});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
  } else {
    const auto result = gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                  {kPlayer, QStringLiteral("Volume"), QStringLiteral("<%1>").arg(value)});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
  }
  if (requested < 0) {
    // A NaN must leave the hub silent.
    QCOMPARE(volume_requests.count(), 0);
  } else {
    QCOMPARE(volume_requests.count(), 1);
    QCOMPARE(volume_requests.at(0).at(0).toInt(), requested);
  }
}

void DesktopTest::mprisMetadataAndCover() {
  Mpris mpris;
  ChangeRecorder recorder;
  // A cover before any track: the map holds the cover alone.
  emit mpris.hub.onAlbumCoverUpdated(QStringLiteral("/covers/first cover.jpg"));
  // Emitting the hub signal alone, with no track loaded, updates the metadata; the local path
  // becomes a file URI with its space left as it is.
  QCOMPARE(readProperty(kPlayer, QStringLiteral("Metadata")).toMap(),
           (QVariantMap{{"mpris:artUrl", "file:///covers/first cover.jpg"}}));

  QVERIFY(loadTone(mpris.player, {{"songName", QString::fromUtf8("歌")}, {"artistName", "Band A"}, {"albumName", "Al"}}));
  // The 6.0-second duration from loadTone becomes 6000000 µs, a 64-bit integer.
  const QVariantMap expected = {{"xesam:title", QString::fromUtf8("歌")},
                                {"xesam:artist", "Band A"},
                                {"xesam:album", "Al"},
                                {"xesam:length", qlonglong(6000000)}};
  // The reset of the load dropped the earlier cover.
  QCOMPARE(readProperty(kPlayer, QStringLiteral("Metadata")).toMap(), expected);
  // mpris:length prints as empty, because the map carries xesam:length and no mpris:length.
  QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                      QStringLiteral("{{xesam:title}}|{{xesam:album}}|{{mpris:length}}")}),
           QString::fromUtf8("歌|Al|"));
  emit mpris.hub.onAlbumCoverUpdated(QStringLiteral("/covers/2.jpg"));
  QVariantMap with_cover = expected;
  // The new cover is added to the track's map rather than replacing it.
  with_cover.insert(QStringLiteral("mpris:artUrl"), QStringLiteral("file:///covers/2.jpg"));
  QCOMPARE(readProperty(kPlayer, QStringLiteral("Metadata")).toMap(), with_cover);

  // Each metadata announcement carries exactly "Metadata", the whole map.
  QTRY_COMPARE_WITH_TIMEOUT(recorder.with(QStringLiteral("Metadata")).size(), 3, 20000);
  // Three announcements are expected for the three changes above: the first cover, the loaded
  // track, and the second cover.
  const auto announced = recorder.with(QStringLiteral("Metadata"));
  for (const auto& change : announced) {
    QCOMPARE(change.changed.keys(), QStringList{"Metadata"});
  }
  // The first announcement is not compared; the second carries the track tags, and the third adds
  // the cover.
  QCOMPARE(announced.at(1).changed.value(QStringLiteral("Metadata")).toMap(), expected);
  QCOMPARE(announced.at(2).changed.value(QStringLiteral("Metadata")).toMap(), with_cover);
  // Identity and DesktopEntry are never announced.
  QVERIFY(recorder.with(QStringLiteral("Identity")).isEmpty());
  QVERIFY(recorder.with(QStringLiteral("DesktopEntry")).isEmpty());
}

#include "test_mpris.moc"
