/*
 * Turns the page's player commands into calls on the shared media player, converting seconds to
 * milliseconds and fractions to percent, and turns the player's signals back into the page's
 * events. Each command stores the ids it brings, and events report the ids last stored, so an
 * event is tagged by whichever command came last. seek_pending pairs a seek with the next position
 * update, and load_reported_ keeps loading to one load report per media. Every access goes through
 * mediaPlayer(), so without a player the commands do nothing and queries return zero or false.
 */
#include "native/audio_player.h"

#include <QDebug>

#include "base/required_peer.h"
#include "service/media_player.h"
#include "service/signal_manager.h"

namespace native {

AudioPlayer::AudioPlayer(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("audioplayer"));
  connectSignals();
}

// The media player, loudly missing when the wiring left it out.
service::MediaPlayer* AudioPlayer::mediaPlayer() const {
  return base::HasPeer(peers_.mediaPlayer, "AudioPlayer", "media player") ? peers_.mediaPlayer : nullptr;
}

void AudioPlayer::connectSignals() {
  service::MediaPlayer* player = mediaPlayer();
  if (!player) {
    return;
  }
  connect(player, &service::MediaPlayer::onLoadError, this, &AudioPlayer::handleLoadError);
  // A mute change and an animated volume change both reach the page as one volume event carrying
  // the current volume.
  connect(player, &QMediaPlayer::mediaStatusChanged, this, &AudioPlayer::handleMediaStatusChanged);
  connect(player, &QMediaPlayer::mutedChanged, this, &AudioPlayer::handleVolumeChanged);
  connect(player, &QMediaPlayer::positionChanged, this, &AudioPlayer::handlePositionChanged);
  connect(player, &service::MediaPlayer::volumeChangedWithAnimation, this, &AudioPlayer::handleVolumeChanged);
  connect(player, &QMediaPlayer::seekableChanged, this, &AudioPlayer::handleSeekableChanged);
  connect(player, &QMediaPlayer::stateChanged, this, &AudioPlayer::handleStateChanged);
}

void AudioPlayer::updateTrayMenu() {
  if (base::HasPeer(peers_.signalManager, "AudioPlayer", "signal manager")) {
    emit peers_.signalManager->onUpdateSystemTrayContextMenu();
  }
}

double AudioPlayer::duration() {
  service::MediaPlayer* player = mediaPlayer();
  // Milliseconds to seconds: 215000 gives 215.0.
  return player ? player->duration() / 1000.0 : 0.0;
}

void AudioPlayer::enmeratorDevices(QString command) {
  qDebug() << "TODO [AudioPlayer]::enumeratorDevices()" << command;
}

double AudioPlayer::getCurrentTime() {
  service::MediaPlayer* player = mediaPlayer();
  return player ? player->position() / 1000.0 : 0.0;
}

double AudioPlayer::getDownloadSchedule() {
  service::MediaPlayer* player = mediaPlayer();
  // The buffer percentage becomes a fraction: 75 gives 0.75.
  return player ? player->bufferStatus() / 100.0 : 0.0;
}

double AudioPlayer::getVolume() {
  service::MediaPlayer* player = mediaPlayer();
  // The 0–100 volume becomes a fraction: 35 gives 0.35.
  return player ? player->volume() / 100.0 : 0.0;
}

void AudioPlayer::init(QString command, QVariantMap device_info) {
  qDebug() << "TODO [AudioPlayer]::init()"
           << ", command: " << command << ", device_info: " << device_info;
}

bool AudioPlayer::isMuted() {
  service::MediaPlayer* player = mediaPlayer();
  return player && player->isMuted();
}

void AudioPlayer::load(QString play_id, QVariantMap track_info) {
  qDebug() << "[AudioPlayer]::load()" << track_info;
  // Stored first: an error found during the player's load already carries this id.
  this->play_id = play_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    player->load(track_info);
  }
}

void AudioPlayer::mute(bool mute) {
  if (service::MediaPlayer* player = mediaPlayer()) {
    player->setMuted(mute);
  }
}

void AudioPlayer::pause(QString play_id, QString resume_or_pause_id) {
  this->play_id = play_id;
  this->resume_or_pause_id = resume_or_pause_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    player->pauseWithFade();
  }
  // The tray menu is refreshed as soon as the request is made, without waiting for the faded state
  // change.
  updateTrayMenu();
}

void AudioPlayer::play(QString play_id, QString resume_or_pause_id) {
  this->play_id = play_id;
  this->resume_or_pause_id = resume_or_pause_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    player->playWithFade();
  }
  updateTrayMenu();
}

void AudioPlayer::seek(QString play_id, QString seek_id, double new_position) {
  // Set before setPosition, so that the first position change after it answers the seek, even one
  // emitted during that call.
  seek_pending = true;
  this->play_id = play_id;
  this->seek_id = seek_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    // Seconds become milliseconds, truncated: 12.3456 gives 12345.
    player->setPosition(static_cast<qint64>(new_position * 1000));
  }
}

void AudioPlayer::setPlayMode(QString mode) {
  qDebug() << "TODO [AudioPlayer]::setPlayMode(): " << mode;
}

void AudioPlayer::setVolume(QString play_id, QString volume_id, double volume) {
  Q_UNUSED(play_id)
  this->volume_id = volume_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    // The fraction becomes a percentage, truncated: 0.999 gives 99.
    player->setVolumeWithAnimation(static_cast<int>(volume * 100));
  }
}

void AudioPlayer::stop(QString play_id) {
  this->play_id = play_id;
  if (service::MediaPlayer* player = mediaPlayer()) {
    // No tray refresh here, because the StoppedState change refreshes it.
    player->stopWithFade();
  }
}

void AudioPlayer::switchEffect(QString id, QVariantList options) {
  // Only an id of exactly "id" is acted on, and only the first option counts. Any effect other
  // than "fade" is ignored.
  if (id != QLatin1String("id") || options.isEmpty()) {
    return;
  }
  const QVariantMap effect = options.first().toMap();
  if (effect.value(QStringLiteral("name")).toString() != QLatin1String("fade")) {
    return;
  }
  if (service::MediaPlayer* player = mediaPlayer()) {
    player->setFadeEnabled(effect.value(QStringLiteral("on")).toBool());
  }
}

void AudioPlayer::handleLoadError(int error_code) {
  // A load error reports only its code, with no duration.
  emit onLoad(play_id, {{QStringLiteral("code"), error_code}});
}

void AudioPlayer::handleMediaStatusChanged(QMediaPlayer::MediaStatus status) {
  // Loading clears the flag; the first Loaded or Buffered status after it sends the load report.
  // For example, Loading, Buffered, Buffered reports once, on the first Buffered. Loading, Loaded,
  // Buffered reports once, on Loaded.
  switch (status) {
    case QMediaPlayer::LoadingMedia:
      load_reported_ = false;
      break;
    case QMediaPlayer::BufferedMedia:
      if (load_reported_) {
        break;
      }
      Q_FALLTHROUGH();
    case QMediaPlayer::LoadedMedia:
      load_reported_ = true;
      // Apart from the duration, which is read in seconds at this moment, the values are fixed.
      emit onLoad(play_id, {{QStringLiteral("code"), 0},
                            {QStringLiteral("duration"), duration()},
                            {QStringLiteral("errorCode"), 1},
                            {QStringLiteral("errorString"), QString()},
                            {QStringLiteral("activeCode"), 1}});
      break;
    case QMediaPlayer::InvalidMedia:
      // Invalid media reports code 2 and leaves the flag as it is.
      emit onLoad(play_id, {{QStringLiteral("code"), 2}});
      break;
    case QMediaPlayer::EndOfMedia:
      emit onEnd(play_id, {{QStringLiteral("code"), 0}});
      break;
    default:
      break;
  }
}

void AudioPlayer::handlePositionChanged(qlonglong position) {
  const double seconds = position / 1000.0;
  const double buffer = getDownloadSchedule();
  // The first position after a seek answers it with code 0 and the landed position. The ordinary
  // progress event follows in every case.
  if (seek_pending) {
    seek_pending = false;
    emit onSeek(play_id, seek_id, 0, seconds);
  }
  emit onPlayProgress(play_id, seconds, buffer);
}

void AudioPlayer::handleSeekableChanged(bool seekable) {
  // 0 while the media is seekable, 1 otherwise.
  emit onBuffering(play_id, seekable ? 0 : 1);
}

void AudioPlayer::handleStateChanged(QMediaPlayer::State state) {
  switch (state) {
    case QMediaPlayer::PlayingState:
      // The page's codes are 1 for playing and 2 for paused. A stop only refreshes the tray menu.
      emit onPlayState(play_id, resume_or_pause_id, 1);
      break;
    case QMediaPlayer::PausedState:
      emit onPlayState(play_id, resume_or_pause_id, 2);
      break;
    case QMediaPlayer::StoppedState:
      updateTrayMenu();
      break;
  }
}

void AudioPlayer::handleVolumeChanged() {
  // The play id is always empty here; the volume id is the one last given to setVolume.
  emit onVolume(QString(), volume_id, 0, getVolume());
}

}  // namespace native
