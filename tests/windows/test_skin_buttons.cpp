#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include "app/application.h"
#include "service/skin_manager.h"
#include "tests/common/own_display.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/colored_icon_button.h"
#include "ui/views/icon_button.h"

namespace {

const char kLrcSprite[] = "SKIN_ROOT/lrc/button.png";

QImage iconImage(const QIcon& icon, const QSize& size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage crop(const QString& path, const QRect& rect) {
  return QImage(path).copy(rect).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The button shows its normal crop, the hover crop while the pointer is on it, and the
// normal crop again after a skin change; new offsets keep its size.
void WindowsTest::iconButtonCropsAndHover() {
  service::SkinManager* skin = tests::managers().skinManager;
  QVERIFY(skin->changeSkin("default", "default", QColor()));
  QWidget window;
  window.setGeometry(100, 100, 120, 60);
  auto* button = new ui::IconButton(skin, kLrcSprite, 20, 0, kLrcSprite, 20, 20, 20, 20);
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(button);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QString sprite = ":/webapp/style/skin/default/lrc/button.png";
  QCOMPARE(button->normalPixmap().toImage().convertToFormat(QImage::Format_ARGB32), crop(sprite, {20, 0, 20, 20}));
  QVERIFY(crop(sprite, {20, 0, 20, 20}) != crop(sprite, {20, 20, 20, 20}));

  QVERIFY(tests::pointerTo(button->mapToGlobal(QPoint(10, 10))));
  QTRY_COMPARE_WITH_TIMEOUT(iconImage(button->icon(), {20, 20}), crop(sprite, {20, 20, 20, 20}), 10000);
  // A skin change puts the normal crop back while the pointer stays.
  QVERIFY(skin->changeSkin("default", "green", QColor()));
  QCOMPARE(iconImage(button->icon(), {20, 20}), crop(":/webapp/style/skin/green/lrc/button.png", {20, 0, 20, 20}));
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  QTRY_COMPARE_WITH_TIMEOUT(iconImage(button->icon(), {20, 20}),
                            crop(":/webapp/style/skin/green/lrc/button.png", {20, 0, 20, 20}), 10000);

  button->updateIconPaths(kLrcSprite, 100, 0, kLrcSprite, 100, 20);
  QCOMPARE(button->size(), QSize(20, 20));
  QCOMPARE(iconImage(button->icon(), {20, 20}), crop(":/webapp/style/skin/green/lrc/button.png", {100, 0, 20, 20}));
  QVERIFY(skin->changeSkin("default", "default", QColor()));
}

// Under the red skin the coloured buttons paint the recolourable sprite in the theme
// colour, made once for all of them; elsewhere they show the plain sprite's crops.
void WindowsTest::coloredButtonRecolorsOnce() {
  service::SkinManager* skin = tests::managers().skinManager;
  QVERIFY(skin->changeSkin("default", "blue", QColor(0, 200, 0)));
  ui::ColoredIconButton plain_colored(skin, 24, 0, 24, 40, 36, 36);
  ui::IconButton plain(skin, "SKIN_ROOT/btn/collection.png", 24, 0, "SKIN_ROOT/btn/collection.png", 24, 40, 36, 36);
  QCOMPARE(plain_colored.normalPixmap().toImage(), plain.normalPixmap().toImage());

  // The red skin without a button colour: nothing to paint the recolourable sprite in,
  // so the plain crops show rather than blank buttons.
  QVERIFY(skin->changeSkin("default", "red", QColor()));
  ui::ColoredIconButton uncolored(skin, 24, 0, 24, 40, 36, 36);
  ui::IconButton plain_red(skin, "SKIN_ROOT/btn/collection.png", 24, 0, "SKIN_ROOT/btn/collection.png", 24, 40, 36, 36);
  QVERIFY(!uncolored.normalPixmap().isNull());
  QCOMPARE(uncolored.normalPixmap().toImage(), plain_red.normalPixmap().toImage());

  const int before = ui::ColoredIconButton::recolorCount();
  QVERIFY(skin->changeSkin("default", "red", QColor(255, 0, 0)));
  ui::ColoredIconButton play(skin, 24, 0, 24, 40, 36, 36);
  ui::ColoredIconButton next(skin, 104, 8, 104, 48, 20, 20);
  // The two new buttons and the one made before share one recolouring.
  QCOMPARE(ui::ColoredIconButton::recolorCount(), before + 1);
  const QImage source = crop(":/webapp/style/skin/red/btn/color_btns.png", {24, 0, 36, 36});
  const QImage shown = play.normalPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  int half_transparent = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 36; ++x) {
      const QRgb in = source.pixel(x, y);
      const QRgb out = shown.pixel(x, y);
      QCOMPARE(qAlpha(out), qAlpha(in));
      if (qAlpha(in) > 0) {
        QCOMPARE(qRed(out), 255);
        QCOMPARE(qGreen(out), 0);
        QCOMPARE(qBlue(out), 0);
        half_transparent += qAlpha(in) > 0 && qAlpha(in) < 255;
      }
    }
  }
  QVERIFY(half_transparent > 0);  // the anti-aliased edges kept their alpha
  // New crops of the shared picture, no new recolouring.
  play.updateIconOffsets(64, 0, 64, 40);
  QCOMPARE(ui::ColoredIconButton::recolorCount(), before + 1);
  QVERIFY(skin->changeSkin("default", "default", QColor()));
}

// What the screen shows of a button changes with the skin.
void WindowsTest::skinSwitchRepaintsButton() {
  service::SkinManager* skin = tests::managers().skinManager;
  QVERIFY(skin->changeSkin("default", "default", QColor()));
  QWidget window;
  window.setGeometry(300, 100, 100, 60);
  auto* button = new ui::ColoredIconButton(skin, 24, 0, 24, 40, 36, 36);
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(button);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QRect area(button->pos(), button->size());
  QImage before;
  QTRY_VERIFY_WITH_TIMEOUT((before = tests::grabScreen(&window)).copy(area) != QImage(), 10000);
  // The default skin's blue face is there.
  QTRY_VERIFY_WITH_TIMEOUT(tests::countNear(tests::grabScreen(&window), area, QColor(0x3f, 0xa9, 0xf5)) > 20, 10000);
  QVERIFY(skin->changeSkin("default", "golden", QColor()));
  QTRY_VERIFY_WITH_TIMEOUT(tests::countNear(tests::grabScreen(&window), area, QColor(0xc9, 0x93, 0x1e)) > 20, 10000);
  QCOMPARE(tests::countNear(tests::grabScreen(&window), area, QColor(0x3f, 0xa9, 0xf5), 10), 0);
  QVERIFY(skin->changeSkin("default", "default", QColor()));
}

// A skin without the button pictures gives empty buttons, never a crash.
void WindowsTest::missingSpriteDoesNotCrash() {
  service::SkinManager* skin = tests::managers().skinManager;
  QVERIFY(skin->changeSkin("default", "broken", QColor(Qt::red)));
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* button = new ui::IconButton(skin, kLrcSprite, 20, 0, kLrcSprite, 20, 20, 20, 20);
  auto* colored = new ui::ColoredIconButton(skin, 24, 0, 24, 40, 36, 36);
  layout->addWidget(button);
  layout->addWidget(colored);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(button->normalPixmap().isNull());
  QVERIFY(colored->normalPixmap().isNull());
  QCOMPARE(button->size(), QSize(20, 20));
  window.grab();
  QVERIFY(skin->changeSkin("default", "default", QColor()));
  QVERIFY(!button->normalPixmap().isNull());
}
