#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace ui {

// What the popup menus read of the current skin, asked afresh at every paint so that a
// skin change shows in the next menu. The skin manager stands behind it in the program.
class MenuSkin {
 public:
  virtual ~MenuSkin() = default;

  // The picture a skin path names ("SKIN_ROOT/menu/item.png"); null when the current
  // skin has none.
  virtual QPixmap picture(const QString& skin_path) const = 0;
  // The colour of menu labels.
  virtual QColor menuTextColor() const = 0;
};

}  // namespace ui
