/*
 * Builds native menus from the page's JSON item arrays. handlePopupMenu parses the description,
 * clears the target menu and frees the submenus of its previous build. buildMenu then walks the
 * items recursively, adding separators, checkable actions that carry the item's id, and nested
 * submenus, which are recorded in submenus_ under their top menu. The rebuilt menu is popped up at
 * the cursor, or, for a tray description on Unity, left in place as the tray icon's menu. The
 * stored id of a chosen action goes out through onMenuItemClicked.
 */
#include "service/popup_menu_manager.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMenu>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QUrl>

#include "base/required_peer.h"
#include "base/system_info.h"
#include "base/text_file.h"
#include "service/signal_manager.h"
#include "service/system_tray_icon.h"

namespace service {

namespace {

// The page's tray menu uses this id for its now-playing line.
const char kNowPlayingId[] = "100";
constexpr int kTrayMenuType = 2;
// The key under which the checked-item image is placed in Qt's global pixmap cache.
const char kCheckedIconKey[] = "menu_checked_icon";

// The JSON text of a description key; false (with a warning) when it is not valid JSON of
// the expected kind.
bool parseArray(const QVariant& text, QJsonArray* out) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
  // Only a string value that parses without error to a JSON array is accepted; anything else
  // leaves out untouched.
  if (text.type() != QVariant::String || error.error != QJsonParseError::NoError || !document.isArray()) {
    qWarning() << "[PopupMenuManager] menu content is not the JSON text of an array:" << error.errorString();
    return false;
  }
  *out = document.array();
  return true;
}

QString resourcePath(const QString& icon_path) {
  return base::GetWebappResourcePath(QUrl(icon_path, QUrl::TolerantMode));
}

}  // namespace

PopupMenuManager::PopupMenuManager(SystemTrayIcon* tray_icon, SignalManager* signal_manager,
                                   StyleFactory make_style)
    : QObject(nullptr),
      tray_icon_(tray_icon),
      signal_manager_(signal_manager),
      make_style_(std::move(make_style)),
      unity_(base::IsUnityDesktop()),
      popup_menu_(nullptr) {
  setObjectName(QStringLiteral("popup_menu_manager"));
  base::HasPeer(tray_icon, "PopupMenuManager", "system tray icon");
  base::HasPeer(signal_manager, "PopupMenuManager", "signal manager");
  // A missing style factory is reported the same way as a missing peer; the menus are then built
  // with the default style.
  base::HasPeer(make_style_ ? this : nullptr, "PopupMenuManager", "menu style");

  // The popup menu is created once here and rebuilt in place for every request.
  popup_menu_ = newMenu();
  connect(popup_menu_, &QMenu::triggered, this, &PopupMenuManager::handleMenuActionTriggered);
  connect(popup_menu_, &QMenu::aboutToHide, this, &PopupMenuManager::onMenuHide);
  // On Unity, choices in the tray icon's menu go through the same handler, but only when the tray
  // icon was given at construction.
  if (unity_ && tray_icon_) {
    connect(tray_icon_->trayMenu(), &QMenu::triggered, this, &PopupMenuManager::handleMenuActionTriggered);
  }
  // Callers emit these signals; the slots do the work, queued into this object's thread when the
  // signal comes from another thread.
  connect(this, &PopupMenuManager::hidePopupMenu, this, &PopupMenuManager::handleHidePopupMenu);
  connect(this, &PopupMenuManager::popupMenu, this, &PopupMenuManager::handlePopupMenu);
}

PopupMenuManager::~PopupMenuManager() {
  // A QPointer that is already null makes this a delete of null. The tray menu is not deleted here
  // because this class does not own it.
  for (const auto& list : qAsConst(submenus_)) {
    for (const QPointer<QMenu>& menu : list) delete menu.data();
  }
  delete popup_menu_;
}

QMenu* PopupMenuManager::newMenu() {
  // Menus are made without a parent: the popup menu is deleted by the destructor and submenus
  // through submenus_.
  auto* menu = new QMenu;
  if (make_style_) {
    QStyle* style = make_style_();
    style->setParent(menu);
    menu->setStyle(style);
  }
  return menu;
}

void PopupMenuManager::clearMenu(QMenu* menu) {
  menu->clear();
  // Submenus have no owner; those of the last build are released here. They may still
  // be on screen, so they go once control is back in the event loop.
  for (const QPointer<QMenu>& submenu : submenus_.take(menu)) {
    if (submenu) submenu->deleteLater();
  }
}

QString PopupMenuManager::menuLabel(const QString& text) {
  QString label = text;
  const int ascii = text.indexOf(QLatin1Char('('));
  // A parenthesis at position 0 does not count, so "(x)" stays whole, while "Play(Space)" becomes
  // "Play". The full-width parenthesis is looked for only when no ASCII one cuts the text.
  if (ascii >= 1) {
    label = text.left(ascii);
  } else {
    const int full_width = text.indexOf(QChar(0xFF08));
    if (full_width >= 1) label = text.left(full_width);
  }
  return label.remove(QLatin1Char(' '));
}

QString PopupMenuManager::menuIconPath(const QString& path, bool unity) {
  if (!unity || path.contains(QLatin1String("menu/black/"))) {
    return path;
  }
  // Every "menu/" in the path is rewritten. For example, "img/menu/play.png" becomes
  // "img/menu/black/play.png".
  return QString(path).replace(QLatin1String("menu/"), QLatin1String("menu/black/"));
}

void PopupMenuManager::handlePopupMenu(const QVariantMap& conf, int menu_type) {
  QJsonArray items;
  const bool parsed = parseArray(conf.value(QStringLiteral("content")), &items);
  const QJsonObject hotkeys =
      QJsonDocument::fromJson(conf.value(QStringLiteral("hotkey")).toString().toUtf8()).object();

  // A tray description that fails to parse still clears the tray menu, because items stays empty.
  if (unity_ && menu_type == kTrayMenuType) {
    if (!base::HasPeer(tray_icon_, "PopupMenuManager", "system tray icon")) {
      return;
    }
    QMenu* tray_menu = tray_icon_->trayMenu();
    // Clearing before inserting matters: the next build can release only the submenus recorded
    // here.
    clearMenu(tray_menu);
    QList<QPointer<QMenu>> made;
    buildMenu(tray_menu, items, hotkeys, &made);
    submenus_.insert(tray_menu, made);
    return;
  }

  clearMenu(popup_menu_);
  QList<QPointer<QMenu>> made;
  buildMenu(popup_menu_, items, hotkeys, &made);
  submenus_.insert(popup_menu_, made);
  // A failed parse also lands here, because the menu was built from an empty array.
  if (!parsed || popup_menu_->actions().isEmpty()) {
    // Nothing to choose from: an open menu closes and no empty frame pops up.
    if (parsed) qWarning() << "[PopupMenuManager] the menu has no item to show";
    popup_menu_->hide();
    return;
  }
  popup_menu_->popup(QCursor::pos());
}

void PopupMenuManager::handleHidePopupMenu() {
  popup_menu_->hide();
}

void PopupMenuManager::buildMenu(QMenu* menu, const QJsonArray& items, const QJsonObject& hotkeys,
                                 QList<QPointer<QMenu>>* made) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) {
      qWarning() << "[PopupMenuManager] skipped a menu item that is not an object:" << value;
      continue;
    }
    const QJsonObject item = value.toObject();
    // Both keys must be true; an absent key reads as false, so such an item is skipped.
    if (!item.value(QStringLiteral("enable")).toBool() || !item.value(QStringLiteral("menu")).toBool()) {
      continue;
    }
    if (item.value(QStringLiteral("separator")).toBool()) {
      menu->addSeparator();
      continue;
    }
    const QString label = menuLabel(item.value(QStringLiteral("text")).toString());
    const QString icon_path = menuIconPath(item.value(QStringLiteral("image_path")).toString(), unity_);
    const QJsonValue children = item.value(QStringLiteral("children"));

    // Only an explicit JSON null marks a leaf. Any other children value, including an absent key,
    // makes a submenu from its array, which is empty when the value is not an array.
    if (children.isNull()) {
      const QString check_path = menuIconPath(item.value(QStringLiteral("check_image_path")).toString(), unity_);
      QAction* action = icon_path.isEmpty() ? menu->addAction(label)
                                            : menu->addAction(QIcon(resourcePath(icon_path)), label);
      // Every leaf is checkable, and it is checked exactly when it has a check image path.
      action->setCheckable(true);
      action->setChecked(!check_path.isEmpty());
      if (!check_path.isEmpty()) {
        // The style draws this one image for every checked item: the last one built wins.
        QPixmapCache::remove(QLatin1String(kCheckedIconKey));
        QPixmapCache::insert(QLatin1String(kCheckedIconKey), QPixmap(resourcePath(check_path)));
      }
      // A non-string id reads as the empty id.
      action->setData(item.value(QStringLiteral("menu_id")).toString());
      continue;
    }

    QMenu* submenu = newMenu();
    // Nested submenus go into the same list, so the next build of the top menu releases every
    // level at once.
    made->append(submenu);
    QAction* entry = menu->addMenu(submenu);
    if (!icon_path.isEmpty()) {
      entry->setIcon(QIcon(resourcePath(icon_path)));
    }
    entry->setText(label);
    buildMenu(submenu, children.toArray(), hotkeys, made);
    if (unity_) {
      // The desktop's own menu does not pass a submenu's choice up: relay it.
      connect(submenu, &QMenu::triggered, menu, &QMenu::triggered);
    }
  }
}

void PopupMenuManager::handleMenuActionTriggered(QAction* action) {
  const QString id = action->data().toString();
  emit onMenuItemClicked(id);
  // On Unity, choosing the now-playing line also asks for the main view, in addition to reporting
  // the id.
  if (unity_ && id == QLatin1String(kNowPlayingId)) {
    if (base::HasPeer(signal_manager_, "PopupMenuManager", "signal manager")) {
      emit signal_manager_->onRequestChangeToMain();
    }
  }
}

}  // namespace service
