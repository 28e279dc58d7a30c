#include "ui/views/skin_path_menu_skin.h"

namespace ui {

SkinPathMenuSkin::SkinPathMenuSkin(std::function<QString(const QString&)> resolve,
                                   std::function<QColor()> text_color)
    : resolve_(std::move(resolve)), text_color_(std::move(text_color)) {}

QPixmap SkinPathMenuSkin::picture(const QString& skin_path) const {
  // A missing file gives a null pixmap, which the style replaces quietly.
  return resolve_ ? QPixmap(resolve_(skin_path)) : QPixmap();
}

QColor SkinPathMenuSkin::menuTextColor() const {
  return text_color_ ? text_color_() : QColor();
}

}  // namespace ui
