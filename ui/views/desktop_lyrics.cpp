/*
 * Builds the desktop lyrics window: a translucent, frameless widget that holds a toolbar row above
 * an LrcCompoundFrame, plus a separate unlock window. The constructor runs initUI, updateSkin,
 * initConnections and handleLrcUpdated in that order, because the later steps use widgets made by
 * initUI. A 50 ms timer, running only while the window is shown, compares the global cursor with
 * the frame geometry and calls the enter or leave handler. Each handler stamps its time mark and
 * schedules a 500 ms delayed step, which does nothing if the opposite handler has since cleared
 * the mark. Lock, stay-on-top and input pass-through states are pushed to the window system, and
 * every move is written to settings.
 */
#include "ui/views/desktop_lyrics.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/required_peer.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "ui/views/desktop_lyrics_unlock_window.h"
#include "ui/views/icon_button.h"
#include "ui/views/lrc_compound_frame.h"
#include "ui/x11_util.h"

namespace ui {

namespace {

constexpr int kUtilityWindow = 7;
constexpr int kEdgeBorder = 10;
constexpr int kHandCursor = 58;
constexpr int kMoveCursor = 52;
// Toolbar holder (35) and the layout's bottom margin (6).
constexpr int kChromeHeight = 41;
constexpr int kMinimumWidth = 542;
constexpr int kMaximumWidth = 9999;
constexpr int kTransitionDelayMs = 500;
const char kSettingsGroup[] = "UIDesktopLyrics";
const char kPositionKey[] = "window-position";
const char kButtonSprite[] = "SKIN_ROOT/lrc/button.png";

// Only whether the mark is nonzero matters: the delayed handlers test the marks for values below 1
// and never compare times.
qint64 nowMark() {
  return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

DesktopLyrics::DesktopLyrics(const NativeWindowPeers& peers, QWidget* parent) : QWidget(parent), peers_(peers) {
  base::HasPeer(peers_.lrcManager, "DesktopLyrics", "lyrics manager");
  base::HasPeer(peers_.mediaPlayer, "DesktopLyrics", "media player");
  base::HasPeer(peers_.settingsManager, "DesktopLyrics", "settings manager");
  base::HasPeer(peers_.signalManager, "DesktopLyrics", "signal hub");
  base::HasPeer(peers_.skinManager, "DesktopLyrics", "skin manager");
  // The timer must exist before initConnections, which connects its timeout; it is started in
  // showEvent.
  hoverPollTimer_ = new QTimer(this);
  hoverPollTimer_->setInterval(50);
  setObjectName(QStringLiteral("desktop_lyrics"));
  // Together with WA_Hover, set in initUI, this routes the window's own HoverMove events to
  // eventFilter for cursor shapes.
  installEventFilter(this);
  initUI();
  updateSkin();
  initConnections();
  // Puts the backward and forward buttons into the state that fits the current lyrics; later
  // changes arrive through onLrcUpdated.
  handleLrcUpdated();
}

DesktopLyrics::~DesktopLyrics() {
  hoverPollTimer_->stop();
  // The timer is stopped before it is deleted; the unlock window made in initUI is deleted here as
  // well.
  delete hoverPollTimer_;
  hoverPollTimer_ = nullptr;
  delete unlockWindow_;
}

IconButton* DesktopLyrics::makeButton(int x, const QString& tooltip) {
  // Each button uses the sprite crop at (x, 0) normally and (x, 20) on hover, 20×20 in size; for
  // example, the prev button uses (20, 0) and (20, 20).
  auto* button = new IconButton(peers_.skinManager, QLatin1String(kButtonSprite), x, 0, QLatin1String(kButtonSprite),
                                x, 20, 20, 20);
  button->setToolTip(tooltip);
  return button;
}

void DesktopLyrics::initUI() {
  backgroundLabel_ = new QLabel(this);
  backgroundLabel_->setObjectName(QStringLiteral("background-label"));
  // Presses on the background pass through to the window itself, where mousePressEvent starts a
  // move or a resize.
  backgroundLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  detailButton_ = makeButton(0, QObject::tr("Show detail page"));
  prevButton_ = makeButton(20, QObject::tr("Load previous song"));
  playPauseButton_ = makeButton(40, QObject::tr("Play"));
  // handlePlayPauseButtonClicked reads the checked state to decide between resume and pause.
  playPauseButton_->setCheckable(true);
  nextButton_ = makeButton(60, QObject::tr("Load next song"));
  settingsButton_ = makeButton(80, QObject::tr("Settings"));
  lockButton_ = makeButton(100, QObject::tr("Lock desktop lyric"));
  backwardButton_ = makeButton(120, QObject::tr("Backward 0.5s"));
  forwardButton_ = makeButton(140, QObject::tr("Forward 0.5s"));
  closeButton_ = makeButton(160, QObject::tr("Close desktop lyrics"));
  // The separators are 4 px labels whose pixmap is set later, in updateSkin.
  auto separator = []() {
    auto* label = new QLabel();
    label->setFixedWidth(4);
    return label;
  };
  separator1_ = separator();
  separator2_ = separator();
  separator3_ = separator();
  separator4_ = separator();

  auto* toolbar = new QHBoxLayout();
  toolbar->setContentsMargins(10, 10, 10, 0);
  toolbar->setSpacing(5);
  // The stretches on both sides keep the buttons centred in the row.
  toolbar->addStretch();
  for (QWidget* widget : std::initializer_list<QWidget*>{
           detailButton_, separator1_, prevButton_, playPauseButton_, nextButton_, separator2_, settingsButton_,
           lockButton_, separator3_, backwardButton_, forwardButton_, separator4_, closeButton_}) {
    toolbar->addWidget(widget);
  }
  toolbar->addStretch();
  toolbarFrame_ = new QFrame();
  toolbarFrame_->setContentsMargins(0, 0, 0, 0);
  toolbarFrame_->setLayout(toolbar);

  auto* holder_layout = new QVBoxLayout();
  holder_layout->setContentsMargins(0, 0, 0, 0);
  holder_layout->setSpacing(0);
  holder_layout->addWidget(toolbarFrame_);
  auto* holder = new QFrame();
  holder->setContentsMargins(0, 0, 0, 0);
  // This 35 px holder and the layout's 6 px bottom margin add up to kChromeHeight (41), which the
  // resize code adds to the lyric frame's height, so all three must stay in step.
  holder->setFixedHeight(35);
  holder->setAttribute(Qt::WA_TranslucentBackground);
  holder->setLayout(holder_layout);

  lrcFrame_ = new LrcCompoundFrame(peers_);
  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(6, 0, 6, 6);
  layout->setSpacing(0);
  layout->addWidget(holder);
  layout->addWidget(lrcFrame_);
  setLayout(layout);
  setContentsMargins(0, 0, 0, 0);

  unlockWindow_ = new DesktopLyricsUnlockWindow(peers_.skinManager);
  setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);
}

void DesktopLyrics::initConnections() {
  service::SignalManager* hub = peers_.signalManager;
  if (peers_.skinManager) {
    connect(peers_.skinManager, &service::SkinManager::onUpdated, this, &DesktopLyrics::updateSkin);
  }
  // The play/pause button goes to a local handler rather than straight to the hub, because whether
  // it means resume or pause depends on its checked state.
  connect(playPauseButton_, &QPushButton::clicked, this, &DesktopLyrics::handlePlayPauseButtonClicked);
  if (hub) {
    using service::SignalManager;
    connect(detailButton_, &QPushButton::clicked, hub, &SignalManager::onRequestShowDetail);
    connect(prevButton_, &QPushButton::clicked, hub, &SignalManager::onPlayPrev);
    connect(nextButton_, &QPushButton::clicked, hub, &SignalManager::onPlayNext);
    connect(settingsButton_, &QPushButton::clicked, hub, &SignalManager::onLrcRequestSettingMenu);
    connect(lockButton_, &QPushButton::clicked, hub, &SignalManager::onLrcRequestLock);
    connect(backwardButton_, &QPushButton::clicked, hub, &SignalManager::onLrcRequestBackward);
    connect(forwardButton_, &QPushButton::clicked, hub, &SignalManager::onLrcRequestForward);
    connect(closeButton_, &QPushButton::clicked, hub, &SignalManager::onLrcRequestClose);
    connect(unlockWindow_, &DesktopLyricsUnlockWindow::unlocked, hub, &SignalManager::onLrcRequestUnlock);
    // Lyric-image rendering is a round trip: the hub requests an image from the frame, and the
    // frame's result goes back through the hub.
    connect(lrcFrame_, &LrcCompoundFrame::onRenderLRCImageResult, hub, &SignalManager::onRenderLrcImageResult);
    connect(hub, &SignalManager::onRequestRenderLrcImage, lrcFrame_, &LrcCompoundFrame::renderLRCImage);
    connect(hub, &SignalManager::onSetLrcLineMode, lrcFrame_, &LrcCompoundFrame::setLrcLineMode);
    connect(hub, &SignalManager::onSetLrcColor, lrcFrame_, &LrcCompoundFrame::setLrcColor);
    connect(hub, &SignalManager::onSetLrcFont, lrcFrame_, &LrcCompoundFrame::setLrcFont);
    connect(hub, &SignalManager::onSetLrcTextAlignment, lrcFrame_, &LrcCompoundFrame::setLrcTextAlignment);
  }
  if (peers_.mediaPlayer) {
    connect(peers_.mediaPlayer, &QMediaPlayer::stateChanged, this, &DesktopLyrics::handleMediaPlayerStateChanged);
  }
  connect(lrcFrame_, &LrcCompoundFrame::lrcFontSizeChanged, this, &DesktopLyrics::handleLrcFontSizeChanged);
  if (peers_.lrcManager) {
    connect(peers_.lrcManager, &service::LrcManager::onLrcUpdated, this, &DesktopLyrics::handleLrcUpdated);
  }
  connect(hoverPollTimer_, &QTimer::timeout, this, &DesktopLyrics::handleHoverPollTimerTimeout);
}

QList<IconButton*> DesktopLyrics::toolbarButtons() const {
  return {detailButton_, prevButton_, playPauseButton_, nextButton_, settingsButton_,
          lockButton_,   backwardButton_, forwardButton_, closeButton_};
}

void DesktopLyrics::show() {
  // The window is moved before it is shown, so it first appears at the saved position.
  move(savedPosition());
  QWidget::show();
}

void DesktopLyrics::setLyricsVisible(bool visible) {
  // The flag is set first, because updateUnlockWindow and the enter handler read it.
  lyricsVisible_ = visible;
  if (visible) {
    updateUnlockWindow(locked_);
    SetStaysOnTop(this, topMost_);
    show();
  } else {
    hide();
  }
}

void DesktopLyrics::setLock(bool locked) {
  locked_ = locked;
  // Locking hides the background and the toolbar at once and turns input pass-through on, whatever
  // the hover state.
  backgroundLabel_->setVisible(!locked);
  toolbarFrame_->setVisible(!locked);
  updateUnlockWindow(locked);
  SetInputPassThrough(this, locked);
  SetStaysOnTop(this, topMost_);
}

void DesktopLyrics::setTopMost(bool topmost) {
  topMost_ = topmost;
  SetStaysOnTop(this, topMost_);
}

void DesktopLyrics::updateTooltips(const QString& prev_tooltip, const QString& play_pause_tooltip,
                                   const QString& next_tooltip) {
  prevButton_->setToolTip(prev_tooltip);
  playPauseButton_->setToolTip(play_pause_tooltip);
  nextButton_->setToolTip(next_tooltip);
}

void DesktopLyrics::handleHoverPollTimerTimeout() {
  // This compares the global cursor with the frame's geometry on each tick instead of relying on
  // enter and leave events.
  if (frameGeometry().contains(QCursor::pos())) {
    handleCursorEnterEvent();
  } else {
    handleCursorLeaveEvent();
  }
}

void DesktopLyrics::handleCursorEnterEvent() {
  // While locked, the pointer only shows or hides the unlock window, and the time marks are left
  // alone.
  if (locked_) {
    if (lyricsVisible_) {
      showUnlockWindow();
    } else {
      unlockWindow_->hide();
    }
    return;
  }
  // Clearing the leave mark makes any leave step still pending return without hiding anything.
  leaveTime_ = 0;
  // A nonzero mark means a reveal is already scheduled or done, so the 50 ms ticks do not schedule
  // another.
  if (enterTime_ > 0) {
    return;
  }
  // Only the pointer over the lyric text starts a reveal; the rest of the window does not. If it
  // leaves within 500 ms, the leave handler clears enterTime_, and the delayed step then returns.
  if (lrcFrame_->textBounds().contains(QCursor::pos())) {
    enterTime_ = nowMark();
    QTimer::singleShot(kTransitionDelayMs, this, &DesktopLyrics::handleCursorEnterEventDelay);
  }
}

void DesktopLyrics::handleCursorEnterEventDelay() {
  // Checked again because the window may have been locked during the delay.
  if (enterTime_ < 1 || locked_) {
    return;
  }
  backgroundLabel_->show();
  toolbarFrame_->show();
  // After the reveal, the window takes the mouse, so the toolbar can be clicked.
  SetInputPassThrough(this, false);
  ResetCursorShape(this);
}

void DesktopLyrics::handleCursorLeaveEvent() {
  if (locked_) {
    unlockWindow_->hide();
    return;
  }
  // Cancels a pending reveal, so a pointer that passes straight through shows nothing.
  enterTime_ = 0;
  // Only one leave step is scheduled until the pointer comes back.
  if (leaveTime_ != 0) {
    return;
  }
  leaveTime_ = nowMark();
  QTimer::singleShot(kTransitionDelayMs, this, &DesktopLyrics::handleCursorLeaveEventDelay);
}

void DesktopLyrics::handleCursorLeaveEventDelay() {
  if (leaveTime_ < 1) {
    return;
  }
  backgroundLabel_->hide();
  toolbarFrame_->hide();
  // After hiding, clicks fall through to the windows below again.
  SetInputPassThrough(this, true);
}

void DesktopLyrics::updateUnlockWindow(bool locked) {
  if (locked && lyricsVisible_) {
    showUnlockWindow();
  } else {
    unlockWindow_->hide();
  }
}

void DesktopLyrics::showUnlockWindow() {
  moveUnlockWindowAlong();
  unlockWindow_->show();
  unlockWindow_->activateWindow();
  unlockWindow_->raise();
}

void DesktopLyrics::moveUnlockWindowAlong() {
  if (unlockWindow_) {
    // The unlock window goes to the horizontal middle of the top edge; a window at (300, 300) that
    // is 600 wide puts it at (600, 300).
    unlockWindow_->move(x() + width() / 2, y());
  }
}

void DesktopLyrics::applyInputTransparent() {
  SetInputPassThrough(this, locked_);
}

bool DesktopLyrics::isCursorOverIconButton() const {
  const QPoint cursor = QCursor::pos();
  // Each IconButton descendant is compared in global coordinates, because QCursor::pos is global.
  for (IconButton* button : findChildren<IconButton*>()) {
    if (QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(cursor)) {
      return true;
    }
  }
  return false;
}

void DesktopLyrics::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->localPos().toPoint();
    // A left press on the link opens the detail page and neither moves nor resizes the window.
    if (lrcFrame_->isOnLink(p)) {
      if (peers_.signalManager) {
        emit peers_.signalManager->onRequestShowDetail();
      }
    } else {
      SetWindowType(this, kUtilityWindow);
      // Within 10 px of an edge the press resizes the window; anywhere else it moves it.
      if (IsOnEdge(this, p.x(), p.y(), kEdgeBorder)) {
        // The limits are set just before the resize and follow the current frame limits plus the
        // 41 px of chrome; for example, a frame minimum of 60 gives a minimum height of 101.
        setMinimumSize(kMinimumWidth, lrcFrame_->minimumFrameHeight() + kChromeHeight);
        setMaximumSize(kMaximumWidth, lrcFrame_->maximumFrameHeight() + kChromeHeight);
        ResizeFromEdge(this, p.x(), p.y(), kEdgeBorder);
      } else {
        MoveWindow(this);
      }
    }
  }
  // The base handler runs for every button, including presses that are handled above.
  QWidget::mousePressEvent(event);
}

void DesktopLyrics::mouseReleaseEvent(QMouseEvent* event) {
  SetWindowType(this, kUtilityWindow);
  QWidget::mouseReleaseEvent(event);
}

bool DesktopLyrics::eventFilter(QObject* watched, QEvent* event) {
  // The cursor shape is chosen by precedence: a hand over the link; the current shape left alone
  // over a button; an edge cursor near an edge; otherwise the move cursor.
  if (watched == this && event->type() == QEvent::HoverMove) {
    const QPoint p = static_cast<QHoverEvent*>(event)->posF().toPoint();
    if (lrcFrame_->isOnLink(p)) {
      SetCursorShape(this, kHandCursor);
    } else if (!isCursorOverIconButton()) {
      if (!SetEdgeCursor(this, p.x(), p.y(), kEdgeBorder)) {
        SetCursorShape(this, kMoveCursor);
      }
    }
  }
  // The event is never consumed, so hover handling carries on as usual.
  return QWidget::eventFilter(watched, event);
}

void DesktopLyrics::wheelEvent(QWheelEvent* event) {
  const Qt::MouseButtons buttons = event->buttons();
  int button = 0;
  // Exact comparisons, so a wheel turned with no button, or with several buttons held, reports
  // button 0.
  if (buttons == Qt::LeftButton) {
    button = 1;
  } else if (buttons == Qt::RightButton) {
    button = 3;
  } else if (buttons == Qt::MiddleButton) {
    button = 2;
  }
  const QPoint delta = event->angleDelta();
  if (peers_.signalManager) {
    // The vertical angle delta goes in the second and fourth arguments and the horizontal delta in
    // the third.
    emit peers_.signalManager->onLrcRequestMouseScroll(button, delta.y(), delta.x(), delta.y());
  }
  QWidget::wheelEvent(event);
}

void DesktopLyrics::moveEvent(QMoveEvent* event) {
  if (peers_.settingsManager) {
    // Every move is saved, so savedPosition finds the last place on the next show.
    peers_.settingsManager->setValue(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey), pos());
  }
  moveUnlockWindowAlong();
  QWidget::moveEvent(event);
}

void DesktopLyrics::resizeEvent(QResizeEvent* event) {
  // The background label is not in the layout, so it is sized to the window here.
  backgroundLabel_->resize(size());
  QWidget::resizeEvent(event);
  // Pass-through is applied again after a resize, following the lock state.
  SetInputPassThrough(this, locked_);
  moveUnlockWindowAlong();
}

void DesktopLyrics::closeEvent(QCloseEvent* event) {
  // Close requests are always ignored, so the window can only be hidden by code such as
  // setLyricsVisible.
  event->ignore();
}

void DesktopLyrics::showEvent(QShowEvent* event) {
  // Hover polling runs only while the window is shown and stops in hideEvent.
  hoverPollTimer_->start();
  SetWindowType(this, kUtilityWindow);
  SetSkipTaskbar(this);
  SetStaysOnTop(this, topMost_);
  QWidget::showEvent(event);
}

void DesktopLyrics::hideEvent(QHideEvent* event) {
  hoverPollTimer_->stop();
  QWidget::hideEvent(event);
}

// The stored position when a screen still shows it, else the built-in one. Should that
// be off every screen too (a small screen), the window goes to the primary screen's
// corner, so it is never placed where nobody can reach it.
QPoint DesktopLyrics::savedPosition() const {
  // (300, 300) is used only when there is no settings manager; otherwise the stored value replaces
  // it.
  QPoint position(300, 300);
  if (peers_.settingsManager) {
    position = peers_.settingsManager->value(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey)).toPoint();
    auto visible = [](const QPoint& point) {
      for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(point)) {
          return true;
        }
      }
      return false;
    };
    if (!visible(position)) {
      position = peers_.settingsManager->defaultValue(QLatin1String(kSettingsGroup), QLatin1String(kPositionKey))
                     .toPoint();
      // The primary screen is checked for null before its geometry is used.
      if (!visible(position) && QGuiApplication::primaryScreen()) {
        position = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
      }
    }
  }
  return position;
}

void DesktopLyrics::handleLrcFontSizeChanged() {
  // The width is kept and the height follows the frame; for example, a frame of 80 gives a window
  // of 121.
  resize(width(), lrcFrame_->height() + kChromeHeight);
}

void DesktopLyrics::handleLrcUpdated() {
  // Without a lyrics manager, the lyrics count as untimed.
  const bool untimed = !peers_.lrcManager || peers_.lrcManager->hasNoTimedLines();
  backwardButton_->setEnabled(!untimed);
  forwardButton_->setEnabled(!untimed);
  const QString sprite = QLatin1String(kButtonSprite);
  if (untimed) {
    // Untimed lyrics use row 60 for both the normal and the hover crop, so the disabled buttons do
    // not change on hover.
    backwardButton_->updateIconPaths(sprite, 120, 60, sprite, 120, 60);
    forwardButton_->updateIconPaths(sprite, 140, 60, sprite, 140, 60);
  } else {
    backwardButton_->updateIconPaths(sprite, 120, 0, sprite, 120, 20);
    forwardButton_->updateIconPaths(sprite, 140, 0, sprite, 140, 20);
  }
}

void DesktopLyrics::handleMediaPlayerStateChanged(QMediaPlayer::State state) {
  const QString sprite = QLatin1String(kButtonSprite);
  if (state == QMediaPlayer::PlayingState) {
    playPauseButton_->updateIconPaths(sprite, 180, 0, sprite, 180, 20);
    // Playing leaves the button checked; a click unchecks it before clicked is emitted, so
    // handlePlayPauseButtonClicked then requests a pause.
    playPauseButton_->setChecked(true);
  } else {
    playPauseButton_->updateIconPaths(sprite, 40, 0, sprite, 40, 20);
    playPauseButton_->setChecked(false);
  }
}

void DesktopLyrics::handlePlayPauseButtonClicked() {
  if (!peers_.signalManager) {
    return;
  }
  if (playPauseButton_->isChecked()) {
    emit peers_.signalManager->onRequestResume();
  } else {
    emit peers_.signalManager->onRequestPause();
  }
}

void DesktopLyrics::updateSkin() {
  if (!peers_.skinManager) {
    return;
  }
  // One pixmap is loaded and shared by all four separators; updateSkin runs again on every skin
  // update.
  const QPixmap separator(peers_.skinManager->resolveSkinPath(QStringLiteral("SKIN_ROOT/lrc/seperator.png")));
  for (QLabel* label : {separator1_, separator2_, separator3_, separator4_}) {
    label->setPixmap(separator);
  }
  setStyleSheet(peers_.skinManager->loadStyleSheet(QStringLiteral(":/styles/desktop-lyrics.css")));
}

}  // namespace ui
