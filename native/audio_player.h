#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "audio_player" object: its signals are the page's "audio_player." events.
class AudioPlayer : public QObject {
  Q_OBJECT

 public:
  explicit AudioPlayer(QObject* parent);

 signals:
  void onBuffering(QString play_id, int state);
  void onEnd(QString play_id, QVariantMap info);
  void onEnmeratorDevices(QString command, QVariantMap devices, QVariantMap current_device);
  void onLoad(QString play_id, QVariantMap info);
  void onPlayProgress(QString play_id, double current_progress, double buffering_percent);
  void onPlayState(QString play_id, QString resume_or_pause_id, int state);
  void onSeek(QString play_id, QString seek_id, int code, double new_position);
  void onVolume(QString play_id, QString volume_id, int code, double new_volume);
};

}  // namespace native
