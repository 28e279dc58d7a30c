#pragma once

#include <QObject>
#include <QString>

namespace service {

// The meeting point between the native windows and desktop services on one side and
// the bridge objects of every web window on the other: signals only. Lives on the main
// thread, so every emission reaches its listeners at once.
class SignalManager : public QObject {
  Q_OBJECT

 public:
  SignalManager();

 signals:
  void onLrcRequestClose();
  void onLrcRequestBackward();
  void onLrcRequestForward();
  void onLrcRequestFontSize(int font_size);
  void onLrcRequestLock();
  void onLrcRequestUnlock();
  void onLrcRequestMouseScroll(int button, int offset, int offset_x, int offset_y);
  void onLrcRequestSettingMenu();
  void onMiniPlayerContextMenu();
  void onMiniPlayerMenu(QString play_id);
  void onPlayMode(QString mode);
  void onPlayNext();
  void onPlayPrev();
  void onRequestChangeToMain();
  void onRequestChangeVolume(int volume);
  void onRequestFavorSong(int favour);
  void onRequestLikeSong();
  void onRequestDeleteFm();
  void onRequestMainWindowClose();
  void onRequestPause();
  void onRequestPlay(QString play_id);
  void onRequestResume();
  void onRequestShowDetail();
  void onSetFavorMark(bool favor);
  void onSetLikeMark(int state);
  void onPlayLocalMusic(QString media_path);
  void onAlbumCoverUpdated(QString filepath);
  void onRequestRenderLrcImage(QString text, QString filename);
  void onRenderLrcImageResult(bool ok, int image_width, int image_height);
  void onSetLrcLineMode(bool is_single_line);
  void onSetLrcColor(QString base_color1, QString base_color2, QString played_color1, QString played_color2);
  void onSetLrcFont(QString font_size, QString unused, QString font_family);
  void onSetLrcTextAlignment(QString primary_alignment, QString secondary_alignment);
  void onUpdateSystemTrayContextMenu();
};

}  // namespace service
