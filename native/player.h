#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"

namespace native {

// The page's "player" object: its signals are the page's "player." events.
class Player : public QObject {
  Q_OBJECT

 public:
  Player(QObject* parent, const Peers& peers);

 signals:
  void onaction(QString action);
  void onaddlog();
  void oncontextmenu();
  void ondesktopmousewheel(int button, int offset, int offset_x, int offset_y);
  void ondesktoplyricaction(QString action);
  void onfavour(int like);
  void onFontSize(int font_size);
  void onlikeclick();
  void onlyricsupdate();
  void onmenu(QString play_id);
  void onminivolumechange(double volume);
  void onnotify(int status);
  void onNotifyWindow();
  void onplaymode(QString mode);
  void onplaymodechange();
  void onplaystate(int play_state);
  void onrecyle();
  void onRenderLRCImageResult(bool ok, int image_width, int image_height);
  void onrequestchangetomain();
  void onrequestclose();
  void onrequestplay(QString play_id);
  void onshortcut();
  void onthumbnailaction(int id);
 private slots:
  void handleLrcBackward();
  void handleLrcClose();
  void handleLrcForward();
  void handleLrcLock();
  void handleLrcUnlock();
  void handleLrcSetting();
  void handlePause();
  void handlePlayPrev();
  void handlePlayNext();
  void handleResume();
  void handleShowDetail();
  void handleVolumeChange(int volume);

 private:
  void connectSignals();

  const Peers peers_;
};

}  // namespace native
