/*
 * Checks how the skin manager switches skins and reads each skin's colours from its description
 * files. It also checks how colours become CSS rgba text and how SKIN_ROOT paths become resource
 * paths. The fixture's setup and teardown live here too. The custom scheme is registered during
 * static initialisation, before main builds the application, and the shared managers are released
 * after the last test. Several tests switch skins on the shared manager and go back to the default
 * skin afterwards, so later tests start from a known state. WarningCapture collects Qt warnings so
 * tests can match the messages of refused or partly read switches.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "qtcef/browser/scheme_handler.h"
#include "service/settings_manager.h"
#include "service/skin_manager.h"
#include "tests/common/test_environment.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"

namespace {

// Collects the warnings written while it lives.
class WarningCapture {
 public:
  // Each capture clears the shared list, so only warnings written during its lifetime are seen.
  WarningCapture() {
    list().clear();
    previous_ = qInstallMessageHandler(&WarningCapture::handle);
  }
  // Puts back whatever handler was installed before this capture.
  ~WarningCapture() { qInstallMessageHandler(previous_); }
  // The list is a function-local static because the static handler has no instance to write to.
  static QStringList& list() {
    static QStringList messages;
    return messages;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Only warnings are kept; other message types are dropped here and are not passed on to the
    // previous handler.
    if (type == QtWarningMsg) list() << text;
  }
  QtMessageHandler previous_;
};

service::SkinManager* skins() { return tests::managers().skinManager; }

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  // Runs during static initialisation, before main constructs the application.
  qtcef::RegisterCustomSchemes();
  return true;
}();

}  // namespace

void WindowsTest::initTestCase() {
  // Reading the flag here also makes the static initialiser part of the test binary's checked
  // setup.
  QVERIFY(g_scheme_registered);
  tests::windowPeers();
}

// All tests share the managers, so they are released only once, after the last test.
void WindowsTest::cleanupTestCase() { tests::releaseManagers(); }

// Each row gives a skin and ten ARGB colours in the order of the comment below, alpha first. For
// example, #4dffffff is white with alpha 0x4d, which is 77.
void WindowsTest::builtInSkinColors_data() {
  QTest::addColumn<QString>("skin");
  QTest::addColumn<QStringList>("colors");
  // menu, item, hot, selected, slide, info title, info artist, no-lrc title, no-lrc artist, shadow
  QTest::newRow("default") << "default"
                           << QStringList{"#ffd2d2d8", "#ffadafb2", "#ffadafb2", "#ffffffff", "#ffffffff", "#ffd2d2d8",
                                          "#ff828385", "#ffffffff", "#4dffffff", "#3f000000"};
  QTest::newRow("red") << "red"
                       << QStringList{"#ff000000", "#ff333333", "#ff333333", "#ff000000", "#ff000000", "#ff333333",
                                      "#ff888888", "#ff333333", "#99000000", "#3f000000"};
  QTest::newRow("blue") << "blue"
                        << QStringList{"#ff000000", "#ff333333", "#ff333333", "#ff000000", "#ffffffff", "#ff333333",
                                       "#99000000", "#ffffffff", "#80000000", "#3f000000"};
  QTest::newRow("golden") << "golden"
                          << QStringList{"#ff000000", "#ff333333", "#ff333333", "#ff000000", "#ffffffff", "#ff333333",
                                         "#ff888888", "#ffffffff", "#80000000", "#3f000000"};
  QTest::newRow("green") << "green"
                         << QStringList{"#ff000000", "#ff333333", "#ff333333", "#ff000000", "#ffffffff", "#ff333333",
                                        "#99000000", "#ffffffff", "#80000000", "#3f000000"};
  QTest::newRow("pink") << "pink"
                        << QStringList{"#ff000000", "#ff333333", "#ff333333", "#ff000000", "#ffffffff", "#ff333333",
                                       "#99000000", "#ffffffff", "#80000000", "#3f000000"};
}

// Every built-in skin carries its colours in its three XML files, and the switch reads
// them (the repeated attribute of the cover frame does not lose the mini player's).
void WindowsTest::builtInSkinColors() {
  QFETCH(QString, skin);
  QFETCH(QStringList, colors);
  // A successful switch must emit onUpdated exactly once, carrying the skin's name.
  QSignalSpy updated(skins(), &service::SkinManager::onUpdated);
  QVERIFY(skins()->changeSkin("default", skin, QColor()));
  QCOMPARE(updated.size(), 1);
  QCOMPARE(updated.at(0).at(0).toString(), skin);
  // The switch stores the new name under "ServiceSkinManager" / "current-skin".
  QCOMPARE(tests::managers().settingsManager->value("ServiceSkinManager", "current-skin").toString(), skin);
  service::SkinManager* s = skins();
  // The order of this list must match the columns of the data rows.
  const QList<QColor> read = {s->menuTextColor,        s->playlistItemTextColor, s->playlistItemHotTextColor,
                              s->playlistItemSelectedTextColor, s->slideTextColor, s->infoPanelTitleColor,
                              s->infoPanelArtistColor, s->noLrcTitleColor,       s->noLrcArtistColor,
                              s->lrcShadowColor};
  for (int i = 0; i < colors.size(); ++i) {
    QCOMPARE(read.at(i).name(QColor::HexArgb), colors.at(i));
  }
  // isRedSkin is true only for the skin named "red".
  QCOMPARE(s->isRedSkin(), skin == "red");
}

void WindowsTest::colorTextAndTokens() {
  // Alpha 77 out of 255 gives 0.301961, printed with six significant digits.
  QCOMPARE(service::SkinManager::colorToRgba(QColor::fromRgba(qRgba(255, 255, 255, 77))),
           QStringLiteral("rgba(255, 255, 255, 0.301961)"));
  QCOMPARE(service::SkinManager::colorToRgba(QColor(210, 210, 216)), QStringLiteral("rgba(210, 210, 216, 1)"));
  QCOMPARE(service::SkinManager::colorToRgba(QColor::fromRgba(qRgba(1, 2, 3, 0))), QStringLiteral("rgba(1, 2, 3, 0)"));
  // An invalid colour prints as opaque black.
  QCOMPARE(service::SkinManager::colorToRgba(QColor()), QStringLiteral("rgba(0, 0, 0, 1)"));
  // The default skin's selected colour differs from its item colour; the token takes the
  // item colour all the same.
  QVERIFY(skins()->changeSkin("default", "default", QColor()));
  // The selected token resolves to the item colour #adafb2, which is 173, 175, 178, rather than
  // the selected white. The no-lrc artist #4dffffff gives 0.301961 alpha.
  QCOMPARE(skins()->replaceColorTokens("a: PLAYLIST_ITEM_SELECTED_COLOR; b: NO_LRC_ARTIST_COLOR"),
           QStringLiteral("a: rgba(173, 175, 178, 1); b: rgba(255, 255, 255, 0.301961)"));
  // Tokens in the loaded style sheet are replaced: the default skin's opaque white appears and no
  // NO_LRC token is left.
  const QString sheet = skins()->loadStyleSheet(":/styles/mini-player-title.css");
  QVERIFY(sheet.contains("color: rgba(255, 255, 255, 1);"));
  QVERIFY(!sheet.contains("NO_LRC"));
}

void WindowsTest::rejectedSwitches() {
  // The test starts from blue, so the refused switches below can be seen to leave it in place.
  QVERIFY(skins()->changeSkin("default", "blue", QColor()));
  QSignalSpy updated(skins(), &service::SkinManager::onUpdated);
  WarningCapture capture;
  // Another type: refused, but the theme colour is replaced first.
  QVERIFY(!skins()->changeSkin("color", "red", QColor(Qt::red)));
  QCOMPARE(skins()->themeColor, QColor(Qt::red));
  QVERIFY(WarningCapture::list().join("|").contains("[SkinManager]::changeSkin() is not local skin:"));
  // A name without a folder: refused, the stored name stays.
  QVERIFY(!skins()->changeSkin("default", "nosuchskin", QColor()));
  QVERIFY(WarningCapture::list().join("|").contains("[SkinManager]::changeSkin() skin does not exist!"));
  // The stored name and the current skin both stay blue, and neither refusal emits onUpdated.
  QCOMPARE(tests::managers().settingsManager->value("ServiceSkinManager", "current-skin").toString(), QStringLiteral("blue"));
  QCOMPARE(skins()->currentSkin(), QStringLiteral("blue"));
  QCOMPARE(updated.size(), 0);
}

// A skin whose descriptions are incomplete keeps the colours it cannot read: two
// PlayList elements, one TextOutline; a repeated Label name takes the last one.
void WindowsTest::brokenSkinKeepsColors() {
  // The test starts from default, so the colours the broken skin cannot supply keep the default
  // skin's values.
  QVERIFY(skins()->changeSkin("default", "default", QColor()));
  WarningCapture capture;
  QVERIFY(skins()->changeSkin("default", "broken", QColor()));
  const QString warnings = WarningCapture::list().join("|");
  // The menu and playlist descriptions fail to read, while the slide text is found.
  QVERIFY(warnings.contains("failed to find .MenuLabel"));
  QVERIFY(warnings.contains("failed to find .PlayList"));
  QVERIFY(!warnings.contains("failed to find .SlideText"));
  QCOMPARE(skins()->playlistItemTextColor.name(QColor::HexArgb), QStringLiteral("#ffadafb2"));
  QCOMPARE(skins()->menuTextColor.name(QColor::HexArgb), QStringLiteral("#ffd2d2d8"));
  QCOMPARE(skins()->lrcShadowColor.name(QColor::HexArgb), QStringLiteral("#3f000000"));
  // These two colours come from the broken skin itself, not from the default skin.
  QCOMPARE(skins()->slideTextColor.name(QColor::HexArgb), QStringLiteral("#ff0a0b0c"));
  QCOMPARE(skins()->noLrcTitleColor.name(QColor::HexArgb), QStringLiteral("#ff222222"));
  QVERIFY(skins()->changeSkin("default", "default", QColor()));
}

void WindowsTest::localSkinsAndPaths() {
  // Each entry pairs a skin name with text that must contain that name as a JSON "name" field.
  const auto local = skins()->getLocalSkin();
  QStringList names;
  for (const auto& pair : local) {
    names << pair.first;
    QVERIFY2(pair.second.contains("\"name\": \"" + pair.first + "\""), qPrintable(pair.second));
  }
  names.sort();
  // The test's own incomplete skin has no "web/info" and is left out.
  QCOMPARE(names, (QStringList{"blue", "default", "golden", "green", "pink", "red"}));
  QVERIFY(skins()->changeSkin("default", "red", QColor(Qt::red)));
  // Each SKIN_ROOT is replaced with the current skin's resource root; the lowercase word is left
  // alone.
  QCOMPARE(skins()->resolveSkinPath("SKIN_ROOT/btn/like.png SKIN_ROOT skin_root"),
           QStringLiteral(":/webapp/style/skin/red/btn/like.png :/webapp/style/skin/red skin_root"));
  // Every file the windows read is in every skin, at the size they crop from it.
  const QList<QPair<QString, QSize>> sized = {
      {"btn/collection.png", {140, 180}}, {"btn/like.png", {22, 80}},       {"btn/praise.png", {24, 24}},
      {"btn/praise_hvr.png", {24, 24}},   {"btn/praised.png", {24, 24}},    {"btn/delete.png", {21, 22}},
      {"btn/delete_hvr.png", {21, 22}},   {"btn/volume.png", {22, 48}},     {"lrc/button.png", {200, 80}},
      {"lrc/desk_btn_unlock.png", {40, 36}}, {"lrc/desk_icn_unlock.png", {21, 20}},
      {"lrc/desk_icn_unlock_hvr.png", {21, 20}}, {"mini/album/default.png", {42, 42}},
      {"mini/volume/background.png", {124, 48}}, {"mini/volume/background_bottom.png", {124, 48}},
      {"mini/volume/normal.png", {32, 22}}, {"mini/volume/hover.png", {32, 22}}};
  // These files only need to load; their sizes are not checked.
  const QStringList other = {"lrc/seperator.png", "lrc/frame.png", "menu/item.png", "menu/hover.png",
                             "menu/separator.png", "menu/sub_icon.png", "mini/album/highlight.png",
                             "mini/main/panel.png", "mini/main/gradient.png", "mini/main/highlight.png",
                             "mini/main/separator.png", "mini/list/bk.png", "mini/list/itmbk.png",
                             "mini/list/playing.png", "mini/list/hover.png", "mini/list/selected.png",
                             "mini/list/scrlbar.png", "mini/list/radio_hl.png", "mini/list/radio_nl.png",
                             "mini/bar/left.png", "mini/bar/mid.png", "mini/bar/right.png", "mini/volume/rail.png"};
  for (const QString& skin : names) {
    const QString root = ":/webapp/style/skin/" + skin + "/";
    for (const auto& file : sized) {
      // The exact size matters because windows crop fixed rectangles from these pictures.
      QCOMPARE(QImage(root + file.first).size(), file.second);
    }
    for (const QString& file : other) {
      QVERIFY2(!QImage(root + file).isNull(), qPrintable(root + file));
    }
    // The recolourable sprite exists only in the red skin.
    QCOMPARE(QFile::exists(root + "btn/color_btns.png"), skin == "red");
  }
}
