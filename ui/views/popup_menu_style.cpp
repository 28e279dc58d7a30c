/*
 * Paints native popup menus from skin pictures through a proxy style. drawControl sends menu items
 * and scrollers to private painters and leaves every other element to the base style.
 * sizeFromContents, pixelMetric and styleHint fix item heights, the scroller height and menu
 * behaviour. A normal item is drawn in layers: background, icon, label, then submenu arrow and
 * check mark. Each layer reads pictures through skinPicture, and a missing picture falls back to
 * palette colours or the base style. Horizontal positions are measured from the painter's x 0, not
 * from the item's left edge.
 */
#include "ui/views/popup_menu_style.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionMenuItem>
#include <QTransform>

#include "ui/views/menu_skin.h"

namespace ui {

namespace {

constexpr char kItemPicture[] = "SKIN_ROOT/menu/item.png";
constexpr char kHoverPicture[] = "SKIN_ROOT/menu/hover.png";
constexpr char kSeparatorPicture[] = "SKIN_ROOT/menu/separator.png";
constexpr char kSubMenuPicture[] = "SKIN_ROOT/menu/sub_icon.png";
// The menu builder stores the check mark here; every checked item shows this one.
constexpr char kCheckedIconKey[] = "menu_checked_icon";

// These heights take effect through sizeFromContents and pixelMetric; submenu items keep the base
// style's height.
constexpr int kItemHeight = 28;
constexpr int kSeparatorHeight = 3;
constexpr int kScrollerHeight = 15;
constexpr int kIconSize = 18;
// On a 200 px item the width term is 199, so the label ends at x 170 and the arrow or check mark
// starts at x 171.
constexpr int kIconLeft = 13;
constexpr int kLabelLeft = 48;
constexpr int kLabelRightMargin = 29;
constexpr int kIndicatorRightMargin = 28;
constexpr int kLabelPixelSize = 12;

// Returns the option as a menu item option only when its type and version confirm it, so the
// static_cast never reinterprets another option type. Null input gives null.
const QStyleOptionMenuItem* menuItemOption(const QStyleOption* option) {
  if (!option || option->version < 1 || option->type != QStyleOption::SO_MenuItem) {
    return nullptr;
  }
  return static_cast<const QStyleOptionMenuItem*>(option);
}

// Left and top of a picture of `size` at absolute x, centred vertically in the item.
QPoint centredAt(const QRect& rect, int x, const QSize& size) {
  // For a rect with top 56 and height 28, an 18 px icon gets y = 56 + (28 - 18) / 2 = 61.
  return QPoint(x, rect.top() + (rect.height() - size.height()) / 2);
}

}  // namespace

// The skin may be null. It is kept as a plain pointer and is not deleted by this class.
PopupMenuStyle::PopupMenuStyle(const MenuSkin* skin) : QProxyStyle(), skin_(skin) {}

// Without a skin every picture is null, which each painter treats as a missing picture.
QPixmap PopupMenuStyle::skinPicture(const char* skin_path) const {
  return skin_ ? skin_->picture(QString::fromLatin1(skin_path)) : QPixmap();
}

// Scroller strips are 15 px high, and menus get no desktop frame width.
int PopupMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuScrollerHeight: return kScrollerHeight;
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

// Returning 1 turns on menu scrolling, drawn by drawMenuScroller, and search by typing.
int PopupMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* return_data) const {
  switch (hint) {
    case SH_Menu_Scrollable:
    case SH_Menu_KeyboardSearch: return 1;
    default: return QProxyStyle::styleHint(hint, option, widget, return_data);
  }
}

QSize PopupMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
  // Starts from the base size so the width still follows the label text. Only the height is fixed,
  // and contents other than menu items pass through untouched.
  QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
  const QStyleOptionMenuItem* item = type == CT_MenuItem ? menuItemOption(option) : nullptr;
  if (!item) {
    return base;
  }
  if (item->menuItemType == QStyleOptionMenuItem::Normal) {
    base.setHeight(kItemHeight);
  } else if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    base.setHeight(kSeparatorHeight);
  }
  return base;
}

void PopupMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  switch (element) {
    case CE_MenuItem: drawMenuItem(option, painter, widget); break;
    case CE_MenuScroller: drawMenuScroller(option, painter); break;
    default: QProxyStyle::drawControl(element, option, painter, widget); break;
  }
}

void PopupMenuStyle::drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  const QStyleOptionMenuItem* item = menuItemOption(option);
  if (!item) {
    return;
  }
  // Separators return early, so they never get an icon, label or indicator. Without a picture they
  // get a window-coloured fill with a Mid-coloured line across the centre.
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    const QPixmap separator = skinPicture(kSeparatorPicture);
    if (!separator.isNull()) {
      painter->drawPixmap(QRectF(item->rect), separator, QRectF());
    } else {
      painter->fillRect(item->rect, item->palette.window());
      painter->setPen(item->palette.color(QPalette::Mid));
      const int y = item->rect.center().y();
      painter->drawLine(item->rect.left(), y, item->rect.right(), y);
    }
    return;
  }
  // The background goes first because every later layer is drawn over it.
  itemBackground(item, painter);
  drawItemIcon(item, painter);
  drawItemLabel(item, painter);
  // The submenu arrow and the check mark share one column, 28 px in from the item's right end.
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    drawSubMenuArrow(item, painter, widget);
  }
  if (item->checked) {
    drawCheckMark(item, painter);
  }
}

void PopupMenuStyle::itemBackground(const QStyleOptionMenuItem* item, QPainter* painter) const {
  const bool selected = item->state & State_Selected;
  const QPixmap background = skinPicture(selected ? kHoverPicture : kItemPicture);
  if (!background.isNull()) {
    painter->drawPixmap(QRectF(item->rect), background, QRectF());
  } else {
    painter->fillRect(item->rect, selected ? item->palette.highlight() : item->palette.window());
  }
}

QPixmap PopupMenuStyle::iconPixmap(const QStyleOptionMenuItem* item) const {
  // Active takes precedence over Selected, and Selected over Enabled. An item with none of these
  // draws its icon in Disabled mode.
  QIcon::Mode mode = QIcon::Disabled;
  if (item->state & State_Active) {
    mode = QIcon::Active;
  } else if (item->state & State_Selected) {
    mode = QIcon::Selected;
  } else if (item->state & State_Enabled) {
    mode = QIcon::Normal;
  }
  const QIcon::State state = (item->state & State_On) ? QIcon::On : QIcon::Off;
  return item->icon.pixmap(kIconSize, kIconSize, mode, state);
}

void PopupMenuStyle::drawItemIcon(const QStyleOptionMenuItem* item, QPainter* painter) const {
  const QPixmap icon = iconPixmap(item);
  // An item without an icon draws nothing here; the label keeps its fixed x of 48.
  if (!icon.isNull()) {
    painter->drawPixmap(centredAt(item->rect, kIconLeft, icon.size()), icon);
  }
}

void PopupMenuStyle::drawItemLabel(const QStyleOptionMenuItem* item, QPainter* painter) const {
  const QRect& r = item->rect;
  const QRect label(QPoint(kLabelLeft, r.top()), QPoint((r.right() - r.left()) - kLabelRightMargin, r.bottom()));
  painter->save();
  // Falls back to the palette's text colour when there is no skin or the skin's colour is invalid.
  QColor colour = skin_ ? skin_->menuTextColor() : QColor();
  if (!colour.isValid()) {
    colour = item->palette.color(QPalette::Text);
  }
  painter->setPen(colour);
  // A default-constructed font at 12 px is used, not the item's own font.
  QFont font;
  font.setPixelSize(kLabelPixelSize);
  painter->setFont(font);
  // No mnemonic or markup flag: the text is drawn exactly as given.
  painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, item->text);
  painter->restore();
}

void PopupMenuStyle::drawSubMenuArrow(const QStyleOptionMenuItem* item, QPainter* painter,
                                      const QWidget* widget) const {
  const QRect& r = item->rect;
  const QPixmap arrow = skinPicture(kSubMenuPicture);
  if (!arrow.isNull()) {
    painter->drawPixmap(centredAt(r, (r.right() - r.left()) - kIndicatorRightMargin, arrow.size()), arrow);
    return;
  }
  // Copies the item's state and palette into a plain option and draws the base style's right arrow
  // in a 9 by 9 box in the same column.
  QStyleOption indicator(*item);
  indicator.rect = QRect(centredAt(r, (r.right() - r.left()) - kIndicatorRightMargin, QSize(9, 9)), QSize(9, 9));
  QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &indicator, painter, widget);
}

void PopupMenuStyle::drawCheckMark(const QStyleOptionMenuItem* item, QPainter* painter) const {
  QPixmap check;
  // The check mark comes only from the pixmap cache. When that entry is absent, checked items are
  // drawn without a mark.
  if (!QPixmapCache::find(QLatin1String(kCheckedIconKey), &check) || check.isNull()) {
    return;
  }
  const QRect& r = item->rect;
  painter->drawPixmap(centredAt(r, (r.right() - r.left()) - kIndicatorRightMargin, check.size()), check);
}

QPixmap PopupMenuStyle::scrollerArrow(const QStyleOption* option) const {
  // When the skin lacks the submenu picture, the scroller shows only its background.
  const QPixmap arrow = skinPicture(kSubMenuPicture);
  if (arrow.isNull()) {
    return arrow;
  }
  // Turned a quarter (clockwise for the lower scroller), then stretched.
  QTransform transform;
  transform.scale(1.5, 0.8);
  transform.rotate((option->state & State_DownArrow) ? 90 : -90);
  return arrow.transformed(transform, Qt::SmoothTransformation);
}

// The arrow is centred: on a 200 by 15 strip, a 10 by 6 arrow is drawn at left + 95, top + 4.
void PopupMenuStyle::drawMenuScroller(const QStyleOption* option, QPainter* painter) const {
  const QRect& r = option->rect;
  const QPixmap background = skinPicture(kItemPicture);
  if (!background.isNull()) {
    painter->drawPixmap(QRectF(r), background, QRectF());
  } else {
    painter->fillRect(r, option->palette.window());
  }
  const QPixmap arrow = scrollerArrow(option);
  if (!arrow.isNull()) {
    painter->drawPixmap(r.left() + (r.width() - arrow.width()) / 2, r.top() + (r.height() - arrow.height()) / 2,
                        arrow);
  }
}

}  // namespace ui
