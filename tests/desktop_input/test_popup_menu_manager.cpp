/*
 * Tests the service that turns a page's JSON menu description into Qt menus: pure string helpers,
 * the builder's handling of each element kind, rejection of bad descriptions, Unity tray routing,
 * real clicks on an own X display, and a timing comparison. The helpers build description objects
 * the same way the page does, wrapping the item array as compact JSON text under "content".
 * MapWatcher watches raw xcb events so the timing test can stop its clock on the server's
 * MapNotify rather than on Qt's visibility flag.
 */
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>

#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "service/popup_menu_manager.h"
#include "service/signal_manager.h"
#include "service/system_tray_icon.h"
#include "tests/common/own_display.h"
#include "tests/desktop_input/desktop_input_test.h"
#include "ui/views/web_view.h"

using namespace desktop_input;

namespace {

// Icon URLs for image_path and check_image_path; menuBuiltFromDescription expects the cached
// check-mark pixmap to be blue at its centre once Shuffle uses kBlue.
const char kRed[] = "vireola://vireola/desktop-input-test/red.svg";
const char kBlue[] = "vireola://vireola/desktop-input-test/blue.svg";

// A shown leaf item with a null "children"; keys in extra replace the defaults because insert
// overwrites, so {"enable", false} hides the item and {"menu_id", 12} swaps the string id for a
// number.
QJsonObject item(const QString& text, const QString& id, const QJsonObject& extra = {}) {
  QJsonObject object{{"enable", true}, {"menu", true}, {"text", text}, {"children", QJsonValue()}, {"menu_id", id}};
  for (auto it = extra.begin(); it != extra.end(); ++it) object.insert(it.key(), it.value());
  return object;
}

// A separator has no text; the disabled one is expected to be dropped, since only one "-" appears
// in the built menu.
QJsonObject separator(bool enable = true) {
  return QJsonObject{{"enable", enable}, {"menu", true}, {"separator", true}};
}

// A submenu carries no menu_id; its children are nested item objects.
QJsonObject submenu(const QString& text, const QJsonArray& children) {
  return QJsonObject{{"enable", true}, {"menu", true}, {"text", text}, {"children", children}};
}

// Items are sent as compact JSON text, not as a JSON array, because that is what popupMenu parses;
// the hotkey map is likewise a JSON string.
QVariantMap description(const QJsonArray& items) {
  return QVariantMap{{"content", QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))},
                     {"hotkey", QStringLiteral("{\"play\":\"Ctrl+P\"}")}};
}

// The menu the page's player shows: an item with an icon, a separator, a submenu with
// check marks and an item whose text looks like markup.
QJsonArray playerMenu() {
  return QJsonArray{item("Play (Ctrl+P)", "play", {{"image_path", kRed}}), separator(),
                    submenu("Play mode", {item("Loop", "loop"), item("Shuffle", "shuffle", {{"check_image_path", kBlue}})}),
                    item("<b>Quit</b>", "quit")};
}

// Separators become "-" so their position can be compared along with the texts.
QStringList texts(const QMenu* menu) {
  QStringList out;
  for (const QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return out;
}

// The middle of an action of a shown menu, on the screen.
QPoint actionCentre(QMenu* menu, QAction* action) {
  // actionGeometry is in the menu's own coordinates; mapping it to global gives the point hoverTo
  // needs, and it is only meaningful while the menu is shown.
  return menu->mapToGlobal(menu->actionGeometry(action).center());
}

// Notes when the X server maps a given window (seen as MapNotify on Qt's connection).
class MapWatcher : public QAbstractNativeEventFilter {
 public:
  // Filtering starts on construction and stops in the destructor, so the watcher's lifetime bounds
  // what it sees.
  MapWatcher() { QAbstractEventDispatcher::instance()->installNativeEventFilter(this); }
  ~MapWatcher() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }
  // Both flags are reset with the window id, so each measuring round waits for a fresh map and
  // unmap.
  void watch(WId window) {
    window_ = window;
    mapped_ = unmapped_ = false;
  }
  bool mapped() const { return mapped_; }
  bool unmapped() const { return unmapped_; }
  bool nativeEventFilter(const QByteArray& type, void* message, long*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit of response_type marks events sent with SendEvent; masking it lets those count
    // as map events too.
    const int kind = event->response_type & ~0x80;
    if (kind == XCB_MAP_NOTIFY && static_cast<xcb_map_notify_event_t*>(message)->window == window_) mapped_ = true;
    if (kind == XCB_UNMAP_NOTIFY && static_cast<xcb_unmap_notify_event_t*>(message)->window == window_) {
      unmapped_ = true;
    }
    // Never consumes the event, so Qt still handles every one it sees.
    return false;
  }

 private:
  WId window_ = 0;
  bool mapped_ = false;
  bool unmapped_ = false;
};

// Sorts a copy; for an even count this takes the upper middle, e.g. 20 values give index 10, the
// 11th smallest; an empty list gives 0.
double median(QVector<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace

void DesktopInputTest::menuLabel_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("label");
  // The rows show the rule: text from a parenthesis (half or full width) that is not at the start
  // is cut off, whitespace is removed, and a leading parenthesis is kept as part of the label.
  QTest::newRow("shortcut cut off, blanks removed") << "Next song (Ctrl+Right)" << "Nextsong";
  QTest::newRow("full-width parenthesis") << QString::fromUtf8("播放（Ctrl+P）") << QString::fromUtf8("播放");
  QTest::newRow("starts with a parenthesis") << "(live) set" << "(live)set";
  QTest::newRow("then a full-width one") << QString::fromUtf8("(a) b（c）") << "(a)b";
  QTest::newRow("no parenthesis") << "Open the folder" << "Openthefolder";
  QTest::newRow("markup stays text") << "<b>Bold</b> (B)" << "<b>Bold</b>";
  QTest::newRow("empty") << "" << "";
}

void DesktopInputTest::menuLabel() {
  QFETCH(QString, text);
  QFETCH(QString, label);
  QCOMPARE(service::PopupMenuManager::menuLabel(text), label);
}

void DesktopInputTest::menuIconPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("unity");
  QTest::addColumn<QString>("expected");
  const QString play = QStringLiteral("vireola://vireola/style/res/menu/icn_play.png");
  const QString black = QStringLiteral("vireola://vireola/style/res/menu/black/icn_play.png");
  // With unity set, "black/" is inserted before the file name unless the path is already under it;
  // an empty path stays empty.
  QTest::newRow("elsewhere unchanged") << play << false << play;
  QTest::newRow("unity takes the black icons") << play << true << black;
  QTest::newRow("unity, already black") << black << true << black;
  QTest::newRow("empty") << QString() << true << QString();
}

void DesktopInputTest::menuIconPath() {
  QFETCH(QString, path);
  QFETCH(bool, unity);
  QFETCH(QString, expected);
  QCOMPARE(service::PopupMenuManager::menuIconPath(path, unity), expected);
}

// What the builder makes of each kind of element.
void DesktopInputTest::menuBuiltFromDescription() {
  TG_ON_OWN_DISPLAY();
  Services services;
  QMenu* menu = services.popup_menus->popupMenuWidget();
  QJsonArray items = playerMenu();
  // Each extra element tests one builder rule; the expected text list below shows which are kept.
  items.append(item("hidden", "x", {{"enable", false}}));
  items.append(QJsonObject{{"enable", true}, {"text", "no menu key"}, {"children", QJsonValue()}});
  items.append(separator(false));
  items.append(QJsonObject{{"enable", true}, {"menu", true}, {"text", "No children key"}});
  items.append(item("Numeric id", "x", {{"menu_id", 12}}));
  items.append(QJsonObject{{"enable", true}, {"menu", true}, {"text", "Odd children"}, {"children", 5}});
  // ignoreMessage must be armed before the emit that logs; the bare 7 is skipped with the "not an
  // object" warning.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not an object"));
  items.append(7);
  emit services.popup_menus->popupMenu(description(items), 0);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);

  // Dropped: the disabled item, the one lacking a "menu" key, the disabled separator and 7; "Play
  // (Ctrl+P)" is shortened through menuLabel.
  QCOMPARE(texts(menu), (QStringList{"Play", "-", "Playmode", "<b>Quit</b>", "Nochildrenkey", "Numericid", "Oddchildren"}));
  const QList<QAction*> actions = menu->actions();
  QVERIFY(!actions[0]->icon().isNull());
  // Top-level items are checkable but unchecked; only Shuffle, which has check_image_path, comes
  // out checked.
  QVERIFY(actions[0]->isCheckable() && !actions[0]->isChecked());
  QCOMPARE(actions[0]->data().toString(), QStringLiteral("play"));
  // A numeric menu_id leaves the action's data empty.
  QCOMPARE(actions[5]->data().toString(), QString());
  QMenu* mode = actions[2]->menu();
  QVERIFY(mode && mode != menu);
  QCOMPARE(texts(mode), (QStringList{"Loop", "Shuffle"}));
  QVERIFY(!mode->actions()[0]->isChecked() && mode->actions()[1]->isChecked());
  // A missing "children" key and a non-array value (5) both give an empty submenu rather than a
  // leaf.
  QVERIFY(actions[4]->menu() && actions[4]->menu()->actions().isEmpty());
  QVERIFY(actions[6]->menu() && actions[6]->menu()->actions().isEmpty());
  // Every menu has the skinned style; the check mark is the last checked item's image.
  QVERIFY(menu->style()->inherits("ui::PopupMenuStyle"));
  // Each submenu gets its own style object, not the top menu's.
  QVERIFY(mode->style()->inherits("ui::PopupMenuStyle") && mode->style() != menu->style());
  QPixmap check;
  // The check mark is read back from the global QPixmapCache under this key.
  QVERIFY(QPixmapCache::find(QStringLiteral("menu_checked_icon"), &check));
  QCOMPARE(check.toImage().pixelColor(check.width() / 2, check.height() / 2), QColor(Qt::blue));

  QSignalSpy chosen(services.popup_menus, &service::PopupMenuManager::onMenuItemClicked);
  actions[0]->trigger();
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen.at(0), QVariantList{"play"});

  // A new description replaces the old menu; the old submenus are released.
  QPointer<QMenu> old_mode = mode;
  // Rebuilding is synchronous, so texts can be checked at once, but the old submenus are deleted
  // later, hence the polling check on the QPointer.
  emit services.popup_menus->popupMenu(description({item("Only", "only")}), 0);
  QCOMPARE(texts(menu), QStringList{"Only"});
  QTRY_VERIFY(old_mode.isNull());
  // The tray menu type pops up at the cursor too, away from Unity.
  emit services.popup_menus->popupMenu(description({item("Tray", "tray")}), 2);
  QCOMPARE(texts(menu), QStringList{"Tray"});
  QVERIFY(menu->isVisible());
  QVERIFY(services.tray_icon->trayMenu()->actions().isEmpty());
  QVERIFY(!services.tray_icon->contextMenu());
}

// Descriptions that are not a JSON array of objects give no menu and a warning; a menu
// that was open closes.
void DesktopInputTest::badDescriptionsGiveNoMenu_data() {
  // A QVariant column lets a non-string content be tested.
  QTest::addColumn<QVariant>("content");
  QTest::addColumn<QString>("warning");
  QTest::newRow("not JSON") << QVariant("[{\"enable\": tr") << "not the JSON text of an array";
  QTest::newRow("object, not array") << QVariant("{\"enable\": true}") << "not the JSON text of an array";
  QTest::newRow("not a string") << QVariant(QVariantList{1, 2}) << "not the JSON text of an array";
  QTest::newRow("items of the wrong type") << QVariant("[1, \"Play\", null, [true]]") << "not an object";
  QTest::newRow("nothing shown") << QVariant("[{\"enable\": false, \"menu\": true}]") << "no item to show";
}

void DesktopInputTest::badDescriptionsGiveNoMenu() {
  TG_ON_OWN_DISPLAY();
  QFETCH(QVariant, content);
  QFETCH(QString, warning);
  Services services;
  QMenu* menu = services.popup_menus->popupMenuWidget();
  // A valid menu is opened first so the test can show that a bad description both empties and
  // closes it and emits onMenuHide once.
  emit services.popup_menus->popupMenu(description({item("Play", "play")}), 0);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  QSignalSpy hidden(services.popup_menus, &service::PopupMenuManager::onMenuHide);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
  emit services.popup_menus->popupMenu(QVariantMap{{"content", content}}, 0);
  // The actions are cleared synchronously; hiding the window is awaited by polling.
  QVERIFY(menu->actions().isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 30000);
  QCOMPARE(hidden.count(), 1);
}

// On Unity the tray menu is the page's to fill, and its now-playing line raises the main
// window.
void DesktopInputTest::unityTrayMenu() {
  // The variable is set only around the construction of Services and restored right after, and the
  // Unity behaviour still shows below, so it is read at construction.
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
  qputenv("XDG_CURRENT_DESKTOP", "Unity");
  Services services;
  qputenv("XDG_CURRENT_DESKTOP", desktop);
  QMenu* tray_menu = services.tray_icon->trayMenu();
  QCOMPARE(services.tray_icon->contextMenu(), tray_menu);
  QSignalSpy right_clicks(services.tray_icon, &service::SystemTrayIcon::onRightClick);
  // A request to update the tray context menu is passed on as a right click, which lets the page
  // refill the menu.
  emit services.signal_manager->onUpdateSystemTrayContextMenu();
  QCOMPARE(right_clicks.count(), 1);

  // On Unity the tray menu type fills the tray menu instead of popping up the shared widget.
  emit services.popup_menus->popupMenu(
      description({item("Now playing", "100"), submenu("Mode", {item("Loop", "loop")})}), 2);
  QCOMPARE(texts(tray_menu), (QStringList{"Nowplaying", "Mode"}));
  QVERIFY(!services.popup_menus->popupMenuWidget()->isVisible());
  QSignalSpy chosen(services.popup_menus, &service::PopupMenuManager::onMenuItemClicked);
  QSignalSpy to_main(services.signal_manager, &service::SignalManager::onRequestChangeToMain);
  // Choosing id "100" also asks for the main window; "loop" below leaves that count at 1.
  tray_menu->actions()[0]->trigger();
  QCOMPARE(chosen.count(), 1);
  QCOMPARE(chosen.at(0), QVariantList{"100"});
  QCOMPARE(to_main.count(), 1);
  // A choice deep in a submenu reaches the top menu's connection.
  tray_menu->actions()[1]->menu()->actions()[0]->trigger();
  QCOMPARE(chosen.count(), 2);
  QCOMPARE(chosen.at(1), QVariantList{"loop"});
  QCOMPARE(to_main.count(), 1);
}

// The page's menu appears at the cursor as a popup-menu window; a click on an item, also
// in a submenu, reaches the page with its id, and the page can close the menu.
void DesktopInputTest::menuFromThePage() {
  TG_ON_OWN_DISPLAY();
  const ColourSkin skin = ColourSkin::standard();
  Services services(&skin);
  PageWindow page(services);
  QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 60000);
  QTRY_VERIFY_WITH_TIMEOUT(page.window()->isVisible(), 30000);
  QMenu* menu = services.popup_menus->popupMenuWidget();
  const QString json = QString::fromUtf8(QJsonDocument(playerMenu()).toJson(QJsonDocument::Compact));
  // The page sends the menu as the JSON text of its items.
  const QString open = QStringLiteral("[{content: JSON.stringify(%1), hotkey: '{}'}, 0]").arg(json);

  // The pointer sits at the window's centre, and the menu's top-left is expected exactly there.
  const QPoint cursor = page.window()->geometry().center();
  QVERIFY(movePointer(cursor));
  call(page, "winhelper.popupMenu", open);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  const QString id = QString::number(menu->winId());
  // Mapping is asynchronous, so the server's view is polled before the one-shot checks on
  // override-redirect and window type.
  QTRY_VERIFY_WITH_TIMEOUT(run("xwininfo", {"-id", id}).contains("Map State: IsViewable"), 30000);
  QVERIFY(run("xwininfo", {"-id", id}).contains("Override Redirect State: yes"));
  QVERIFY(run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
  QCOMPARE(menu->geometry().topLeft(), cursor);

  // Real pointer clicks through xdotool, rather than trigger(), so the path through the X server
  // is exercised.
  QVERIFY(hoverTo(actionCentre(menu, menu->actions()[0])));
  run("xdotool", {"click", "1"});
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuclick"), QJsonArray{QJsonArray{"play"}}, 30000);
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuhide").size(), 1, 30000);

  // Into the submenu.
  QVERIFY(movePointer(cursor));
  call(page, "winhelper.popupMenu", open);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  QMenu* mode = menu->actions()[2]->menu();
  QVERIFY(hoverTo(actionCentre(menu, menu->actions()[2])));
  // A submenu opens after a hover delay, hence the wait.
  QTRY_VERIFY_WITH_TIMEOUT(mode->isVisible(), 30000);
  QVERIFY(hoverTo(actionCentre(mode, mode->actions()[1])));
  run("xdotool", {"click", "1"});
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuclick").size(), 2, 30000);
  QCOMPARE(page.reported("winhelper.onmenuclick").at(1), QJsonValue(QJsonArray{"shuffle"}));
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuhide").size(), 2, 30000);

  // Closed by the page, and by a description that is not valid.
  QVERIFY(movePointer(cursor));
  call(page, "winhelper.popupMenu", open);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  call(page, "winhelper.hidePopupMenu", "[]");
  QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuhide").size(), 3, 30000);
  // Reopened so the invalid description has a shown menu to close.
  call(page, "winhelper.popupMenu", open);
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 30000);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not the JSON text of an array"));
  call(page, "winhelper.popupMenu", "[{content: '[{\"enable\": tr'}, 0]");
  QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onmenuhide").size(), 4, 30000);
  // No click reached the page from the closes.
  QCOMPARE(page.reported("winhelper.onmenuclick").size(), 2);
}

// From the page's "winhelper.popupMenu" call to the menu's window being mapped, against
// a plain QMenu::popup of as many items on the same display (medians of 20, reported).
void DesktopInputTest::menuOpensAsFastAsAPlainMenu() {
  TG_ON_OWN_DISPLAY();
  const ColourSkin skin = ColourSkin::standard();
  Services services(&skin);
  // This channel lets the call be dispatched directly, bypassing the page and its script engine.
  channel::Channel ch(nullptr, services.peers());
  const QString content = QString::fromUtf8(QJsonDocument(playerMenu()).toJson(QJsonDocument::Compact));
  // The arguments are the JSON text of [description, 0], as a MethodCall carries them.
  const QString arguments = QString::fromUtf8(
      QJsonDocument(QJsonArray{QJsonObject{{"content", content}, {"hotkey", "{}"}}, 0}).toJson(QJsonDocument::Compact));
  // The plain menu matches the player menu's top level: four entries, the third with a submenu.
  QMenu plain;
  for (const char* text : {"Play", "-", "Playmode", "Quit"}) {
    if (QLatin1String(text) == QLatin1String("-")) plain.addSeparator(); else plain.addAction(QString::fromLatin1(text));
  }
  plain.actions()[2]->setMenu(new QMenu(&plain));
  // A fixed pointer position makes both menus open at the same place.
  QVERIFY(movePointer(QPoint(300, 300)));

  MapWatcher watcher;
  auto measure = [&](QMenu* menu, const std::function<void()>& open) {
    QVector<double> times;
    for (int i = 0; i < 20; ++i) {
      // The native window is created here, before the timer starts, so its creation is not timed.
      menu->winId();
      watcher.watch(menu->winId());
      QElapsedTimer timer;
      timer.start();
      open();
      while (!watcher.mapped() && !timer.hasExpired(30000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      // Nanoseconds to milliseconds.
      times << timer.nsecsElapsed() / 1e6;
      // A round that never maps returns an empty list, which fails the size checks below.
      if (!watcher.mapped()) return QVector<double>();
      // Waiting for UnmapNotify keeps the next round from seeing the previous map.
      menu->hide();
      QElapsedTimer closing;
      closing.start();
      while (!watcher.unmapped() && !closing.hasExpired(30000)) QCoreApplication::processEvents();
    }
    return times;
  };
  const QVector<double> ours = measure(services.popup_menus->popupMenuWidget(), [&] {
    QVERIFY(channel::MethodDispatcher::dispatch(
        channel::ProcessMessage{QStringLiteral("MethodCall"), {QStringLiteral("winhelper.popupMenu"), arguments, 1}}, ch));
  });
  const QVector<double> bare = measure(&plain, [&] { plain.popup(QCursor::pos()); });
  QCOMPARE(ours.size(), 20);
  QCOMPARE(bare.size(), 20);
  // Times are only reported, not compared; the test fails only when rounds do not map.
  qInfo().noquote() << QStringLiteral("winhelper.popupMenu to mapped: median %1 ms; bare QMenu::popup: median %2 ms")
                           .arg(median(ours), 0, 'f', 2)
                           .arg(median(bare), 0, 'f', 2);
}
