#include <QAction>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTest>

#include "service/popup_menu_manager.h"
#include "tests/common/own_display.h"
#include "tests/desktop_input/desktop_input_test.h"
#include "ui/views/popup_menu_style.h"

using namespace desktop_input;

namespace {

const QColor kItem(30, 60, 90);
const QColor kHover(200, 40, 40);
const QColor kSeparator(20, 160, 20);
const QColor kArrow(240, 200, 0);
const QColor kText(250, 250, 250);

bool near(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Paints one menu item of the given kind as a menu would, into a fresh image.
QImage paintItem(const QStyle& style, QStyleOptionMenuItem::MenuItemType type, bool selected, bool checked,
                 const QSize& size = QSize(200, 28)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QStyleOptionMenuItem option;
  option.rect = QRect(QPoint(0, 0), size);
  option.menuItemType = type;
  option.text = QStringLiteral("Play");
  option.checked = checked;
  option.checkType = QStyleOptionMenuItem::NonExclusive;
  option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
  option.palette = QApplication::palette();
  QPainter painter(&image);
  style.drawControl(QStyle::CE_MenuItem, &option, &painter);
  return image;
}

// Whether any pixel of the columns [from, to] has the colour.
bool columnsHave(const QImage& image, int from, int to, const QColor& colour) {
  for (int x = from; x <= to; ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (near(image.pixelColor(x, y), colour)) return true;
    }
  }
  return false;
}

}  // namespace

// Item heights, scrollers and the hints the menus rely on.
void DesktopInputTest::styleSizes() {
  const ColourSkin skin = ColourSkin::standard();
  ui::PopupMenuStyle style(&skin);
  QCOMPARE(style.pixelMetric(QStyle::PM_MenuScrollerHeight), 15);
  QCOMPARE(style.pixelMetric(QStyle::PM_MenuDesktopFrameWidth), 0);
  QCOMPARE(style.styleHint(QStyle::SH_Menu_Scrollable), 1);
  QCOMPARE(style.styleHint(QStyle::SH_Menu_KeyboardSearch), 1);

  QMenu menu;
  menu.setStyle(&style);
  QAction* item = menu.addAction(QStringLiteral("Play"));
  QAction* line = menu.addSeparator();
  QAction* entry = menu.addMenu(new QMenu(QStringLiteral("Mode"), &menu));
  QMenu plain;
  plain.addAction(QStringLiteral("Play"));
  QAction* plain_entry = plain.addMenu(new QMenu(QStringLiteral("Mode"), &plain));
  QCOMPARE(menu.actionGeometry(item).height(), 28);
  QCOMPARE(menu.actionGeometry(line).height(), 3);
  // A submenu entry keeps the base style's height.
  QCOMPARE(menu.actionGeometry(entry).height(), plain.actionGeometry(plain_entry).height());

  // The scrollers: the item picture with the arrow turned (up or down) and stretched.
  for (bool down : {false, true}) {
    QImage image(120, 15, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QStyleOption option;
    option.rect = image.rect();
    option.state = down ? QStyle::State_DownArrow : QStyle::State_None;
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuScroller, &option, &painter);
    painter.end();
    QVERIFY(near(image.pixelColor(2, 2), kItem));
    QVERIFY(near(image.pixelColor(60, 7), kArrow));
    // The 6 x 10 arrow turned and stretched is 15 wide and 5 high.
    int width = 0;
    for (int x = 0; x < image.width(); ++x) width += near(image.pixelColor(x, 7), kArrow);
    QVERIFY2(width >= 13 && width <= 16, qPrintable(QString::number(width)));
  }

  // Items: the background picture (hover when selected), the label in the skin's
  // colour from column 48, the check mark at width - 28.
  QPixmap check(10, 10);
  check.fill(Qt::magenta);
  QPixmapCache::insert(QStringLiteral("menu_checked_icon"), check);
  const QImage normal = paintItem(style, QStyleOptionMenuItem::Normal, false, true);
  QVERIFY(near(normal.pixelColor(3, 3), kItem));
  QVERIFY(columnsHave(normal, 48, 80, kText));
  QVERIFY(!columnsHave(normal, 0, 47, kText));
  QVERIFY(near(normal.pixelColor(200 - 28 + 5, 14), Qt::magenta));
  const QImage selected = paintItem(style, QStyleOptionMenuItem::Normal, true, false);
  QVERIFY(near(selected.pixelColor(3, 3), kHover));
  QVERIFY(!columnsHave(selected, 160, 199, Qt::magenta));
  const QImage line_image = paintItem(style, QStyleOptionMenuItem::Separator, false, false, QSize(200, 3));
  QVERIFY(near(line_image.pixelColor(100, 1), kSeparator));
  const QImage sub = paintItem(style, QStyleOptionMenuItem::SubMenu, false, false);
  QVERIFY(near(sub.pixelColor(200 - 28 + 3, 14), kArrow));
  QPixmapCache::remove(QStringLiteral("menu_checked_icon"));
}

// A skin without some menu pictures, or no skin at all, still gives readable menus: the
// palette stands in for the missing backgrounds and separator, the base style's arrow
// for the submenu picture.
void DesktopInputTest::missingPicturesFallBack() {
  const ColourSkin only_item({{"item.png", {kItem, QSize(20, 20)}}}, QColor());
  ui::PopupMenuStyle partial(&only_item);
  ui::PopupMenuStyle none(nullptr);
  const QPalette palette = QApplication::palette();
  QVERIFY(near(paintItem(partial, QStyleOptionMenuItem::Normal, false, false).pixelColor(3, 3), kItem));
  QVERIFY(near(paintItem(partial, QStyleOptionMenuItem::Normal, true, false).pixelColor(3, 3),
               palette.color(QPalette::Highlight)));
  QVERIFY(near(paintItem(none, QStyleOptionMenuItem::Normal, false, false).pixelColor(3, 3),
               palette.color(QPalette::Window)));
  // The label falls back to the palette's text colour.
  QVERIFY(columnsHave(paintItem(none, QStyleOptionMenuItem::Normal, false, false), 48, 80,
                      palette.color(QPalette::Text)));
  const QImage line = paintItem(partial, QStyleOptionMenuItem::Separator, false, false, QSize(200, 3));
  QVERIFY(near(line.pixelColor(100, 1), palette.color(QPalette::Mid)));
  const QImage sub = paintItem(partial, QStyleOptionMenuItem::SubMenu, false, false);
  bool arrow = false;
  for (int x = 200 - 28; x < 200 - 16; ++x) {
    for (int y = 8; y < 20; ++y) arrow = arrow || !near(sub.pixelColor(x, y), kItem);
  }
  QVERIFY(arrow);
}

// On screen: a grab of an open menu shows the skin's item picture, the hover picture
// under the pointer and the separator picture.
void DesktopInputTest::menuDrawnFromSkinPictures() {
  TG_ON_OWN_DISPLAY();
  const ColourSkin skin = ColourSkin::standard();
  Services services(&skin);
  QMenu* menu = services.popup_menus->popupMenuWidget();
  const auto item = [](const char* text, const char* id) {
    return QJsonObject{{"enable", true}, {"menu", true}, {"text", text}, {"children", QJsonValue()}, {"menu_id", id}};
  };
  const QJsonArray items{item("Play", "play"), QJsonObject{{"enable", true}, {"menu", true}, {"separator", true}},
                         item("Next", "next"), item("Quit", "quit")};
  QVERIFY(movePointer(QPoint(200, 200)));
  emit services.popup_menus->popupMenu(
      QVariantMap{{"content", QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))}}, 0);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  QAction* next = menu->actions()[2];
  QVERIFY(hoverTo(menu->mapToGlobal(menu->actionGeometry(next).center())));
  QTRY_COMPARE_WITH_TIMEOUT(menu->activeAction(), next, 30000);

  const QRect play_rect = menu->actionGeometry(menu->actions()[0]);
  const QRect line_rect = menu->actionGeometry(menu->actions()[1]);
  const QRect next_rect = menu->actionGeometry(next);
  QImage grab;
  // What the X server shows, once the hover has been painted.
  QTRY_VERIFY_WITH_TIMEOUT(
      (grab = QGuiApplication::primaryScreen()->grabWindow(0, menu->x(), menu->y(), menu->width(), menu->height()).toImage(),
       near(grab.pixelColor(next_rect.left() + 4, next_rect.center().y()), kHover)),
      30000);
  QVERIFY(near(grab.pixelColor(play_rect.left() + 4, play_rect.center().y()), kItem));
  QVERIFY(near(grab.pixelColor(line_rect.center()), kSeparator));
  QVERIFY(near(grab.pixelColor(menu->actionGeometry(menu->actions()[3]).left() + 4,
                               menu->actionGeometry(menu->actions()[3]).center().y()),
               kItem));
  menu->hide();
}
