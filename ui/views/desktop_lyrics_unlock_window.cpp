/*
 * Builds a small frameless, translucent window holding one unlock button over a background label.
 * It styles itself from the skin manager's stylesheet and restyles whenever the skin manager
 * reports an update. A click on the button is forwarded as the unlocked signal. Each show
 * reapplies the window type and the taskbar hint through the X11 helpers.
 */
#include "ui/views/desktop_lyrics_unlock_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/required_peer.h"
#include "service/skin_manager.h"
#include "ui/views/flat_button.h"
#include "ui/views/native_window_peers.h"
#include "ui/x11_util.h"

namespace ui {

namespace {
constexpr int kDockWindow = 2;
}  // namespace

DesktopLyricsUnlockWindow::DesktopLyricsUnlockWindow(service::SkinManager* skin, QWidget* parent)
    : QFrame(parent), skin_(skin) {
  base::HasPeer(skin_, "DesktopLyricsUnlockWindow", "skin manager");
  setObjectName(QStringLiteral("unlock-window"));
  // The label is not put in the layout. It is created before the button so it stacks below it, and
  // resizeEvent keeps it covering the whole frame.
  backgroundLabel_ = new QLabel(this);
  backgroundLabel_->setObjectName(QStringLiteral("background-label"));
  backgroundLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  unlockButton_ = new FlatButton();
  unlockButton_->setObjectName(QStringLiteral("unlock-button"));
  unlockButton_->setFixedSize(21, 20);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(unlockButton_, 132);
  auto* column = new QVBoxLayout();
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  setLayout(column);
  setContentsMargins(0, 0, 0, 0);
  setFixedSize(40, 36);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowFlags(Qt::FramelessWindowHint);
  // Styling runs once here so the window has its look before the first skin update arrives.
  updateSkin();
  connect(unlockButton_, &QPushButton::clicked, this, &DesktopLyricsUnlockWindow::unlocked);
  // Without a skin manager no update is connected and updateSkin does nothing, so the window keeps
  // Qt's default look.
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &DesktopLyricsUnlockWindow::updateSkin);
  }
}

void DesktopLyricsUnlockWindow::updateSkin() {
  if (skin_) {
    setStyleSheet(skin_->loadStyleSheet(QStringLiteral(":/styles/desktop-lyrics-unlock-window.css")));
  }
}

void DesktopLyricsUnlockWindow::showEvent(QShowEvent* event) {
  // Set on every show, when the native window already exists, before the base handling runs.
  SetWindowType(this, kDockWindow);
  SetSkipTaskbar(this);
  QFrame::showEvent(event);
}

void DesktopLyricsUnlockWindow::resizeEvent(QResizeEvent* event) {
  backgroundLabel_->resize(size());
  QFrame::resizeEvent(event);
}

}  // namespace ui
