/*
 * Implements the MPRIS object's behaviour. Property reads are computed from the media player's
 * state. Control calls become request signals on the signal manager. Player signals become
 * PropertiesChanged messages on the session bus. The constructor wires five player signals and one
 * hub signal to private slots; those slots either update the metadata_ map or compute the changed
 * value, then hand it to notifyPropertiesChanged, which builds and sends the D-Bus signal.
 * Metadata builds up across calls: media changes and cover updates each insert keys, and a
 * track-info reset clears the map. Each use of a peer is guarded by a null check.
 */
#include "dbus/mpris_adapter_object.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QUrl>

#include <cmath>

#include "base/required_peer.h"
#include "dbus/mpris_names.h"
#include "service/media_player.h"
#include "service/signal_manager.h"

namespace dbus {

MprisAdapterObject::MprisAdapterObject(service::MediaPlayer* player, service::SignalManager* hub)
    : QObject(nullptr), player_(player), hub_(hub) {
  setObjectName(QStringLiteral("mpris_adapter_object"));
  base::HasPeer(player_, "MprisAdapterObject", "media player");
  base::HasPeer(hub_, "MprisAdapterObject", "signal manager");
  // Connections are made only for a non-null peer, so without a player no PropertiesChanged for
  // playback, position, volume or track metadata is sent.
  if (player_) {
    connect(player_, &QMediaPlayer::mediaChanged, this, &MprisAdapterObject::handlePlayerMediaChanged);
    connect(player_, &QMediaPlayer::stateChanged, this, &MprisAdapterObject::handlePlayerStateChanged);
    connect(player_, &service::MediaPlayer::mediaPositionChanged, this, &MprisAdapterObject::handlePositionChanged);
    connect(player_, &QMediaPlayer::volumeChanged, this, &MprisAdapterObject::handleVolumeChanged);
    connect(player_, &service::MediaPlayer::trackInfoReset, this, &MprisAdapterObject::handlePlayerReset);
  }
  if (hub_) {
    connect(hub_, &service::SignalManager::onAlbumCoverUpdated, this, &MprisAdapterObject::handleAlbumCoverUpdated);
  }
}

MprisAdapterObject::~MprisAdapterObject() = default;

QString MprisAdapterObject::desktopEntry() const {
  return QStringLiteral("tarnvik-tune-garden");
}

QString MprisAdapterObject::identity() const {
  return QStringLiteral("Tune Garden");
}

QStringList MprisAdapterObject::supportedUriSchemes() const {
  return {QStringLiteral("http"), QStringLiteral("file"), QStringLiteral("smb")};
}

// Also falls through to "Stopped" when there is no player, because isPlaying and isPaused both
// return false then.
QString MprisAdapterObject::playbackStatus() const {
  if (isPlaying()) {
    return QStringLiteral("Playing");
  }
  if (isPaused()) {
    return QStringLiteral("Paused");
  }
  return QStringLiteral("Stopped");
}

qlonglong MprisAdapterObject::position() const {
  // QMediaPlayer reports milliseconds and MPRIS uses microseconds, so 2500 ms becomes 2500000.
  return player_ ? player_->position() * 1000 : 0;
}

double MprisAdapterObject::volume() const {
  // Player volume runs 0 to 100 and MPRIS volume 0 to 1, so 75 becomes 0.75.
  return player_ ? player_->volume() / 100.0 : 0.0;
}

void MprisAdapterObject::setVolume(double volume) {
  // A remote client may write anything a double holds; the page expects 0 to 100.
  if (std::isnan(volume) || !hub_) {
    return;
  }
  // Trace: 1.7 clamps to 1.0 and asks for 100; -0.2 clamps to 0; 0.456 gives 45.6, which the cast
  // truncates to 45. The player itself is not touched here: Volume only changes once the page acts
  // and the player emits volumeChanged.
  const double clamped = qBound(0.0, volume, 1.0);
  emit hub_->onRequestChangeVolume(static_cast<int>(clamped * 100.0));
}

void MprisAdapterObject::Raise() {
  if (hub_) emit hub_->onRequestChangeToMain();
}

void MprisAdapterObject::Quit() {
  if (hub_) emit hub_->onRequestMainWindowClose();
}

void MprisAdapterObject::Next() {
  if (hub_) emit hub_->onPlayNext();
}

void MprisAdapterObject::Previous() {
  if (hub_) emit hub_->onPlayPrev();
}

void MprisAdapterObject::Play() {
  // Only a paused player resumes; from Stopped a Play call does nothing.
  if (hub_ && isPaused()) emit hub_->onRequestResume();
}

void MprisAdapterObject::Pause() {
  // Shares Stop's path, so pausing an already paused or stopped player sends nothing.
  Stop();
}

// There is no stop request: stopping pauses, and only what plays.
void MprisAdapterObject::Stop() {
  if (hub_ && isPlaying()) emit hub_->onRequestPause();
}

void MprisAdapterObject::PlayPause() {
  if (!hub_) {
    return;
  }
  // Anything that is not playing, Stopped included, gets a resume request.
  if (isPlaying()) {
    emit hub_->onRequestPause();
  } else {
    emit hub_->onRequestResume();
  }
}

void MprisAdapterObject::OpenUri(const QString& uri) {
  // The URI is passed on as given, without being checked against supportedUriSchemes.
  if (hub_) emit hub_->onPlayLocalMusic(uri);
}

void MprisAdapterObject::Seek(qlonglong) {}

void MprisAdapterObject::SetPosition(const QDBusObjectPath&, qlonglong) {}

void MprisAdapterObject::handlePlayerMediaChanged() {
  if (!player_) {
    return;
  }
  // Album, artist, title and length are overwritten on each media change, while an mpris:artUrl
  // from a cover update stays until a reset.
  const TrackInfo* track = player_->trackInfo();
  metadata_.insert(QStringLiteral("xesam:album"), track->albumName);
  metadata_.insert(QStringLiteral("xesam:artist"), track->artistName);
  metadata_.insert(QStringLiteral("xesam:title"), track->songName);
  metadata_.insert(QStringLiteral("xesam:length"), static_cast<qlonglong>(track->duration));
  notifyMetadataChanged();
}

void MprisAdapterObject::handlePlayerStateChanged() {
  notifyPropertiesChanged({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void MprisAdapterObject::handlePositionChanged(qlonglong position) {
  notifyPropertiesChanged({{QStringLiteral("Position"), position * 1000}});
}

void MprisAdapterObject::handleVolumeChanged(int volume) {
  notifyPropertiesChanged({{QStringLiteral("Volume"), volume / 100.0}});
}

void MprisAdapterObject::handlePlayerReset() {
  // Clears without sending PropertiesChanged; clients keep the old metadata until the next media
  // change or cover update publishes the map again.
  metadata_.clear();
}

void MprisAdapterObject::handleAlbumCoverUpdated(const QString& filepath) {
  metadata_.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(filepath).toString());
  notifyMetadataChanged();
}

void MprisAdapterObject::notifyMetadataChanged() {
  // Always sends the whole accumulated map, not just the keys that changed.
  notifyPropertiesChanged({{QStringLiteral("Metadata"), metadata_}});
}

void MprisAdapterObject::notifyPropertiesChanged(const QVariantMap& changed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qWarning().noquote() << "[MprisAdapterObject]::notifyPropertiesChanged()"
                         << "Failed to connect to session bus";
    return;
  }
  QDBusMessage message = QDBusMessage::createSignal(kMprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
  // Arguments follow the PropertiesChanged signature: the interface whose properties changed, the
  // name-to-value map, and an empty list of invalidated names.
  message << kMprisPlayerInterface << changed << QStringList();
  // A failed send is only logged; the change is not retried.
  if (!bus.send(message)) {
    qWarning().noquote() << "[MprisAdapterObject]::notifyPropertiesChanged"
                         << "Failed to send message";
  }
}

bool MprisAdapterObject::isPlaying() const {
  return player_ && player_->state() == QMediaPlayer::PlayingState;
}

bool MprisAdapterObject::isPaused() const {
  return player_ && player_->state() == QMediaPlayer::PausedState;
}

}  // namespace dbus
