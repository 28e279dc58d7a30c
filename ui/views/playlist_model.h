#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include "service/song_info.h"

namespace ui {

// The mini player's play queue: the page's songs keyed by play id, and which row plays.
// Rows reach the view as JSON objects carrying the row's play state.
class PlaylistModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit PlaylistModel(QObject* parent = nullptr);
  ~PlaylistModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void appendSongs(const QList<service::SongInfo>& songs);
  void clear();
  void removeSongs(const QStringList& play_ids);
  int indexOfPlayId(const QString& play_id) const;
  service::SongInfo songAt(int row) const;
  int currentRow() const { return current_row_; }
  void setCurrentRow(int row);
  void setPlaying(bool playing);

 private:
  QList<service::SongInfo> songs_;
  int current_row_ = 0;
  bool playing_ = false;
};

}  // namespace ui
