#pragma once

#include "ui/views/icon_button.h"

namespace ui {

// An IconButton over the mini player's sprite that, where the skin ships the
// recolourable sprite "btn/color_btns.png", paints it in the skin's theme colour.
class ColoredIconButton : public IconButton {
  Q_OBJECT

 public:
  ColoredIconButton(service::SkinManager* skin, int offset_x, int offset_y, int hover_offset_x, int hover_offset_y,
                    int width, int height, QWidget* parent = nullptr);

  // Switches the crops (play and pause of one button), keeping the size.
  void updateIconOffsets(int offset_x, int offset_y, int hover_offset_x, int hover_offset_y);

  // How many times the shared sprite has been recoloured in this process.
  static int recolorCount();

 protected slots:
  void updateColoredStyle();
};

}  // namespace ui
