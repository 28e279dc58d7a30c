#pragma once

#include <QMediaPlayer>
#include <QPoint>
#include <QWidget>

#include "native/desktop_lyrics_control.h"
#include "ui/views/native_window_peers.h"

class QFrame;
class QLabel;
class QTimer;

namespace ui {

class DesktopLyricsUnlockWindow;
class IconButton;
class LrcCompoundFrame;

// The frameless, translucent, stay-on-top window of the karaoke lyrics on the desktop.
// While the pointer rests on the lyrics it shows a frame and a toolbar and takes the
// mouse; otherwise clicks fall through to the windows below. Locked, it always lets
// them through and shows a small unlock window over itself while the pointer is on it.
class DesktopLyrics : public QWidget, public native::DesktopLyricsControl {
  Q_OBJECT

 public:
  explicit DesktopLyrics(const NativeWindowPeers& peers, QWidget* parent = nullptr);
  ~DesktopLyrics() override;

  void setLyricsVisible(bool visible);
  void setLock(bool locked) override;
  void setTopMost(bool topmost) override;
  void updateTooltips(const QString& prev_tooltip, const QString& play_pause_tooltip,
                      const QString& next_tooltip) override;

  LrcCompoundFrame* lrcFrame() const { return lrcFrame_; }
  DesktopLyricsUnlockWindow* unlockWindow() const { return unlockWindow_; }
  QFrame* toolbarFrame() const { return toolbarFrame_; }
  bool isLocked() const { return locked_; }
  // The toolbar buttons in row order: detail, prev, play/pause, next, settings, lock,
  // backward, forward, close.
  QList<IconButton*> toolbarButtons() const;

 public slots:
  // Moves the window to its saved position, then shows it.
  void show();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private slots:
  void handleCursorEnterEvent();
  void handleCursorEnterEventDelay();
  void handleCursorLeaveEvent();
  void handleCursorLeaveEventDelay();
  void handleHoverPollTimerTimeout();
  void handleLrcFontSizeChanged();
  void handleLrcUpdated();
  void handleMediaPlayerStateChanged(QMediaPlayer::State state);
  void handlePlayPauseButtonClicked();
  void updateSkin();
  void moveUnlockWindowAlong();
  void applyInputTransparent();

 private:
  void initUI();
  void initConnections();
  void updateUnlockWindow(bool locked);
  void showUnlockWindow();
  bool isCursorOverIconButton() const;
  QPoint savedPosition() const;
  IconButton* makeButton(int x, const QString& tooltip);

  NativeWindowPeers peers_;
  bool locked_ = false;
  bool topMost_ = true;
  bool lyricsVisible_ = true;
  QLabel* backgroundLabel_ = nullptr;
  IconButton* detailButton_ = nullptr;
  QLabel* separator1_ = nullptr;
  IconButton* prevButton_ = nullptr;
  IconButton* playPauseButton_ = nullptr;
  IconButton* nextButton_ = nullptr;
  QLabel* separator2_ = nullptr;
  IconButton* settingsButton_ = nullptr;
  IconButton* lockButton_ = nullptr;
  QLabel* separator3_ = nullptr;
  IconButton* backwardButton_ = nullptr;
  IconButton* forwardButton_ = nullptr;
  QLabel* separator4_ = nullptr;
  IconButton* closeButton_ = nullptr;
  QFrame* toolbarFrame_ = nullptr;
  LrcCompoundFrame* lrcFrame_ = nullptr;
  DesktopLyricsUnlockWindow* unlockWindow_ = nullptr;
  QTimer* hoverPollTimer_ = nullptr;
  // Marks (seconds since the epoch, so always above 0) of a scheduled or done enter or
  // leave transition; 0 when none is pending.
  qint64 enterTime_ = 0;
  qint64 leaveTime_ = 0;
};

}  // namespace ui
