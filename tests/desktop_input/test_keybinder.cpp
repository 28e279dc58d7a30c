#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QX11Info>

#include "service/keybinder.h"
#include "tests/common/own_display.h"
#include "tests/desktop_input/desktop_input_test.h"
#include "ui/views/web_view.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

using namespace desktop_input;

namespace {

QJsonArray result(const QString& action, bool is_global, int error_code) {
  return QJsonArray{action, is_global, error_code};
}

QJsonArray hotkey(const QString& action, bool is_global) { return QJsonArray{action, is_global}; }

// The page's hotkey events so far.
QJsonArray hotkeys(const PageWindow& page) { return page.reported(QStringLiteral("winhelper.onHotkey")); }

}  // namespace

// Combinations that X cannot grab as one key are refused with the failure result and
// grab nothing: key code 0 would take every key.
void DesktopInputTest::unusableGlobalKeysAreRefused_data() {
  QTest::addColumn<QVariantList>("keys");
  QTest::newRow("code not in the table") << QVariantList{17, 96};
  QTest::newRow("no X keysym of that name (space)") << QVariantList{32};
  QTest::newRow("modifier alone") << QVariantList{17};
  QTest::newRow("empty list") << QVariantList{};
}

void DesktopInputTest::unusableGlobalKeysAreRefused() {
  TG_ON_OWN_DISPLAY();
  QFETCH(QVariantList, keys);
  Services services;
  QSignalSpy results(services.keybinder, &service::Keybinder::onRegisterHotkeyResult);
  emit services.keybinder->registerHotkey(QStringLiteral("bad"), keys, true);
  QCOMPARE(results.count(), 1);
  QCOMPARE(results.at(0), (QVariantList{"bad", true, 1}));
  // Nothing of ours stands in another client's way: a grab of any key with no modifiers
  // (here "a") is still granted to it.
  OtherXClient other(QStringLiteral("a"), 0);
  QVERIFY(other.ready());
  QVERIFY(other.grabHeld());
}

// A combination another client holds is reported as failure, the server's error never
// reaches the program, and none of the lock-modifier variants stays grabbed.
void DesktopInputTest::grabHeldByAnotherClientFails() {
  TG_ON_OWN_DISPLAY();
  Services services;
  PageWindow page(services);
  QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 60000);
  {
    // Control+F7 held by the other client, without NumLock: the first of our variants is
    // refused after others may have been granted.
    OtherXClient holder(QStringLiteral("F7"), ControlMask);
    QVERIFY(holder.ready() && holder.grabHeld());
    call(page, "winhelper.registerHotkey", "['seek', [17, 118], true]");
    QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onRegisterHotkeyResult"),
                              QJsonArray{result("seek", true, 1)}, 30000);
  }
  // With the holder gone, another client gets every variant, NumLock and CapsLock ones
  // included: we left none behind.
  for (int lock : {0, Mod2Mask, LockMask, Mod2Mask | LockMask}) {
    OtherXClient next(QStringLiteral("F7"), ControlMask | lock);
    QVERIFY(next.ready());
    QVERIFY2(next.grabHeld(), qPrintable(QString::number(lock)));
  }
}

// Global hotkeys fire while another client's window has the focus, with NumLock and
// CapsLock on too, and stop with their unregistration.
void DesktopInputTest::globalHotkeysFromThePage() {
  TG_ON_OWN_DISPLAY();
  Services services;
  PageWindow page(services);
  QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 60000);
  call(page, "winhelper.registerHotkey", "['play', [17, 18, 80], true]");
  call(page, "winhelper.registerHotkey", "['media', [179], true]");
  call(page, "winhelper.registerHotkey", "['lyrics', [224, 116], true]");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onRegisterHotkeyResult"),
                            (QJsonArray{result("play", true, 0), result("media", true, 0), result("lyrics", true, 0)}),
                            30000);

  OtherXClient other;
  QVERIFY(other.ready());
  QVERIFY(focusWindow(other.window()));
  pressKeys("ctrl+alt+p");
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page), QJsonArray{hotkey("play", true)}, 30000);
  pressKeys("XF86AudioPlay");
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), 2, 30000);
  QCOMPARE(hotkeys(page).at(1), QJsonValue(hotkey("media", true)));
  // Meta is dropped from the grab: plain F5 fires, Super+F5 does not.
  pressKeys("super+F5");
  pressKeys("F5");
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), 3, 30000);
  QCOMPARE(hotkeys(page).at(2), QJsonValue(hotkey("lyrics", true)));

  for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
    run("xdotool", {"key", lock});
    const int before = hotkeys(page).size();
    pressKeys("ctrl+alt+p");
    QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), before + 1, 30000);
    QCOMPARE(hotkeys(page).last(), QJsonValue(hotkey("play", true)));
    run("xdotool", {"key", lock});
  }

  call(page, "winhelper.unregisterHotkey", "['play', true]");
  call(page, "winhelper.unregisterHotkey", "['never registered', true]");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onUnregisterHotkeyResult"),
                            (QJsonArray{result("play", true, 0), result("never registered", true, 0)}), 30000);
  QVERIFY(focusWindow(other.window()));
  const int before = hotkeys(page).size();
  pressKeys("ctrl+alt+p");
  pressKeys("XF86AudioPlay");  // still bound: shows the earlier press has been handled
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), before + 1, 30000);
  QCOMPARE(hotkeys(page).last(), QJsonValue(hotkey("media", true)));
}

// In-app hotkeys fire while a program window is active, not while another client has
// the focus; re-registered, only the new keys fire.
void DesktopInputTest::inAppHotkeysFromThePage() {
  TG_ON_OWN_DISPLAY();
  Services services;
  PageWindow page(services);
  QTRY_VERIFY_WITH_TIMEOUT(page.loaded(), 60000);
  // Without a window to own them, in-app shortcuts cannot exist: said, not pretended.
  call(page, "winhelper.registerHotkey", "['mute', [17, 73], false]");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onRegisterHotkeyResult"), QJsonArray{result("mute", false, 1)},
                            30000);
  services.keybinder->setShortcutWindow(page.window());
  call(page, "winhelper.registerHotkey", "['mute', [17, 73], false]");
  call(page, "winhelper.registerHotkey", "['next', [17, 18, 78], true]");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onRegisterHotkeyResult").size(), 3, 30000);
  QCOMPARE(page.reported("winhelper.onRegisterHotkeyResult").at(1), QJsonValue(result("mute", false, 0)));

  QVERIFY(focusWindow(page.window()->winId()));
  QTRY_VERIFY_WITH_TIMEOUT(page.window()->isActiveWindow(), 30000);
  pressKeys("ctrl+i");
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page), QJsonArray{hotkey("mute", false)}, 30000);

  OtherXClient other;
  QVERIFY(other.ready());
  QVERIFY(focusWindow(other.window()));
  QTRY_VERIFY_WITH_TIMEOUT(!page.window()->isActiveWindow(), 30000);
  pressKeys("ctrl+i");
  pressKeys("ctrl+alt+n");  // global: arrives, the in-app press before it did not
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), 2, 30000);
  QCOMPARE(hotkeys(page).at(1), QJsonValue(hotkey("next", true)));

  call(page, "winhelper.unregisterHotkey", "['mute', false]");
  call(page, "winhelper.registerHotkey", "['mute', [17, 75], false]");
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onUnregisterHotkeyResult"), QJsonArray{result("mute", false, 0)},
                            30000);
  QTRY_COMPARE_WITH_TIMEOUT(page.reported("winhelper.onRegisterHotkeyResult").size(), 4, 30000);
  QVERIFY(focusWindow(page.window()->winId()));
  QTRY_VERIFY_WITH_TIMEOUT(page.window()->isActiveWindow(), 30000);
  pressKeys("ctrl+i");
  pressKeys("ctrl+alt+n");
  pressKeys("ctrl+k");
  QTRY_COMPARE_WITH_TIMEOUT(hotkeys(page).size(), 4, 30000);
  QCOMPARE(hotkeys(page).at(2), QJsonValue(hotkey("next", true)));
  QCOMPARE(hotkeys(page).at(3), QJsonValue(hotkey("mute", false)));
}

// Two actions on one combination: the later one fires, and removing it leaves the
// earlier one working (the grab stays while any action uses it).
void DesktopInputTest::sharedCombinationAndReRegistration() {
  TG_ON_OWN_DISPLAY();
  Services services;
  QSignalSpy results(services.keybinder, &service::Keybinder::onRegisterHotkeyResult);
  QSignalSpy presses(services.keybinder, &service::Keybinder::onHotkey);
  emit services.keybinder->registerHotkey("first", {17, 18, 79}, true);
  emit services.keybinder->registerHotkey("second", {17, 18, 79}, true);
  // Re-registering an action releases its old grab first.
  emit services.keybinder->registerHotkey("other", {17, 18, 85}, true);
  emit services.keybinder->registerHotkey("other", {17, 18, 89}, true);
  QCOMPARE(results.count(), 4);
  for (const QList<QVariant>& r : results) QCOMPARE(r.at(2).toInt(), 0);
  {
    OtherXClient probe(QStringLiteral("u"), ControlMask | Mod1Mask);
    QVERIFY(probe.ready() && probe.grabHeld());
  }
  OtherXClient other;
  QVERIFY(other.ready() && focusWindow(other.window()));
  pressKeys("ctrl+alt+o");
  QTRY_COMPARE_WITH_TIMEOUT(presses.count(), 1, 30000);
  QCOMPARE(presses.at(0), (QVariantList{"second", true}));
  emit services.keybinder->unregisterHotkey("second", true);
  pressKeys("ctrl+alt+o");
  QTRY_COMPARE_WITH_TIMEOUT(presses.count(), 2, 30000);
  QCOMPARE(presses.at(1), (QVariantList{"first", true}));
  // A failed re-registration leaves the action without a hotkey.
  emit services.keybinder->registerHotkey("first", {17, 96}, true);
  QCOMPARE(results.last(), (QVariantList{"first", true, 1}));
  pressKeys("ctrl+alt+o");
  pressKeys("ctrl+alt+y");
  QTRY_COMPARE_WITH_TIMEOUT(presses.count(), 3, 30000);
  QCOMPARE(presses.at(2), (QVariantList{"other", true}));
}
