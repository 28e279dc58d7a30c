#pragma once

#include <QMediaContent>
#include <QMediaPlayer>
#include <QPointer>
#include <QVariantMap>

#include "service/track_info.h"

class QPropertyAnimation;
class QTimer;

namespace service {

class MediaPlayerCache;

// The program's one audio player: Qt's player plus the current-track record, the choice
// of local file, cached copy or stream on load, one-second volume fades around play,
// pause and track switches (a request arriving during a fade waits for its end), a
// position report every 40 ms and a watchdog for playback that has stalled.
class MediaPlayer : public QMediaPlayer {
  Q_OBJECT

 public:
  enum LoadError {
    kPlaybackStalled = 2,
    kInvalidLocalPath = 4,
    kInvalidOnlineTrack = 10003,
  };
  enum PlayerAction {
    kActionStop = 0,
    kActionPlay = 1,
    kActionPause = 2,
  };

  // cache: where streamed songs are looked up and fetched for the next time.
  explicit MediaPlayer(MediaPlayerCache* cache);
  ~MediaPlayer() override;

  // Valid for the player's lifetime; changes in place on every load and setInfo.
  const TrackInfo* trackInfo() const;

  void setFadeEnabled(bool enabled);
  // Glides the volume to volume (0 to 100) in one second. Asked for during a fade, the
  // volume is also the one the fade restores at its end.
  void setVolumeWithAnimation(int volume);
  void pauseWithFade();
  void playWithFade();
  void stopWithFade();

 signals:
  void mediaPositionChanged(qlonglong position);
  void onLoadError(int erro_code);
  void trackInfoReset();
  void trackInfoChanged();
  void volumeChangedWithAnimation(int volume);

 public slots:
  void load(const QVariantMap& track_info);
  void setInfo(const QVariantMap& track_info);
  void togglePlayPause();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private slots:
  // The end of a fade: carries out its action, restores the volume and starts the
  // queued request.
  void handleStateChanged();
  void handleMonitorPlaybackTimerTimeout();

 private:
  void startPauseFade();
  void startPlayFade();
  void startFade(PlayerAction action);
  void queueOrStartFade(PlayerAction action);
  void animateVolume(int target);

  TrackInfo* track_info_;
  PlayerAction action_ = kActionStop;
  PlayerAction pending_action_ = kActionStop;
  int saved_volume_ = 0;
  bool fading_ = false;
  bool has_pending_action_ = false;
  QMediaContent pending_media_;
  bool fade_enabled_ = false;
  QTimer* monitor_playback_timer_;
  qint64 last_position_ = 0;
  int position_timer_id_ = 0;
  QPointer<QPropertyAnimation> volume_animation_;
  MediaPlayerCache* const cache_;
};

}  // namespace service
