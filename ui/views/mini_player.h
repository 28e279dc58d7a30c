/*
 * Declares the mini player window, which is both a QFrame and the native::MiniPlayerControl that
 * the page drives. The overrides for playlist edits, the current song, the cover, topmost state
 * and the tooltip are the entry points from that side, while the slots handle the hub, the player
 * and the buttons. Accessors expose child widgets and the cover path for tests, and the private
 * members hold the widget pointers that initUI fills and later methods use.
 */
#pragma once

#include <QFrame>
#include <QMediaPlayer>

#include "native/mini_player_control.h"
#include "ui/views/native_window_peers.h"

class QLabel;
class QStackedLayout;
class QStackedWidget;

namespace ui {

class ColoredIconButton;
class DraggableArea;
class FlatButton;
class IconButton;
class MiniPlayerInfoPanel;
class MiniPlayerLrc;
class MiniPlayerPlaylist;
class MiniPlayerTitle;
class VolumeWindow;

// The small always-on-top player bar: cover, previous / play-pause / next, the title or
// the current lyric line, like, praise, delete, volume and playlist buttons, and a lower
// area that drops down the play queue or a strip with title and artist. Every user
// action goes out through the hub; the page drives it through the player object.
class MiniPlayer : public QFrame, public native::MiniPlayerControl {
  Q_OBJECT

 public:
  explicit MiniPlayer(const NativeWindowPeers& peers, QWidget* parent = nullptr);
  ~MiniPlayer() override;

  void addListElement(const QList<service::SongInfo>& songs) override;
  void removeAll() override;
  void deleteListElement(const QStringList& play_ids) override;
  void setCurrentPlay(const QString& play_id) override;
  void setAlwaysOnTop(bool topmost) override;
  void updateTooltips(const QString& tooltip) override;
  void setCover(const QString& url) override;
  void setCoverDefault() override;

  // Parts the tests reach.
  ColoredIconButton* playPauseButton() const { return play_pause_button_; }
  ColoredIconButton* previousButton() const { return previous_button_; }
  ColoredIconButton* nextButton() const { return next_button_; }
  IconButton* likeButton() const { return like_button_; }
  IconButton* praiseButton() const { return praise_button_; }
  IconButton* deleteButton() const { return delete_button_; }
  IconButton* volumeButton() const { return volume_button_; }
  IconButton* playlistButton() const { return playlist_button_; }
  IconButton* closeButton() const { return close_button_; }
  IconButton* showMainButton() const { return show_main_button_; }
  FlatButton* coverButton() const { return cover_button_; }
  QLabel* coverLabel() const { return cover_label_; }
  QString coverPath() const { return cover_path_; }
  int currentPage() const;
  MiniPlayerPlaylist* playlist() const { return playlist_; }
  MiniPlayerTitle* titleFrame() const { return title_frame_; }
  MiniPlayerInfoPanel* infoPanel() const { return info_panel_; }
  MiniPlayerLrc* lyricFrame() const { return lrc_frame_; }
  VolumeWindow* volumeWindow() const { return volume_window_; }

 public slots:
  void setFavour(bool favour);
  void setLikeMark(int state);
  // This hides QWidget::show rather than overriding it, so a call through a QWidget pointer skips
  // the position restore.
  void show();

 private slots:
  void closeMainWindow();
  void handleAlbumCoverDownloaded(QString url, QString filepath);
  void handleMediaPlayerStateChanged(QMediaPlayer::State state);
  void handlePlaylistButtonChecked(bool toggle);
  void handlePlayPauseButtonClicked();
  void handlePraiseButtonClicked();
  void handleVolumeButtonClicked();
  void hideControlPanel();
  void showControlPanel();
  void showMainWindow();
  void updateSkin();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void initUI();
  void initConnections();
  void updateLikeButton();
  void refreshCover();
  void expandInfoPanel();
  void collapseInfoPanel();
  void expandPlaylist();
  void collapsePlaylist();
  // Animates the lower stack's height on the given page.
  void animateLowerStack(int page, int from, int to, int duration, int skip_height, int resize_before,
                         int resize_after);
  QPoint restoredPosition() const;
  bool isCursorOnFlatButton() const;

  // Copied at construction; any service in it may be null, and the methods here check each one
  // before calling it.
  NativeWindowPeers peers_;
  QFrame* top_panel_ = nullptr;
  FlatButton* cover_button_ = nullptr;
  QLabel* cover_label_ = nullptr;
  // File path of the picture shown; it falls back to the skin's default cover.
  QString cover_path_;
  // URL of the last cover requested. Empty means the default cover, and only a download for this
  // URL is accepted.
  QString album_cover_url_;
  DraggableArea* control_page_ = nullptr;
  // Top-row pages: 0 controls, 1 title, 2 lyric line.
  QStackedLayout* page_stack_ = nullptr;
  ColoredIconButton* previous_button_ = nullptr;
  ColoredIconButton* play_pause_button_ = nullptr;
  ColoredIconButton* next_button_ = nullptr;
  MiniPlayerTitle* title_frame_ = nullptr;
  MiniPlayerLrc* lrc_frame_ = nullptr;
  IconButton* like_button_ = nullptr;
  IconButton* praise_button_ = nullptr;
  IconButton* delete_button_ = nullptr;
  IconButton* volume_button_ = nullptr;
  IconButton* playlist_button_ = nullptr;
  IconButton* close_button_ = nullptr;
  IconButton* show_main_button_ = nullptr;
  // Lower area outside the layout, with page 0 the playlist and page 1 the title strip; it is
  // shown by animating its height.
  QStackedWidget* lower_stack_ = nullptr;
  MiniPlayerPlaylist* playlist_ = nullptr;
  MiniPlayerInfoPanel* info_panel_ = nullptr;
  // Parentless popup window, deleted in the destructor.
  VolumeWindow* volume_window_ = nullptr;
  // Set by setCurrentPlay and not reset by this class; it gates play/pause and the page chosen
  // after a pause or a hover.
  bool has_song_ = false;
  // Last mark from the hub; updateLikeButton shows which values change the icon.
  int like_mark_ = 0;
};

}  // namespace ui
