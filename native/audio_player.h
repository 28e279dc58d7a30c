#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "audio_player" object: drives the one media player in the page's units
// (seconds, fractions of 1) and reports its events tagged with the ids the page gave
// with its last commands. Its signals are the page's "audio_player." events.
class AudioPlayer : public QObject {
  Q_OBJECT

 public:
  AudioPlayer(QObject* parent, const Peers& peers);

 public slots:
  double duration();
  void enmeratorDevices(QString command);
  double getCurrentTime();
  double getDownloadSchedule();
  double getVolume();
  void init(QString command, QVariantMap device_info);
  bool isMuted();
  void load(QString play_id, QVariantMap track_info);
  void mute(bool mute);
  void pause(QString play_id, QString resume_or_pause_id);
  void play(QString play_id, QString resume_or_pause_id);
  void seek(QString play_id, QString seek_id, double new_position);
  void setPlayMode(QString mode);
  void setVolume(QString play_id, QString volume_id, double volume);
  void stop(QString play_id);
  void switchEffect(QString id, QVariantList options);

 signals:
  void onBuffering(QString play_id, int state);
  void onEnd(QString play_id, QVariantMap info);
  void onEnmeratorDevices(QString command, QVariantMap devices, QVariantMap current_device);
  void onLoad(QString play_id, QVariantMap info);
  void onPlayProgress(QString play_id, double current_progress, double buffering_percent);
  void onPlayState(QString play_id, QString resume_or_pause_id, int state);
  void onSeek(QString play_id, QString seek_id, int code, double new_position);
  void onVolume(QString play_id, QString volume_id, int code, double new_volume);

 private slots:
  void handleLoadError(int error_code);
  void handleMediaStatusChanged(QMediaPlayer::MediaStatus status);
  void handlePositionChanged(qlonglong position);
  void handleSeekableChanged(bool seekable);
  void handleStateChanged(QMediaPlayer::State state);
  void handleVolumeChanged();

 private:
  void connectSignals();
  service::MediaPlayer* mediaPlayer() const;
  void updateTrayMenu();

  bool seek_pending = false;
  QString play_id;
  QString resume_or_pause_id;
  QString seek_id;
  QString volume_id;
  // Whether the media being loaded has been reported loaded: Qt's GStreamer back end
  // skips the loaded status when playback is asked for before the media has loaded.
  bool load_reported_ = false;

  const Peers peers_;
};

}  // namespace native
