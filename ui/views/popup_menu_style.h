#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;

namespace ui {

class MenuSkin;

// The look of the native popup menus: items, separators, submenu arrows and scrollers
// are painted from the current skin's pictures, labels in the skin's menu text colour;
// everything else is the platform's default style. A picture the skin lacks falls back
// to the palette (backgrounds, separator) or the base style's arrow, so a menu always
// stays readable. Holds no state; main thread only.
class PopupMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // skin: what the pictures and the text colour are read from; without one the menu is
  // drawn in the palette's colours.
  explicit PopupMenuStyle(const MenuSkin* skin);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* return_data = nullptr) const override;

 private:
  void drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  void itemBackground(const QStyleOptionMenuItem* item, QPainter* painter) const;
  void drawItemIcon(const QStyleOptionMenuItem* item, QPainter* painter) const;
  QPixmap iconPixmap(const QStyleOptionMenuItem* item) const;
  void drawItemLabel(const QStyleOptionMenuItem* item, QPainter* painter) const;
  void drawSubMenuArrow(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
  void drawCheckMark(const QStyleOptionMenuItem* item, QPainter* painter) const;
  void drawMenuScroller(const QStyleOption* option, QPainter* painter) const;
  QPixmap scrollerArrow(const QStyleOption* option) const;
  QPixmap skinPicture(const char* skin_path) const;

  const MenuSkin* skin_;
};

}  // namespace ui
