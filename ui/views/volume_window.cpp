/*
 * Pops up a small skinned volume slider beside a button and turns left-button drags across it into
 * volumes from 0 to 100. popup() decides whether the window sits below or above the anchor and
 * records that in below_. updateSkin() reads below_ to pick the background, and updateSlider()
 * reads it for the rail's y, so popup() sets it before redrawing either. Leaving the window or
 * losing activation hides it.
 */
#include "ui/views/volume_window.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QtMath>

#include "base/required_peer.h"
#include "service/skin_manager.h"
#include "ui/views/native_window_peers.h"
#include "ui/x11_util.h"

namespace ui {

namespace {
constexpr int kDockWindow = 2;
}  // namespace

VolumeWindow::VolumeWindow(service::SkinManager* skin, QWidget* parent) : QFrame(parent), skin_(skin) {
  base::HasPeer(skin_, "VolumeWindow", "skin manager");
  setObjectName(QStringLiteral("volume_window"));
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("background"));
  background_->move(0, 0);
  rail_ = new QLabel(this);
  rail_->setObjectName(QStringLiteral("rail"));
  rail_->resize(120, 22);
  rail_->move(2, 6);
  slide_ = new QLabel(this);
  slide_->setObjectName(QStringLiteral("slide"));
  slide_->setFixedSize(32, 22);
  setFixedSize(124, 48);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  updateSkin();
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &VolumeWindow::updateSkin);
  }
}

void VolumeWindow::setVolume(int volume) {
  // Out-of-range values are clamped first, so setVolume(150) stores 100. An unchanged value skips
  // the redraw, and nothing is emitted here.
  const int clamped = qBound(0, volume, 100);
  if (clamped != volume_) {
    volume_ = clamped;
    updateSlider();
  }
}

void VolumeWindow::updateSlider() {
  // The slide travels 87 pixels: volume 50 gives a = 43 (43.5 truncated), a rail 59 pixels wide
  // and the slide's left edge at x 45.
  const int a = static_cast<int>(volume_ * 87 / 100.0);
  const int y = below_ ? 13 : 6;
  rail_->setGeometry(2, y, a + 16, 22);
  slide_->move(a + 2, y);
}

void VolumeWindow::popup(const QPoint& anchor) {
  int top;
  // An anchor at y 60 or less has no room above, so the window goes 25 pixels under it. Otherwise
  // its 48-pixel height ends at the anchor's y. Either way, x - 62 centres the 124-pixel-wide
  // window on the anchor.
  if (anchor.y() <= 60) {
    below_ = true;
    top = anchor.y() + 25;
  } else {
    below_ = false;
    top = anchor.y() - 48;
  }
  move(anchor.x() - 62, top);
  const int y = below_ ? 13 : 6;
  rail_->move(2, y);
  slide_->move(slide_->x(), y);
  updateSkin();
  updateSlider();
  SetWindowType(this, kDockWindow);
  SetSkipTaskbar(this);
  SetStaysOnTop(this, true);
  show();
}

void VolumeWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    mouseMoveEvent(event);
  }
  QFrame::mousePressEvent(event);
}

void VolumeWindow::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    const int x = qRound(event->localPos().x());
    int volume;
    // Pointer x from 20 to 107 maps linearly onto 0..100: x = 63 gives 100 * 43 / 87 = 49 after
    // truncation. Any x up to 19 reads 0 and any x from 108 reads 100, so the ends meet the middle
    // range without a jump.
    if (x - 16 > 91) {
      volume = 100;
    } else if (x - 16 <= 3) {
      volume = 0;
    } else {
      volume = static_cast<int>(100 * (x - 20) / 87.0);
    }
    emit volumeChanged(volume);
    setVolume(volume);
  }
  QFrame::mouseMoveEvent(event);
}

void VolumeWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QFrame::mouseReleaseEvent(event);
}

bool VolumeWindow::event(QEvent* event) {
  if (event->type() == QEvent::Leave) {
    if (!geometry().contains(QCursor::pos())) {
      hide();
    }
  } else if (event->type() == QEvent::WindowDeactivate) {
    hide();
  }
  return QFrame::event(event);
}

void VolumeWindow::updateSkin() {
  if (!skin_) {
    return;
  }
  const QString background = below_ ? QStringLiteral("SKIN_ROOT/mini/volume/background_bottom.png")
                                    : QStringLiteral("SKIN_ROOT/mini/volume/background.png");
  background_->setPixmap(QPixmap(skin_->resolveSkinPath(background)));
  background_->adjustSize();
  rail_->setPixmap(QPixmap(skin_->resolveSkinPath(QStringLiteral("SKIN_ROOT/mini/volume/rail.png"))));
  setStyleSheet(skin_->loadStyleSheet(QStringLiteral(":/styles/volume-window.css")));
}

}  // namespace ui
