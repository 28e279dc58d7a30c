/*
 * Shows a button whose normal and hover icons are crops of two skin sprites, each cut at its own
 * offset and at the button's fixed size. The sprites are resolved again through the skin manager
 * on construction, on updateIconPaths and on every skin update. Enter and leave events swap
 * between the two stored icons.
 */
#include "ui/views/icon_button.h"

#include "base/required_peer.h"
#include "service/skin_manager.h"

namespace ui {

IconButton::IconButton(service::SkinManager* skin, const QString& icon_path, int offset_x, int offset_y,
                       const QString& hover_icon_path, int hover_offset_x, int hover_offset_y, int width,
                       int height, QWidget* parent)
    : FlatButton(parent),
      skin_(skin),
      icon_path_(icon_path),
      offset_x_(offset_x),
      offset_y_(offset_y),
      hover_icon_path_(hover_icon_path),
      hover_offset_x_(hover_offset_x),
      hover_offset_y_(hover_offset_y),
      width_(width),
      height_(height) {
  base::HasPeer(skin_, "IconButton", "skin manager");
  setFlat(true);
  updateButtonStyle();
  // Icon size and widget size both follow width_ and height_, so a crop fills the button exactly.
  setIconSize(QSize(width_, height_));
  setFixedSize(width_, height_);
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &IconButton::updateButtonStyle);
  }
}

QPixmap IconButton::normalPixmap() const {
  // Taken from the stored icon, so a sprite the skin lacks gives a null pixmap.
  return normal_icon_.pixmap(QSize(width_, height_), QIcon::Normal, QIcon::Off);
}

void IconButton::updateIconPaths(const QString& icon_path, int offset_x, int offset_y,
                                 const QString& hover_icon_path, int hover_offset_x, int hover_offset_y) {
  icon_path_ = icon_path;
  offset_x_ = offset_x;
  offset_y_ = offset_y;
  hover_icon_path_ = hover_icon_path;
  hover_offset_x_ = hover_offset_x;
  hover_offset_y_ = hover_offset_y;
  // All six values are stored before rebuilding, so the crops use the new offsets together with
  // the new paths.
  updateButtonStyle();
}

void IconButton::updateButtonStyle() {
  if (!skin_) {
    return;
  }
  // A sprite the skin lacks loads as a null pixmap, whose crops are empty icons.
  setCrops(QPixmap(skin_->resolveSkinPath(icon_path_)), QPixmap(skin_->resolveSkinPath(hover_icon_path_)));
}

void IconButton::setCrops(const QPixmap& normal_sprite, const QPixmap& hover_sprite) {
  normal_icon_ = QIcon(normal_sprite.isNull() ? QPixmap()
                                              : normal_sprite.copy(offset_x_, offset_y_, width_, height_));
  hover_icon_ = QIcon(hover_sprite.isNull() ? QPixmap()
                                            : hover_sprite.copy(hover_offset_x_, hover_offset_y_, width_, height_));
  // A rebuild shows the normal icon even while the pointer is over the button; the hover icon
  // returns on the next enter.
  setIcon(normal_icon_);
}

void IconButton::enterEvent(QEvent* event) {
  setIcon(hover_icon_);
  FlatButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  setIcon(normal_icon_);
  FlatButton::leaveEvent(event);
}

}  // namespace ui
