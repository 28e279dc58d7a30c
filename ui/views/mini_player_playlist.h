/*
 * Declares the mini player's queue widget. Callers build it from the native-window peers, feed it
 * songs and the current play id through plain methods, and listen for changeCurrentPlay. The list
 * view and model are exposed for callers that need to reach them directly.
 */
#pragma once

#include <QFrame>
#include <QModelIndex>
#include <QStringList>

#include "service/song_info.h"
#include "ui/views/native_window_peers.h"

class QListView;

namespace ui {

class PlaylistDelegate;
class PlaylistModel;

// The mini player's drop-down play queue: a list view over the playlist model, painted
// by the playlist delegate.
class MiniPlayerPlaylist : public QFrame {
  Q_OBJECT

 public:
  explicit MiniPlayerPlaylist(const NativeWindowPeers& peers, QWidget* parent = nullptr);

  void addListElement(const QList<service::SongInfo>& songs);
  void removeAll();
  void deleteListElement(const QStringList& play_ids);
  void setCurrentPlay(const QString& play_id);
  void setPlaying(bool playing);
  service::SongInfo currentSong() const;

  QListView* listView() const { return list_view_; }
  PlaylistModel* model() const { return model_; }

 signals:
  // Carries the play id of a double-clicked row that is not the current one.
  void changeCurrentPlay(QString play_id);

 private slots:
  void handleContextMenu(QPoint pos);
  void handleListViewDoubleClicked(QModelIndex index);
  void updateSkin();

 private:
  void initUI();
  void initConnections();

  NativeWindowPeers peers_;
  QListView* list_view_ = nullptr;
  PlaylistDelegate* delegate_ = nullptr;
  PlaylistModel* model_ = nullptr;
};

}  // namespace ui
