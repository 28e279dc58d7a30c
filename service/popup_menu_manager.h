#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QAction;
class QMenu;
class QStyle;

namespace service {

class SignalManager;
class SystemTrayIcon;

// Turns the page's JSON menu descriptions into native menus, shows them at the mouse
// cursor and reports the chosen item's id and the menu's closing. On the Unity desktop a
// description of the tray menu (menu type 2) rebuilds the tray icon's menu instead.
// Main thread only.
class PopupMenuManager : public QObject {
  Q_OBJECT

 public:
  // Makes the style of one menu; each menu owns the style made for it.
  using StyleFactory = std::function<QStyle*()>;

  // tray_icon: whose menu a tray description rebuilds on Unity; signal_manager: told
  // when the tray menu's now-playing line is chosen on Unity; make_style: the skinned
  // look of every menu built.
  PopupMenuManager(SystemTrayIcon* tray_icon, SignalManager* signal_manager, StyleFactory make_style);
  ~PopupMenuManager() override;

  // The menu popped up at the cursor (reused for every request).
  QMenu* popupMenuWidget() const { return popup_menu_; }

  // The label the menu shows for an item's text: the shortcut the page appends in
  // parentheses (ASCII or full-width) is cut off, and every blank removed.
  static QString menuLabel(const QString& text);
  // The icon path for the desktop: Unity's dark panel takes the icons under
  // "menu/black/".
  static QString menuIconPath(const QString& path, bool unity);

 signals:
  // conf "content": the JSON text of the item array; "hotkey": the JSON text of an object.
  // menu_type 2 is the tray menu, anything else a popup at the cursor.
  void popupMenu(QVariantMap conf, int menu_type);
  void hidePopupMenu();
  void onMenuItemClicked(QString menu_id);
  void onMenuHide();

 private slots:
  void handlePopupMenu(const QVariantMap& conf, int menu_type);
  void handleHidePopupMenu();
  void handleMenuActionTriggered(QAction* action);

 private:
  // Appends the items to the menu; the submenus it makes are added to `made`.
  void buildMenu(QMenu* menu, const QJsonArray& items, const QJsonObject& hotkeys, QList<QPointer<QMenu>>* made);
  QMenu* newMenu();
  // Clears the menu and releases the submenus an earlier build made for it.
  void clearMenu(QMenu* menu);

  QPointer<SystemTrayIcon> tray_icon_;
  QPointer<SignalManager> signal_manager_;
  StyleFactory make_style_;
  bool unity_;
  QMenu* popup_menu_;
  // The submenus of the latest build of each top menu, released by the next build.
  QHash<QMenu*, QList<QPointer<QMenu>>> submenus_;
};

}  // namespace service
