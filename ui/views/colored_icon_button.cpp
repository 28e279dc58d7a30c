#include "ui/views/colored_icon_button.h"

#include <QFile>
#include <QImage>

#include "service/skin_manager.h"

namespace ui {

namespace {

const char kSpritePath[] = "SKIN_ROOT/btn/collection.png";
const char kColoredSpritePath[] = "SKIN_ROOT/btn/color_btns.png";

// One recoloured sprite for every coloured button, made once per theme colour.
struct SharedSprite {
  QImage image;
  QColor color;  // starts unset, as the theme colour does
  int recolors = 0;
};

SharedSprite& sharedSprite() {
  static SharedSprite sprite;
  return sprite;
}

// Every visible pixel takes the colour's red, green and blue and keeps its own alpha,
// so the anti-aliased edges stay.
void recolor(QImage* image, const QColor& color) {
  *image = image->convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image->height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
    for (int x = 0; x < image->width(); ++x) {
      const int alpha = qAlpha(line[x]);
      if (alpha != 0) {
        line[x] = qRgba(color.red(), color.green(), color.blue(), alpha);
      }
    }
  }
}

}  // namespace

ColoredIconButton::ColoredIconButton(service::SkinManager* skin, int offset_x, int offset_y, int hover_offset_x,
                                     int hover_offset_y, int width, int height, QWidget* parent)
    : IconButton(skin, QLatin1String(kSpritePath), offset_x, offset_y, QLatin1String(kSpritePath), hover_offset_x,
                 hover_offset_y, width, height, parent) {
  updateColoredStyle();
  if (skin_) {
    connect(skin_, &service::SkinManager::onUpdated, this, &ColoredIconButton::updateColoredStyle);
  }
}

void ColoredIconButton::updateIconOffsets(int offset_x, int offset_y, int hover_offset_x, int hover_offset_y) {
  updateIconPaths(icon_path_, offset_x, offset_y, hover_icon_path_, hover_offset_x, hover_offset_y);
  updateColoredStyle();
}

int ColoredIconButton::recolorCount() {
  return sharedSprite().recolors;
}

void ColoredIconButton::updateColoredStyle() {
  if (!skin_) {
    return;
  }
  const QString path = skin_->resolveSkinPath(QLatin1String(kColoredSpritePath));
  // Without a theme colour there is nothing to paint the sprite in: the plain crops
  // keep the buttons visible.
  if (!QFile::exists(path) || !skin_->themeColor.isValid()) {
    updateButtonStyle();
    return;
  }
  SharedSprite& sprite = sharedSprite();
  if (skin_->themeColor != sprite.color) {
    sprite.color = skin_->themeColor;
    sprite.image = QImage(path);
    recolor(&sprite.image, sprite.color);
    ++sprite.recolors;
  }
  const QPixmap pixmap = QPixmap::fromImage(sprite.image);
  setCrops(pixmap, pixmap);
}

}  // namespace ui
