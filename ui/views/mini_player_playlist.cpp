/*
 * Shows the mini player's play queue as a list view over a PlaylistModel, painted by a
 * PlaylistDelegate inside a scroll area. It restyles itself from the skin manager's style sheet on
 * each skin update. Callers fill and trim the queue through methods that forward to the model, and
 * mark the playing song with setCurrentPlay and setPlaying. A double click on another row emits
 * changeCurrentPlay, and a right click sends the row's play id to the signal manager. The peers
 * struct is copied, and the skin and signal services are null-checked before each call made here.
 */
#include "ui/views/mini_player_playlist.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QListView>
#include <QScrollArea>

#include "base/required_peer.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "ui/views/playlist_delegate.h"
#include "ui/views/playlist_model.h"
#include "ui/views/song_info_json.h"

namespace ui {

MiniPlayerPlaylist::MiniPlayerPlaylist(const NativeWindowPeers& peers, QWidget* parent)
    : QFrame(parent), peers_(peers) {
  base::HasPeer(peers_.skinManager, "MiniPlayerPlaylist", "skin manager");
  base::HasPeer(peers_.signalManager, "MiniPlayerPlaylist", "signal hub");
  // The list view must exist before initConnections hooks its signals, so initUI runs first.
  initUI();
  initConnections();
}

void MiniPlayerPlaylist::initUI() {
  delegate_ = new PlaylistDelegate(peers_.skinManager, this);
  model_ = new PlaylistModel(this);
  list_view_ = new QListView(this);
  list_view_->setModel(model_);
  list_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_view_->setItemDelegate(delegate_);
  list_view_->setAlternatingRowColors(true);
  QPalette palette = list_view_->palette();
  // A transparent base brush lets the scroll area's styled background show through the rows.
  palette.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::transparent));
  list_view_->setPalette(palette);
  list_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // SinglePass lays out all rows at once instead of in batches.
  list_view_->setLayoutMode(QListView::SinglePass);
  // With CustomContextMenu the view emits customContextMenuRequested with the click position
  // instead of showing a menu of its own.
  list_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The view then receives mouse moves even when no button is held.
  list_view_->setMouseTracking(true);

  auto* scroll = new QScrollArea(this);
  // Object names that Qt style sheets can select by.
  scroll->setObjectName(QStringLiteral("playlist-scroll-area"));
  scroll->setWidget(list_view_);
  scroll->setWidgetResizable(true);
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  scroll->resize(293, 277);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  setObjectName(QStringLiteral("playlist-background"));
  resize(303, 287);
  setContentsMargins(0, 0, 0, 0);
  // Applied once here; later skin changes arrive through the onUpdated connection.
  updateSkin();
}

void MiniPlayerPlaylist::initConnections() {
  if (peers_.skinManager) {
    connect(peers_.skinManager, &service::SkinManager::onUpdated, this, &MiniPlayerPlaylist::updateSkin);
  }
  connect(list_view_, &QListView::doubleClicked, this, &MiniPlayerPlaylist::handleListViewDoubleClicked);
  connect(list_view_, &QListView::customContextMenuRequested, this, &MiniPlayerPlaylist::handleContextMenu);
}

void MiniPlayerPlaylist::addListElement(const QList<service::SongInfo>& songs) {
  model_->appendSongs(songs);
}

void MiniPlayerPlaylist::removeAll() {
  model_->clear();
}

void MiniPlayerPlaylist::deleteListElement(const QStringList& play_ids) {
  model_->removeSongs(play_ids);
}

// An unknown play id gives row -1 and an invalid index, so the model's current row becomes -1 and
// the view's current index is cleared. A play id found at row 3 marks row 3 in both.
void MiniPlayerPlaylist::setCurrentPlay(const QString& play_id) {
  const int row = model_->indexOfPlayId(play_id);
  const QModelIndex index = model_->index(row, 0);
  model_->setCurrentRow(index.isValid() ? index.row() : -1);
  list_view_->setCurrentIndex(index);
}

void MiniPlayerPlaylist::setPlaying(bool playing) {
  model_->setPlaying(playing);
}

service::SongInfo MiniPlayerPlaylist::currentSong() const {
  // Reads back through the model's JSON, so play_state reflects the row's state. With no current
  // index the empty object yields a SongInfo with empty strings and zero numbers.
  return SongInfoFromJson(model_->data(list_view_->currentIndex(), Qt::DisplayRole).toJsonObject());
}

void MiniPlayerPlaylist::handleContextMenu(QPoint pos) {
  // A click on empty space gives row -1, for which songAt returns a song with no play id, so
  // nothing is emitted.
  const service::SongInfo song = model_->songAt(list_view_->indexAt(pos).row());
  if (!song.play_id.isEmpty() && peers_.signalManager) {
    emit peers_.signalManager->onMiniPlayerMenu(song.play_id);
  }
}

void MiniPlayerPlaylist::handleListViewDoubleClicked(QModelIndex index) {
  // A double click on the row that is already current emits nothing.
  if (index.row() == model_->currentRow()) {
    return;
  }
  const service::SongInfo song = model_->songAt(index.row());
  qDebug() << "[MiniPlayerPlaylist]::handleListViewDoubleClicked()"
           << ", song_info.play_id: " << song.play_id;
  if (!song.play_id.isEmpty()) {
    emit changeCurrentPlay(song.play_id);
  }
}

void MiniPlayerPlaylist::updateSkin() {
  if (peers_.skinManager) {
    setStyleSheet(peers_.skinManager->loadStyleSheet(QStringLiteral(":/styles/mini-player-playlist.css")));
  }
}

}  // namespace ui
