/*
 * Builds and runs the frameless mini player bar. The constructor lays out the widgets, filters its
 * own hover events, wires buttons to the signal hub and the services, and then applies the skin.
 * The top row's page stack shows the controls (0), the title (1) or the lyric line (2), chosen
 * from playback state, lyric timing and whether the pointer is over the controls. A lower stack
 * holding the playlist (0) and the title strip (1) lies outside the layout and appears by
 * animating its height while the window is resized around it. The cover picture, the stored window
 * position and the window hints are kept in step with the storage, settings and skin services.
 */
#include "ui/views/mini_player.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/required_peer.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "service/track_info.h"
#include "ui/views/colored_icon_button.h"
#include "ui/views/draggable_area.h"
#include "ui/views/flat_button.h"
#include "ui/views/icon_button.h"
#include "ui/views/mini_player_info_panel.h"
#include "ui/views/mini_player_lrc.h"
#include "ui/views/mini_player_playlist.h"
#include "ui/views/mini_player_title.h"
#include "ui/views/volume_window.h"
#include "ui/x11_util.h"

namespace ui {

namespace {

constexpr int kDockWindow = 2;
constexpr int kUtilityWindow = 7;
// Width in pixels of the band along the right edge that resizes the window.
constexpr int kEdgeBorder = 5;
constexpr int kTopHeight = 48;
// Full window height with the title strip open: kTopHeight plus the strip's 32 pixels.
constexpr int kInfoHeight = 80;
// Full window height with the playlist open: kTopHeight plus the 287-pixel playlist.
constexpr int kPlaylistHeight = 335;
// Settings group and key under which moveEvent stores the window position and restoredPosition
// reads it back.
const char kSettingsGroup[] = "UIMiniPlayer";
const char kPositionKey[] = "window-position";
// One skin picture is shared by the playlist, close and show-main buttons, each passing its own
// coordinates into it.
const char kSprite[] = "SKIN_ROOT/btn/collection.png";

}  // namespace

MiniPlayer::MiniPlayer(const NativeWindowPeers& peers, QWidget* parent) : QFrame(parent), peers_(peers) {
  base::HasPeer(peers_.lrcManager, "MiniPlayer", "lyrics manager");
  base::HasPeer(peers_.mediaPlayer, "MiniPlayer", "media player");
  base::HasPeer(peers_.settingsManager, "MiniPlayer", "settings manager");
  base::HasPeer(peers_.signalManager, "MiniPlayer", "signal hub");
  base::HasPeer(peers_.skinManager, "MiniPlayer", "skin manager");
  base::HasPeer(peers_.storageManager, "MiniPlayer", "storage manager");
  setObjectName(QStringLiteral("mini_player"));
  // initUI must run before initConnections, which connects to the widgets it creates; updateSkin
  // then sets the cover and the style sheet.
  initUI();
  // The window filters its own events so that hover moves can set the resize cursor; WA_Hover, set
  // in initUI, makes those events arrive.
  installEventFilter(this);
  initConnections();
  updateSkin();
}

// volume_window_ is created without a parent in initUI, so no Qt parent deletes it.
MiniPlayer::~MiniPlayer() {
  // The popup is a window of its own.
  delete volume_window_;
}

void MiniPlayer::initUI() {
  service::SkinManager* skin = peers_.skinManager;
  cover_button_ = new FlatButton(this);
  cover_button_->setFixedSize(42, 42);
  // The cover picture is a label laid out inside the flat button that emits the clicks.
  cover_label_ = new QLabel();
  cover_label_->setFixedSize(42, 42);
  auto* cover_layout = new QHBoxLayout(cover_button_);
  cover_layout->setContentsMargins(0, 0, 0, 0);
  cover_layout->addWidget(cover_label_);

  control_page_ = new DraggableArea(this);
  previous_button_ = new ColoredIconButton(skin, 0, 8, 0, 48, 20, 20);
  previous_button_->setToolTip(QObject::tr("Load previous song"));
  play_pause_button_ = new ColoredIconButton(skin, 24, 0, 24, 40, 36, 36);
  play_pause_button_->setCheckable(true);
  play_pause_button_->setToolTip(QObject::tr("Play"));
  next_button_ = new ColoredIconButton(skin, 104, 8, 104, 48, 20, 20);
  next_button_->setToolTip(QObject::tr("Load next song"));
  auto* controls = new QHBoxLayout(control_page_);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addStretch(0);
  controls->addWidget(previous_button_);
  controls->addWidget(play_pause_button_);
  controls->addWidget(next_button_);
  controls->addStretch(0);
  title_frame_ = new MiniPlayerTitle(skin);
  lrc_frame_ = new MiniPlayerLrc(peers_);
  // Page indices follow insertion order: 0 controls, 1 title, 2 lyric line. Every setCurrentIndex
  // call in this class depends on that order.
  page_stack_ = new QStackedLayout();
  page_stack_->addWidget(control_page_);
  page_stack_->addWidget(title_frame_);
  page_stack_->addWidget(lrc_frame_);

  // Like, praise and delete start hidden; setCurrentPlay shows the ones that fit the song.
  like_button_ = new IconButton(skin, "SKIN_ROOT/btn/like.png", 0, 0, "SKIN_ROOT/btn/like.png", 0, 20, 22, 20);
  like_button_->setToolTip(QObject::tr("Bookmark"));
  like_button_->hide();
  praise_button_ = new IconButton(skin, "SKIN_ROOT/btn/praise.png", 0, 0, "SKIN_ROOT/btn/praise_hvr.png", 0, 0, 24, 24);
  praise_button_->setCheckable(true);
  praise_button_->setToolTip(QObject::tr("Praise"));
  praise_button_->hide();
  delete_button_ = new IconButton(skin, "SKIN_ROOT/btn/delete.png", 0, 0, "SKIN_ROOT/btn/delete_hvr.png", 0, 0, 21, 22);
  delete_button_->setToolTip(QObject::tr("Delete"));
  delete_button_->hide();
  volume_button_ = new IconButton(skin, "SKIN_ROOT/btn/volume.png", 0, 0, "SKIN_ROOT/btn/volume.png", 0, 24, 22, 24);
  volume_button_->setToolTip(QObject::tr("Volume"));
  playlist_button_ = new IconButton(skin, kSprite, 10, 95, kSprite, 40, 95, 22, 21);
  playlist_button_->setCheckable(true);
  playlist_button_->setToolTip(QObject::tr("Show playlist"));
  auto* right = new QHBoxLayout();
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(5);
  for (QWidget* w : std::initializer_list<QWidget*>{like_button_, praise_button_, delete_button_, volume_button_,
                                                    playlist_button_}) {
    right->addWidget(w);
  }

  close_button_ = new IconButton(skin, kSprite, 0, 80, kSprite, 20, 80, 10, 10);
  close_button_->setToolTip(QObject::tr("Close"));
  show_main_button_ = new IconButton(skin, kSprite, 40, 80, kSprite, 60, 80, 10, 10);
  show_main_button_->setToolTip(QObject::tr("Show main window"));
  auto* window_buttons = new QVBoxLayout();
  window_buttons->setContentsMargins(0, 5, 5, 0);
  window_buttons->setSpacing(2);
  window_buttons->addWidget(close_button_);
  window_buttons->addWidget(show_main_button_);
  window_buttons->addStretch(1);

  top_panel_ = new QFrame();
  top_panel_->setObjectName(QStringLiteral("top-panel-background"));
  top_panel_->setFixedHeight(kTopHeight);
  // A right click on the top panel goes to the hub as a context menu request; no menu is built
  // here.
  top_panel_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* gradient = new QFrame();
  gradient->setObjectName(QStringLiteral("top-panel-gradient"));
  auto* top_layout = new QHBoxLayout(top_panel_);
  top_layout->setContentsMargins(0, 0, 0, 0);
  top_layout->addWidget(gradient);
  auto* row = new QHBoxLayout(gradient);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(cover_button_);
  row->addLayout(page_stack_);
  row->addLayout(right);
  row->addLayout(window_buttons);

  // The lower stack is a child but not in the layout. It is placed by hand just under the top row
  // with zero height, and it only grows when an animation resizes it.
  lower_stack_ = new QStackedWidget(this);
  playlist_ = new MiniPlayerPlaylist(peers_);
  info_panel_ = new MiniPlayerInfoPanel(skin);
  lower_stack_->addWidget(playlist_);
  lower_stack_->addWidget(info_panel_);
  lower_stack_->setContentsMargins(0, 0, 0, 0);
  lower_stack_->resize(303, 0);
  lower_stack_->move(0, 44);

  volume_window_ = new VolumeWindow(skin);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top_panel_);
  layout->addStretch(0);
  setMinimumWidth(303);
  resize(303, kTopHeight);
  setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);
}

void MiniPlayer::initConnections() {
  using service::SignalManager;
  SignalManager* hub = peers_.signalManager;
  connect(play_pause_button_, &QPushButton::clicked, this, &MiniPlayer::handlePlayPauseButtonClicked);
  connect(praise_button_, &QPushButton::clicked, this, &MiniPlayer::handlePraiseButtonClicked);
  connect(volume_button_, &QPushButton::clicked, this, &MiniPlayer::handleVolumeButtonClicked);
  // The handler connects to toggled rather than clicked, so a programmatic setChecked also opens
  // or closes the playlist.
  connect(playlist_button_, &QPushButton::toggled, this, &MiniPlayer::handlePlaylistButtonChecked);
  connect(show_main_button_, &QPushButton::clicked, this, &MiniPlayer::showMainWindow);
  connect(close_button_, &QPushButton::clicked, this, &MiniPlayer::closeMainWindow);
  // Hovering the title or the lyric line swaps in the controls; leaving the controls swaps them
  // back out.
  connect(title_frame_, &MiniPlayerTitle::mouseEntered, this, &MiniPlayer::showControlPanel);
  connect(lrc_frame_, &MiniPlayerLrc::mouseEntered, this, &MiniPlayer::showControlPanel);
  connect(control_page_, &DraggableArea::mouseLeaved, this, &MiniPlayer::hideControlPanel);
  // Every hub connection is skipped when no hub was given, which leaves those buttons without
  // effect.
  if (hub) {
    connect(cover_button_, &QPushButton::clicked, hub, &SignalManager::onRequestShowDetail);
    connect(previous_button_, &QPushButton::clicked, hub, &SignalManager::onPlayPrev);
    connect(next_button_, &QPushButton::clicked, hub, &SignalManager::onPlayNext);
    connect(like_button_, &QPushButton::clicked, hub, &SignalManager::onRequestLikeSong);
    connect(delete_button_, &QPushButton::clicked, hub, &SignalManager::onRequestDeleteFm);
    connect(top_panel_, &QWidget::customContextMenuRequested, hub, &SignalManager::onMiniPlayerContextMenu);
    connect(volume_window_, &VolumeWindow::volumeChanged, hub, &SignalManager::onRequestChangeVolume);
    connect(playlist_, &MiniPlayerPlaylist::changeCurrentPlay, hub, &SignalManager::onRequestPlay);
    connect(hub, &SignalManager::onSetFavorMark, this, &MiniPlayer::setFavour);
    connect(hub, &SignalManager::onSetLikeMark, this, &MiniPlayer::setLikeMark);
  }
  if (peers_.skinManager) {
    connect(peers_.skinManager, &service::SkinManager::onUpdated, this, &MiniPlayer::updateSkin);
  }
  if (peers_.mediaPlayer) {
    connect(peers_.mediaPlayer, &QMediaPlayer::stateChanged, this, &MiniPlayer::handleMediaPlayerStateChanged);
    connect(peers_.mediaPlayer, &service::MediaPlayer::volumeChangedWithAnimation, volume_window_,
            &VolumeWindow::setVolume);
  }
  if (peers_.storageManager) {
    connect(peers_.storageManager, &service::StorageManager::onAlbumCoverDownloaded, this,
            &MiniPlayer::handleAlbumCoverDownloaded);
  }
}

void MiniPlayer::addListElement(const QList<service::SongInfo>& songs) { playlist_->addListElement(songs); }
void MiniPlayer::removeAll() { playlist_->removeAll(); }
void MiniPlayer::deleteListElement(const QStringList& play_ids) { playlist_->deleteListElement(play_ids); }

void MiniPlayer::setAlwaysOnTop(bool topmost) {
  // showEvent applies SetStaysOnTop with true on every show, so a false set here lasts only until
  // the window is shown again.
  SetStaysOnTop(this, topmost);
}

void MiniPlayer::updateTooltips(const QString& tooltip) {
  show_main_button_->setToolTip(tooltip);
}

void MiniPlayer::setCover(const QString& url) {
  album_cover_url_ = url;
  // This is the cached file path for the URL, or empty. refreshCover substitutes the default cover
  // when it is empty, and handleAlbumCoverDownloaded fills it in when onAlbumCoverDownloaded
  // reports this URL.
  cover_path_ = peers_.storageManager ? peers_.storageManager->getAlbumCover(url) : QString();
  refreshCover();
}

void MiniPlayer::setCoverDefault() {
  album_cover_url_.clear();
  cover_path_.clear();
  refreshCover();
}

int MiniPlayer::currentPage() const {
  return page_stack_->currentIndex();
}

void MiniPlayer::setCurrentPlay(const QString& play_id) {
  // Clearing the URL first means a cover download for the previous song no longer matches in
  // handleAlbumCoverDownloaded.
  album_cover_url_.clear();
  cover_path_.clear();
  playlist_->setCurrentPlay(play_id);
  const service::SongInfo song = playlist_->currentSong();
  TrackInfo track;
  if (peers_.mediaPlayer) {
    track = *peers_.mediaPlayer->trackInfo();
  }
  title_frame_->setTitle(track.songName, track.artistName);
  info_panel_->setTitle(track.songName, track.artistName);
  updateLikeButton();
  if (peers_.mediaPlayer) {
    volume_window_->setVolume(peers_.mediaPlayer->volume());
  }
  // While the pointer is on the controls they stay shown. Otherwise the title shows when the
  // lyrics have no timed lines, and the lyric line shows when they do.
  if (!control_page_->underMouse()) {
    const bool untimed = !peers_.lrcManager || peers_.lrcManager->hasNoTimedLines();
    page_stack_->setCurrentIndex(untimed ? 1 : 2);
  }
  // No method of this class resets has_song_. Once set, it enables play/pause and lets
  // hideControlPanel leave the controls page.
  has_song_ = true;
  // A song with program > 0 gets the praise button; any other song gets the like button.
  like_button_->setVisible(song.program <= 0);
  praise_button_->setVisible(song.program > 0);
  // Normal and djradio songs get the previous and playlist buttons, while fm songs lose them and
  // get delete instead. Any other type is only logged and leaves the buttons as they were.
  if (track.songType == QLatin1String("normal") || track.songType == QLatin1String("djradio")) {
    delete_button_->hide();
    previous_button_->show();
    playlist_button_->show();
  } else if (track.songType == QLatin1String("fm")) {
    previous_button_->hide();
    playlist_button_->hide();
    delete_button_->show();
  } else {
    qWarning() << "[MiniPlayer]::setCurrentPlay() unknown song type:" << track.songType;
  }
}

void MiniPlayer::setFavour(bool favour) {
  // The checked state is kept with the icon so that the next click on the checkable button toggles
  // from the hub's value.
  praise_button_->setChecked(favour);
  if (favour) {
    praise_button_->updateIconPaths("SKIN_ROOT/btn/praised.png", 0, 0, "SKIN_ROOT/btn/praised.png", 0, 0);
  } else {
    praise_button_->updateIconPaths("SKIN_ROOT/btn/praise.png", 0, 0, "SKIN_ROOT/btn/praise_hvr.png", 0, 0);
  }
}

void MiniPlayer::setLikeMark(int state) {
  like_mark_ = state;
  updateLikeButton();
}

void MiniPlayer::updateLikeButton() {
  const QString path = QStringLiteral("SKIN_ROOT/btn/like.png");
  // Only like_mark_ values 0, 4, 1 and 3 change the icon. Values 0 and 4 select the coordinate
  // pair (0, 0)/(0, 20), and 1 and 3 select (0, 40)/(0, 60). Any other value keeps the current
  // icon.
  if (like_mark_ == 0 || like_mark_ == 4) {
    like_button_->updateIconPaths(path, 0, 0, path, 0, 20);
  } else if (like_mark_ == 1 || like_mark_ == 3) {
    like_button_->updateIconPaths(path, 0, 40, path, 0, 60);
  }
}

void MiniPlayer::show() {
  // QWidget::show is not virtual, so this restored placement runs only when show is called through
  // a MiniPlayer pointer or as this slot.
  move(restoredPosition());
  QFrame::show();
}

void MiniPlayer::closeMainWindow() {
  hide();
  if (peers_.signalManager) {
    emit peers_.signalManager->onRequestMainWindowClose();
  }
}

void MiniPlayer::showMainWindow() {
  if (peers_.signalManager) {
    emit peers_.signalManager->onRequestChangeToMain();
  }
}

void MiniPlayer::handlePlayPauseButtonClicked() {
  if (!has_song_ || !peers_.signalManager) {
    return;
  }
  // The button is checkable, so by the time clicked fires its checked state has already flipped:
  // checked means the user asked to play.
  if (play_pause_button_->isChecked()) {
    emit peers_.signalManager->onRequestResume();
  } else {
    emit peers_.signalManager->onRequestPause();
  }
}

void MiniPlayer::handlePraiseButtonClicked() {
  if (peers_.signalManager) {
    // As with play/pause, isChecked already holds the new state: 1 asks to favour the song and 0
    // to unfavour it.
    emit peers_.signalManager->onRequestFavorSong(praise_button_->isChecked() ? 1 : 0);
  }
}

void MiniPlayer::handleVolumeButtonClicked() {
  if (volume_window_->isVisible()) {
    volume_window_->hide();
  } else {
    // The popup opens 12 pixels right of the volume button's top-left corner, in screen
    // coordinates.
    volume_window_->popup(volume_button_->mapToGlobal(QPoint(0, 0)) + QPoint(12, 0));
  }
}

void MiniPlayer::handlePlaylistButtonChecked(bool toggle) {
  if (toggle) {
    expandPlaylist();
  } else {
    collapsePlaylist();
  }
}

void MiniPlayer::handleMediaPlayerStateChanged(QMediaPlayer::State state) {
  const bool untimed = !peers_.lrcManager || peers_.lrcManager->hasNoTimedLines();
  if (state == QMediaPlayer::PlayingState) {
    play_pause_button_->updateIconOffsets(64, 0, 64, 40);
    play_pause_button_->setToolTip(QObject::tr("Pause"));
    play_pause_button_->setChecked(true);
    // When playback starts, the lyric line replaces the title if the lyrics are timed; the
    // controls page is left alone.
    if (!untimed && page_stack_->currentIndex() == 1) {
      page_stack_->setCurrentIndex(2);
    }
    playlist_->setPlaying(true);
  } else {
    play_pause_button_->setToolTip(QObject::tr("Play"));
    play_pause_button_->updateIconOffsets(24, 0, 24, 40);
    play_pause_button_->setChecked(false);
    // On pause or stop the title shows, or the controls page if no song has been set yet.
    page_stack_->setCurrentIndex(has_song_ ? 1 : 0);
    playlist_->setPlaying(false);
  }
}

void MiniPlayer::showControlPanel() {
  page_stack_->setCurrentIndex(0);
  // The title strip shares the lower stack with the playlist, so it only opens while the playlist
  // is closed.
  if (!playlist_button_->isChecked()) {
    expandInfoPanel();
  }
}

void MiniPlayer::hideControlPanel() {
  if (!has_song_) {
    return;
  }
  const bool untimed = !peers_.lrcManager || peers_.lrcManager->hasNoTimedLines();
  const bool playing = peers_.mediaPlayer && peers_.mediaPlayer->state() == QMediaPlayer::PlayingState;
  // The lyric line shows only for timed lyrics during playback; for example, timed lyrics while
  // paused still show the title (1).
  page_stack_->setCurrentIndex(untimed || !playing ? 1 : 2);
  if (!playlist_button_->isChecked()) {
    collapseInfoPanel();
  }
}

void MiniPlayer::animateLowerStack(int page, int from, int to, int duration, int skip_height, int resize_before,
                                   int resize_after) {
  // skip_height is the window height the call would end at. When the window already has that
  // height the call does nothing, so repeated hovers do not replay the animation.
  if (height() == skip_height) {
    return;
  }
  const int w = width();
  // On expand, the window grows first so the stack has room while it animates; on collapse,
  // resize_after shrinks it only once the animation ends. For expandInfoPanel at height 48, the
  // window goes to 80, page 1 is chosen, and the stack animates from 0 to 32 over 50 ms.
  if (resize_before > 0) {
    resize(w, resize_before);
  }
  lower_stack_->setCurrentIndex(page);
  auto* animation = new QPropertyAnimation(lower_stack_, "size");
  animation->setStartValue(QSize(w, from));
  animation->setEndValue(QSize(w, to));
  animation->setDuration(duration);
  connect(animation, &QPropertyAnimation::finished, this, [this, animation, resize_after]() {
    if (resize_after > 0) {
      resize(width(), resize_after);
    }
    animation->deleteLater();
  });
  animation->start(QAbstractAnimation::KeepWhenStopped);
}

void MiniPlayer::expandInfoPanel() { animateLowerStack(1, 0, 32, 50, kInfoHeight, kInfoHeight, 0); }
void MiniPlayer::collapseInfoPanel() { animateLowerStack(1, 32, 0, 50, kTopHeight, 0, kTopHeight); }
void MiniPlayer::expandPlaylist() { animateLowerStack(0, 0, 287, 200, kPlaylistHeight, kPlaylistHeight, 0); }
void MiniPlayer::collapsePlaylist() { animateLowerStack(0, 287, 0, 200, kTopHeight, 0, kTopHeight); }

void MiniPlayer::refreshCover() {
  // With no URL or no cached file, the skin's default cover is used; the hub is told the chosen
  // path either way.
  if (album_cover_url_.isEmpty() || cover_path_.isEmpty()) {
    cover_path_ = peers_.skinManager
                      ? peers_.skinManager->resolveSkinPath(QStringLiteral("SKIN_ROOT/mini/album/default.png"))
                      : QString();
  }
  if (peers_.signalManager) {
    emit peers_.signalManager->onAlbumCoverUpdated(cover_path_);
  }
  const QPixmap cover(cover_path_);
  if (!cover.isNull()) {
    cover_label_->setPixmap(cover.scaled(42, 42, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  }
}

void MiniPlayer::handleAlbumCoverDownloaded(QString url, QString filepath) {
  qDebug() << "[MiniPlayer]::handleAlbumCoverDownloaded()"
           << ", url: " << url << ", filepath: " << filepath << ", album_cover_url_: " << album_cover_url_;
  // Downloads for any other URL are ignored, so a late result for an earlier song cannot replace
  // the current cover.
  if (url == album_cover_url_) {
    cover_path_ = filepath;
    refreshCover();
  }
}

void MiniPlayer::updateSkin() {
  if (!peers_.skinManager) {
    return;
  }
  // This runs at construction and on each skin update, reloading the cover and the style sheet
  // through the skin manager.
  refreshCover();
  cover_label_->setPixmap(
      QPixmap(peers_.skinManager->resolveSkinPath(QStringLiteral("SKIN_ROOT/mini/album/highlight.png"))));
  setStyleSheet(peers_.skinManager->loadStyleSheet(QStringLiteral(":/styles/mini-player.css")));
}

// The stored position while a screen shows it, else the built-in one, else the primary
// screen's corner: the window never opens where nobody can reach it.
QPoint MiniPlayer::restoredPosition() const {
  // This position is used only when there is no settings manager.
  QPoint position(200, 200);
  if (!peers_.settingsManager) {
    return position;
  }
  // Only the top-left corner is tested against each screen's available area, so a window partly
  // off screen still counts as visible.
  auto visible = [](const QPoint& point) {
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->availableGeometry().contains(point)) {
        return true;
      }
    }
    return false;
  };
  position = peers_.settingsManager->value(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey)).toPoint();
  if (!visible(position)) {
    position = peers_.settingsManager->defaultValue(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey)).toPoint();
    if (!visible(position) && QGuiApplication::primaryScreen()) {
      position = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    }
  }
  return position;
}

void MiniPlayer::moveEvent(QMoveEvent* event) {
  if (peers_.settingsManager) {
    // Every move, including the one in show, overwrites the stored position.
    peers_.settingsManager->setValue(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey), pos());
  }
  QFrame::moveEvent(event);
}

void MiniPlayer::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Only the width follows the window; the height belongs to the animations.
  lower_stack_->resize(width(), lower_stack_->height());
}

void MiniPlayer::showEvent(QShowEvent* event) {
  if (peers_.mediaPlayer) {
    // Brings the play button and the page in line with the player's state at the moment the window
    // is shown.
    handleMediaPlayerStateChanged(peers_.mediaPlayer->state());
  }
  SetWindowType(this, kUtilityWindow);
  SetSkipTaskbar(this);
  SetStaysOnTop(this, true);
  QFrame::showEvent(event);
}

void MiniPlayer::mousePressEvent(QMouseEvent* event) {
  if (volume_window_->isVisible()) {
    volume_window_->hide();
  }
  const QPoint p = event->localPos().toPoint();
  // Only a left press within kEdgeBorder of the right edge starts a resize; presses near other
  // edges are not handled.
  if (event->button() == Qt::LeftButton && EdgeHitTest(this, p.x(), p.y(), kEdgeBorder) == kEdgeRight) {
    ResizeFromEdge(this, p.x(), p.y(), kEdgeBorder);
  }
}

bool MiniPlayer::isCursorOnFlatButton() const {
  const QPoint cursor = QCursor::pos();
  for (FlatButton* button : findChildren<FlatButton*>()) {
    if (QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(cursor)) {
      return true;
    }
  }
  return false;
}

bool MiniPlayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this) {
    if (event->type() == QEvent::HoverMove) {
      const QPoint p = static_cast<QHoverEvent*>(event)->posF().toPoint();
      // Inside the top 48 pixels and on the right edge, the resize cursor is set. Elsewhere the
      // cursor is reset, unless the pointer is over a FlatButton, whose cursor is left alone.
      if (p.y() < kTopHeight && EdgeHitTest(this, p.x(), p.y(), kEdgeBorder) == kEdgeRight) {
        SetEdgeCursor(this, p.x(), p.y(), kEdgeBorder);
      } else if (!isCursorOnFlatButton()) {
        ResetCursorShape(this);
      }
    } else if (event->type() == QEvent::HoverEnter && volume_window_->isVisible()) {
      // The volume popup also closes when the pointer re-enters the bar.
      volume_window_->hide();
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace ui
