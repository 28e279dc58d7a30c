#pragma once

#include <functional>

#include "ui/views/menu_skin.h"

namespace ui {

// The menu skin of a skin source that names pictures by resolving "SKIN_ROOT" paths to
// files (as the skin manager does): each picture is loaded from its resolved path at
// every paint (the pixmap loader's cache keeps that cheap), so a skin switch shows in
// the next paint.
class SkinPathMenuSkin : public MenuSkin {
 public:
  // resolve: the file path of a skin path in the current skin; text_color: the current
  // skin's menu text colour.
  SkinPathMenuSkin(std::function<QString(const QString&)> resolve, std::function<QColor()> text_color);

  QPixmap picture(const QString& skin_path) const override;
  QColor menuTextColor() const override;

 private:
  std::function<QString(const QString&)> resolve_;
  std::function<QColor()> text_color_;
};

}  // namespace ui
