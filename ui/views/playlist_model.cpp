/*
 * Keeps the queue's songs in a list together with the current row and whether it is playing. Each
 * row reaches views as a SongInfo JSON object whose play_state is computed when the row is read.
 * Bulk edits reset the whole model, while a change of current row or playing flag signals only
 * that one row.
 */
#include "ui/views/playlist_model.h"

#include "ui/views/song_info_json.h"

namespace ui {

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractListModel(parent) {}

PlaylistModel::~PlaylistModel() = default;

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  Q_UNUSED(parent);
  return songs_.size();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() < 0 ||
      index.row() >= songs_.size()) {
    return QVariant();
  }
  service::SongInfo song = songs_.at(index.row());
  // With current_row_ 2, row 2 gives 0 while playing and 1 when paused; every other row gives 2.
  song.play_state = index.row() == current_row_ ? (playing_ ? 0 : 1) : 2;
  return QVariant(SongInfoToJson(song));
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
  Q_UNUSED(index);
  return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void PlaylistModel::appendSongs(const QList<service::SongInfo>& songs) {
  beginResetModel();
  songs_.append(songs);
  endResetModel();
}

void PlaylistModel::clear() {
  beginResetModel();
  songs_.clear();
  endResetModel();
}

void PlaylistModel::removeSongs(const QStringList& play_ids) {
  beginResetModel();
  // Walks backwards so that removing a row never shifts rows that are still to be checked.
  for (int row = songs_.size() - 1; row >= 0; --row) {
    if (play_ids.contains(songs_.at(row).play_id)) {
      songs_.removeAt(row);
    }
  }
  endResetModel();
}

int PlaylistModel::indexOfPlayId(const QString& play_id) const {
  for (int row = 0; row < songs_.size(); ++row) {
    if (songs_.at(row).play_id == play_id) {
      return row;
    }
  }
  return -1;
}

service::SongInfo PlaylistModel::songAt(int row) const {
  // An out-of-range row gives a default song with no play id.
  if (row < 0 || row >= songs_.size()) {
    service::SongInfo empty;
    empty.play_state = 0;
    return empty;
  }
  return songs_.at(row);
}

void PlaylistModel::setCurrentRow(int row) {
  current_row_ = row;
  const QModelIndex changed = index(row, 0);
  emit dataChanged(changed, changed, {});
}

void PlaylistModel::setPlaying(bool playing) {
  playing_ = playing;
  const QModelIndex changed = index(current_row_, 0);
  emit dataChanged(changed, changed, {});
}

}  // namespace ui
