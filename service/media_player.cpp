/*
 * Extends QMediaPlayer with volume fades around play, pause and stop, a playback watchdog and the
 * current track's details. A fade saves the volume and runs a one-second QPropertyAnimation on the
 * volume property. When the animation finishes, handleStateChanged carries out the action,
 * restores the saved volume and starts any request queued meanwhile. A 40 ms timer reports the
 * position while playing and starts a 15 s watchdog that emits onLoadError when the position stops
 * moving. load stores the track and readies the next media, which is set when the stop fade ends.
 */
#include "service/media_player.h"

#include <QDebug>
#include <QFile>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTimerEvent>

#include "base/required_peer.h"
#include "service/media_player_cache.h"

namespace service {

namespace {

// Fade length, position-report interval and how long a frozen position may last before a stall is
// reported, all in milliseconds.
constexpr int kFadeDurationMs = 1000;
constexpr int kPositionIntervalMs = 40;
constexpr int kMonitorPlaybackIntervalMs = 15000;
// A fade starts from, or ends at, two thirds of the volume.
constexpr double kFadeFactor = 2.0 / 3.0;

// Truncates: volume 90 gives 60 and 50 gives 33.
int twoThirds(int volume) {
  return static_cast<int>(volume * kFadeFactor);
}

QString textOf(const QVariantMap& map, const QString& key) {
  return map.value(key).toString();
}

}  // namespace

// The position timer starts here and runs for the player's whole life; the destructor kills it.
MediaPlayer::MediaPlayer(MediaPlayerCache* cache)
    : QMediaPlayer(nullptr), track_info_(new TrackInfo), monitor_playback_timer_(new QTimer(this)), cache_(cache) {
  setObjectName(QStringLiteral("mediaplayer"));
  // The result is ignored here; load checks again and then plays URLs without caching.
  base::HasPeer(cache_, "MediaPlayer", "media player cache");
  saved_volume_ = volume();
  monitor_playback_timer_->setInterval(kMonitorPlaybackIntervalMs);
  monitor_playback_timer_->setSingleShot(false);
  connect(monitor_playback_timer_, &QTimer::timeout, this, &MediaPlayer::handleMonitorPlaybackTimerTimeout);
  position_timer_id_ = startTimer(kPositionIntervalMs, Qt::CoarseTimer);
}

// Disconnecting first keeps the animation's finished handler from calling back into this player;
// track_info_ is owned here and freed by hand.
MediaPlayer::~MediaPlayer() {
  if (volume_animation_) {
    volume_animation_->disconnect(this);
    delete volume_animation_;
  }
  killTimer(position_timer_id_);
  delete track_info_;
}

const TrackInfo* MediaPlayer::trackInfo() const {
  return track_info_;
}

void MediaPlayer::setFadeEnabled(bool enabled) {
  fade_enabled_ = enabled;
}

// When no fade runs this is a plain animated change: the new volume is kept and no action follows.
void MediaPlayer::setVolumeWithAnimation(int target) {
  if (fading_) {
    // The new animation replaces the fade's: the fade's end must not then step back to
    // the volume taken before the page chose this one.
    saved_volume_ = target;
  }
  // Replacing a fade's animation does not end the fade: fading_ stays true, so the new animation's
  // finish still runs handleStateChanged, which restores saved_volume_, now the target.
  animateVolume(target);
}

void MediaPlayer::animateVolume(int target) {
  if (volume_animation_) {
    // A replaced animation does not run its completion step.
    volume_animation_->disconnect(this);
    volume_animation_->stop();
    volume_animation_->deleteLater();
  }
  // Animates the player's own volume property from its current value, so a replacement continues
  // from wherever the interrupted animation stopped.
  auto* animation = new QPropertyAnimation(this, QByteArrayLiteral("volume"), this);
  animation->setStartValue(volume());
  animation->setEndValue(target);
  animation->setDuration(kFadeDurationMs);
  animation->setEasingCurve(QEasingCurve::Linear);
  // On finish the animation reports the reached volume, frees itself, clears the pointer only if
  // no newer animation took its place, and during a fade hands over to handleStateChanged.
  connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
    emit volumeChangedWithAnimation(volume());
    animation->disconnect(this);
    animation->deleteLater();
    if (volume_animation_ == animation) {
      volume_animation_ = nullptr;
    }
    if (fading_) {
      handleStateChanged();
    }
  });
  volume_animation_ = animation;
  animation->start();
}

// Jumps to two thirds of the saved volume, e.g. 90 to 60, then animates to 0; the pause itself
// happens when the animation ends.
void MediaPlayer::startPauseFade() {
  action_ = kActionPause;
  saved_volume_ = volume();
  fading_ = true;
  setVolume(twoThirds(saved_volume_));
  animateVolume(0);
}

// Starts playback muted and rises to two thirds; handleStateChanged then sets the full saved
// volume, so the last third arrives in one step.
void MediaPlayer::startPlayFade() {
  action_ = kActionPlay;
  saved_volume_ = volume();
  fading_ = true;
  setVolume(0);
  play();
  animateVolume(twoThirds(saved_volume_));
}

void MediaPlayer::startFade(PlayerAction action) {
  switch (action) {
    case kActionStop:
      stopWithFade();
      break;
    case kActionPause:
      startPauseFade();
      break;
    case kActionPlay:
      startPlayFade();
      break;
  }
}

// While a fade runs, the request waits and is carried out when the fade ends.
void MediaPlayer::queueOrStartFade(PlayerAction action) {
  if (fading_) {
    pending_action_ = action;
    has_pending_action_ = true;
  } else {
    startFade(action);
  }
}

void MediaPlayer::pauseWithFade() {
  queueOrStartFade(kActionPause);
}

void MediaPlayer::playWithFade() {
  queueOrStartFade(kActionPlay);
}

// A stopped player ignores the toggle; only the playing and paused states start a fade.
void MediaPlayer::togglePlayPause() {
  switch (state()) {
    case QMediaPlayer::PlayingState:
      pauseWithFade();
      break;
    case QMediaPlayer::PausedState:
      playWithFade();
      break;
    case QMediaPlayer::StoppedState:
      break;
  }
}

// Unlike pause and play, a stop is never queued behind a running fade.
void MediaPlayer::stopWithFade() {
  if (fading_) {
    // A stop replaces the running fade and discards the queued request.
    setVolume(saved_volume_);
    has_pending_action_ = false;
  }
  action_ = kActionStop;
  // Taken after the restore above, so the stop fade starts from the volume before the interrupted
  // fade and its end restores that same volume.
  saved_volume_ = volume();
  fading_ = true;
  setVolume(twoThirds(saved_volume_));
  animateVolume(0);
}

// Runs at the end of a fade, from the animation's finished handler. A stop also sets the media
// that load queued and starts the watchdog; the volume is restored afterwards, so the next track
// starts at the full saved volume.
void MediaPlayer::handleStateChanged() {
  switch (action_) {
    case kActionStop:
      stop();
      if (!pending_media_.isNull()) {
        setMedia(pending_media_);
        monitor_playback_timer_->start();
      }
      break;
    case kActionPause:
      pause();
      break;
    case kActionPlay:
      break;
  }
  fading_ = false;
  pending_media_ = QMediaContent();
  setVolume(saved_volume_);
  emit volumeChangedWithAnimation(saved_volume_);

  // A request queued during the fade starts only now, after fading_ was cleared, so startFade runs
  // it instead of queueing it again.
  if (has_pending_action_) {
    has_pending_action_ = false;
    startFade(pending_action_);
  }
}

void MediaPlayer::handleMonitorPlaybackTimerTimeout() {
  emit onLoadError(kPlaybackStalled);
}

void MediaPlayer::timerEvent(QTimerEvent* event) {
  // Other timers belong to QMediaPlayer and are passed on.
  if (event->timerId() != position_timer_id_) {
    QMediaPlayer::timerEvent(event);
    return;
  }
  // Outside playing under a play action, the watchdog is stopped and no position is reported.
  if (state() != QMediaPlayer::PlayingState || action_ != kActionPlay) {
    monitor_playback_timer_->stop();
    return;
  }
  const qint64 current = position();
  if (current != last_position_) {
    monitor_playback_timer_->stop();
  } else if (!monitor_playback_timer_->isActive()) {
    // A running watchdog keeps its time: it fires 15 s after the position froze.
    monitor_playback_timer_->start();
  }
  last_position_ = current;
  emit mediaPositionChanged(current);
}

// Refills the playback fields, then for type 0 plays info.path and for type 4 plays musicurl, each
// by starting a stop fade and queueing the new media for its end; other types only update the
// info.
void MediaPlayer::load(const QVariantMap& track_info) {
  qDebug() << "[MediaPlayer]::load()" << track_info;
  emit trackInfoReset();

  TrackInfo& info = *track_info_;
  info.bitrate = textOf(track_info, QStringLiteral("bitrate"));
  // The value is scaled by 1,000,000, so 3.5 becomes 3500000; a missing value gives 0.
  info.duration = static_cast<qint64>(track_info.value(QStringLiteral("duration")).toDouble() * 1000000.0);
  info.fileSize = textOf(track_info, QStringLiteral("fileSize"));
  info.format = textOf(track_info, QStringLiteral("format"));
  info.md5 = textOf(track_info, QStringLiteral("md5"));
  info.musicurl = textOf(track_info, QStringLiteral("musicurl"));
  info.path = textOf(track_info, QStringLiteral("path"));
  info.playbrt = textOf(track_info, QStringLiteral("playbrt"));
  info.playId = textOf(track_info, QStringLiteral("playId"));
  info.songId = textOf(track_info, QStringLiteral("songId"));
  info.starttime = textOf(track_info, QStringLiteral("starttime"));
  info.type = track_info.value(QStringLiteral("type")).toInt();
  info.volumeDelta = textOf(track_info, QStringLiteral("volumeDelta"));
  emit trackInfoChanged();

  if (info.type == 0) {
    // A rejected request leaves the current playback running and reports the error instead.
    if (info.path.isEmpty() || !QFile::exists(info.path)) {
      qCritical() << "[MediaPlayer]::load() invalid resource path:" << info.path;
      emit onLoadError(kInvalidLocalPath);
      return;
    }
    stopWithFade();
    // The fade reads pending_media_ only when its animation ends, so assigning it after starting
    // the fade still takes effect.
    pending_media_ = QMediaContent(QUrl::fromLocalFile(info.path));
  } else if (info.type == 4) {
    if (info.musicurl.isEmpty() || info.songId.isEmpty()) {
      qWarning() << "[MediaPlayer]::load() invalid track_info!";
      emit onLoadError(kInvalidOnlineTrack);
      return;
    }
    MediaPlayerCache* cache = base::HasPeer(cache_, "MediaPlayer", "media player cache") ? cache_ : nullptr;
    // A cached copy is played from disk; otherwise the URL streams and the cache is asked to fetch
    // the same song by id, bitrate, md5 and format.
    const QString cached_path = cache ? cache->getCachedSongPath(info.songId, info.bitrate, info.md5, info.format) : QString();
    stopWithFade();
    if (!cached_path.isEmpty()) {
      pending_media_ = QMediaContent(QUrl::fromLocalFile(cached_path));
    } else {
      pending_media_ = QMediaContent(QUrl(info.musicurl, QUrl::TolerantMode));
      if (cache) {
        emit cache->load(info.musicurl, info.songId, info.bitrate, info.md5, info.format);
      }
    }
  }
}

// Only the display fields change; the fields set by load stay as they are. Empty artist or song
// names get fixed Chinese placeholder names.
void MediaPlayer::setInfo(const QVariantMap& track_info) {
  qDebug() << "[MediaPlayer]::setInfo()" << track_info;
  TrackInfo& info = *track_info_;
  info.albumId = textOf(track_info, QStringLiteral("albumId"));
  info.albumName = textOf(track_info, QStringLiteral("albumName"));
  info.artistName = textOf(track_info, QStringLiteral("artistName"));
  info.songName = textOf(track_info, QStringLiteral("songName"));
  info.songType = textOf(track_info, QStringLiteral("songType"));
  info.url = textOf(track_info, QStringLiteral("url"));
  if (info.artistName.isEmpty()) {
    info.artistName = QStringLiteral("未知歌手");
  }
  if (info.songName.isEmpty()) {
    info.songName = QStringLiteral("未知歌曲");
  }
  emit trackInfoChanged();
}

}  // namespace service
