#pragma once

#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "native/peers.h"
#include "tests/common/wired_managers.h"
#include "ui/views/menu_skin.h"
#include "ui/views/skin_path_menu_skin.h"

class QWidget;

namespace service {
class Keybinder;
class PopupMenuManager;
class SignalManager;
class SystemTrayIcon;
}  // namespace service

namespace ui {
class WebView;
}

namespace desktop_input {

// A skin folder whose menu pictures are plain colours, written as PNG files the way a
// skin packet holds them (a picture can be left out to stand for a skin that lacks
// it), read through the program's skin-path menu skin.
class ColourSkin : public ui::MenuSkin {
 public:
  // pictures: file name under "menu/" ("item.png") to its colour and size.
  ColourSkin(const QHash<QString, QPair<QColor, QSize>>& pictures, const QColor& text);
  QPixmap picture(const QString& skin_path) const override { return skin_.picture(skin_path); }
  QColor menuTextColor() const override { return skin_.menuTextColor(); }

  static ColourSkin standard();

 private:
  QTemporaryDir folder_;
  ui::SkinPathMenuSkin skin_;
};

// The services under test, made by the program's wiring place; the popup menus draw
// with the given skin.
class Services {
 public:
  explicit Services(const ui::MenuSkin* skin = nullptr);

  // The peers of a web window (the window manager and what it uses made on first use).
  native::Peers peers();

  service::SignalManager* const signal_manager;
  service::SystemTrayIcon* const tray_icon;
  service::Keybinder* const keybinder;
  service::PopupMenuManager* const popup_menus;

 private:
  explicit Services(tests::WiredManagers* managers);
  static tests::WiredManagers* wire(const ui::MenuSkin* skin);
  std::unique_ptr<tests::WiredManagers> managers_;
};

// A web window on the test page with the services behind its bridge, its page loaded.
class PageWindow {
 public:
  explicit PageWindow(Services& services);
  ~PageWindow();
  ui::WebView* window() const { return window_.get(); }
  // The page's report entries with the tag (see page.html), oldest first.
  QJsonArray reported(const QString& tag) const;
  void run(const QString& script) const;
  bool loaded() const;

 private:
  std::unique_ptr<ui::WebView> window_;
};

// Another X client: a window of its own and, when asked, a key grab held on the root.
class OtherXClient {
 public:
  // keysym: the name of the key to grab ("" for none), modifiers: its X modifier mask.
  explicit OtherXClient(const QString& keysym = QString(), int modifiers = 0);
  ~OtherXClient();
  bool ready() const { return window_ != 0; }
  // The X window it shows.
  unsigned long window() const { return window_; }
  // Whether the server granted its key grab.
  bool grabHeld() const { return grab_held_; }

 private:
  QProcess process_;
  unsigned long window_ = 0;
  bool grab_held_ = false;
};

// Calls a page method from the page, ignoring its answer; args: the JSON text of the
// argument array.
void call(const PageWindow& page, const QString& method, const QString& args);

// The current test function, with its data tag when it has one ("function:tag").
QString currentTestName();

// Runs `program` and answers its standard output (empty after 30 s).
QString run(const QString& program, const QStringList& arguments);
// Moves the pointer to a point on the screen and waits until it is there.
bool movePointer(const QPoint& global);
// Moves the pointer onto a point of an open menu so that the menu takes it as hovering.
bool hoverTo(const QPoint& global);
// Gives the X window the input focus and waits until it has it.
bool focusWindow(unsigned long window);
// Sends a key combination ("ctrl+alt+p") through the X server's test extension.
void pressKeys(const QString& keys);

}  // namespace desktop_input

// Runs the current test function again in a child on an X server and window manager of
// its own: it moves the pointer, presses keys or grabs them.
#define TG_ON_OWN_DISPLAY()                                                                          \
  if (!tests::onOwnDisplay("TG_DESKTOP_INPUT_CHILD")) {                                              \
    tests::runOnOwnDisplay("TG_DESKTOP_INPUT_CHILD", {desktop_input::currentTestName()});           \
    return;                                                                                          \
  }

// The tests of the popup menus, the tray icon and the hotkeys, split by class over the
// test_*.cpp files of this folder.
class DesktopInputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_web_key_codes.cpp
  void keyCodeTable();
  void keysToKeySequence_data();
  void keysToKeySequence();

  // test_keybinder.cpp (the pressing ones on a display of their own)
  void unusableGlobalKeysAreRefused_data();
  void unusableGlobalKeysAreRefused();
  void grabHeldByAnotherClientFails();
  void globalHotkeysFromThePage();
  void inAppHotkeysFromThePage();
  void sharedCombinationAndReRegistration();

  // test_popup_menu_manager.cpp
  void menuLabel_data();
  void menuLabel();
  void menuIconPath_data();
  void menuIconPath();
  void menuBuiltFromDescription();
  void badDescriptionsGiveNoMenu_data();
  void badDescriptionsGiveNoMenu();
  void unityTrayMenu();
  void menuFromThePage();
  void menuOpensAsFastAsAPlainMenu();

  // test_popup_menu_style.cpp
  void styleSizes();
  void menuDrawnFromSkinPictures();
  void missingPicturesFallBack();

  // test_tray_icon.cpp
  void trayIconInATrayHost();
  void trayIconCallsRefused();

 private:
  // A tray host on the program's private session bus, shared by the tests and their
  // children. It must be up before the first tray icon exists: Qt picks the kind of
  // tray once per process.
  QProcess tray_host_;
};
