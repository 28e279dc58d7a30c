/*
 * Bridges one page to its own web window and to the shared menu, hotkey, signal and window-opener
 * services. The constructor wires window and service signals to this object's signals, so the page
 * hears them as its own events. Slots going the other way either call the window directly or emit
 * a request signal on a service. The window is held by QPointer, so each slot re-checks it and
 * does nothing once the window is gone. page_loaded_, set by loadingFinished, gates showWindow,
 * and state after a resize is reported back after a short delay.
 */
#include "native/win_helper.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "base/required_peer.h"
#include "native/window_opener.h"
#include "service/command_line.h"
#include "service/keybinder.h"
#include "service/popup_menu_manager.h"
#include "service/signal_manager.h"

namespace native {

namespace {

// Delay between a resize and the state report, so the window manager has settled.
constexpr int kStateReportDelayMs = 50;

// Gives -1 for an absent key, so callers can tell "not given" from 0; a present value that is not
// a number becomes 0 through toInt.
int intValue(const QVariantMap& map, const QString& key) {
  return map.contains(key) ? map.value(key).toInt() : -1;
}

}  // namespace

WinHelper::WinHelper(QObject* parent, WindowHost* window, const Peers& peers)
    : QObject(parent), window_(window), peers_(peers) {
  setObjectName(QStringLiteral("winhelper"));
  // peers_ is a const copy, so this is the only wiring this object ever gets; a peer missing now
  // stays unwired for its whole life.
  connectSignals();
}

void WinHelper::connectSignals() {
  // Signal-to-signal connections re-emit the window's events straight as the page's events; only
  // size-done and state changes go through a handler, because they need geometry or a delay.
  if (WindowHost* window = window_) {
    connect(window, &WindowHost::onClose, this, &WinHelper::onclose);
    connect(window, &WindowHost::onFocusIn, this, &WinHelper::onfocus);
    connect(window, &WindowHost::onFocusOut, this, &WinHelper::onlosefocus);
    connect(window, &WindowHost::onSizeWindowDone, this, &WinHelper::handleOnSizeWindowDone);
    connect(window, &WindowHost::windowStateSizeChanged, this, &WinHelper::handleWindowStateSizeChanged);
  }
  if (base::HasPeer(peers_.signalManager, "WinHelper", "signal manager")) {
    // The signal manager's close request becomes the same onclose event as the window's own close,
    // so the page cannot tell the two apart.
    connect(peers_.signalManager, &service::SignalManager::onRequestMainWindowClose, this, &WinHelper::onclose);
  }
  // The menu and hotkey services exist once: every page hears every menu choice and
  // hotkey.
  if (base::HasPeer(peers_.keybinder, "WinHelper", "key binder")) {
    connect(peers_.keybinder, &service::Keybinder::onHotkey, this, &WinHelper::onHotkey);
    connect(peers_.keybinder, &service::Keybinder::onRegisterHotkeyResult, this, &WinHelper::onRegisterHotkeyResult);
    connect(peers_.keybinder, &service::Keybinder::onUnregisterHotkeyResult, this,
            &WinHelper::onUnregisterHotkeyResult);
  }
  if (base::HasPeer(peers_.popupMenuManager, "WinHelper", "popup menu manager")) {
    connect(peers_.popupMenuManager, &service::PopupMenuManager::onMenuItemClicked, this, &WinHelper::onmenuclick);
    connect(peers_.popupMenuManager, &service::PopupMenuManager::onMenuHide, this, &WinHelper::onmenuhide);
  }
}

void WinHelper::hidePopupMenu() {
  if (base::HasPeer(peers_.popupMenuManager, "WinHelper", "popup menu manager")) {
    // Only emits a request on the shared manager; the resulting clicks and hide come back through
    // the connections made in connectSignals.
    emit peers_.popupMenuManager->hidePopupMenu();
  }
}

void WinHelper::popupMenu(const QVariantMap& conf, int menu_type) {
  if (base::HasPeer(peers_.popupMenuManager, "WinHelper", "popup menu manager")) {
    emit peers_.popupMenuManager->popupMenu(conf, menu_type);
  }
}

void WinHelper::registerHotkey(const QString& action_name, const QVariantList& keys, bool is_global) {
  if (base::HasPeer(peers_.keybinder, "WinHelper", "key binder")) {
    // The outcome arrives later through onRegisterHotkeyResult, not as a return value.
    emit peers_.keybinder->registerHotkey(action_name, keys, is_global);
  }
}

void WinHelper::unregisterHotkey(const QString& action_name, bool is_global) {
  if (base::HasPeer(peers_.keybinder, "WinHelper", "key binder")) {
    emit peers_.keybinder->unregisterHotkey(action_name, is_global);
  }
}

// Takes a member-function pointer so the three state changes share one null check; the call still
// dispatches to the window's override, because the targets are virtual.
void WinHelper::showState(void (WindowHost::*show)()) {
  if (WindowHost* window = window_) {
    (window->*show)();
  }
}

void WinHelper::updateTrayMenu() {
  if (base::HasPeer(peers_.signalManager, "WinHelper", "signal manager")) {
    // Asks for the tray menu to be rebuilt, so its entries follow the window's new visibility.
    emit peers_.signalManager->onUpdateSystemTrayContextMenu();
  }
}

void WinHelper::bringWindowToTop() {
  if (WindowHost* window = window_) {
    window->raiseWindow();
  }
}

void WinHelper::destroyWindow() {
  if (WindowHost* window = window_) {
    window->destroyWindow();
  }
}

void WinHelper::dragWindow() {
  if (WindowHost* window = window_) {
    window->dragWindow();
  }
}

void WinHelper::enterFullscreen() {
  if (WindowHost* window = window_) {
    window->enterFullscreen();
  }
}

void WinHelper::exitFullscreen() {
  if (WindowHost* window = window_) {
    window->exitFullscreen();
  }
}

QString WinHelper::getClipBoardData() {
  // Reads plain text from the system clipboard only, not the X selection.
  return QApplication::clipboard()->text(QClipboard::Clipboard);
}

QVariantMap WinHelper::getWindowInfo(const QString& info) {
  // Only the "status" query is answered; any other info string, or a vanished window, gives an
  // empty map.
  if (info != QLatin1String("status") || !window_) {
    return {};
  }
  QString status;
  // The first matching test wins, so a window that is both minimized and maximized reports
  // "minimize"; "restore" is the fallback.
  if (window_->isMinimized()) {
    status = QStringLiteral("minimize");
  } else if (window_->isMaximized()) {
    status = QStringLiteral("maximize");
  } else if (window_->isHidden()) {
    status = QStringLiteral("hidden");
  } else {
    status = QStringLiteral("restore");
  }
  return {{QStringLiteral("visible"), window_->isVisible()}, {QStringLiteral("status"), status}};
}

double WinHelper::getWindowOpacity() {
  // With no window, 1.0 (fully opaque) is reported.
  return window_ ? window_->windowOpacity() : 1.0;
}

QVariantMap WinHelper::getWindowPosition() {
  if (!window_) {
    return {};
  }
  return {{QStringLiteral("x"), window_->x()},
          {QStringLiteral("y"), window_->y()},
          {QStringLiteral("width"), window_->width()},
          {QStringLiteral("height"), window_->height()},
          {QStringLiteral("topmost"), window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint)}};
}

void WinHelper::initMainWindow() {
  if (WindowHost* window = window_) {
    // Marks the window as main; loadingFinished checks this before handing on a local media file.
    window->is_main_window_ = true;
  }
}

void WinHelper::launchWindow(const QString& url, const QVariantMap& position, const QVariantMap& options) {
  // The position argument is ignored; placement is left to the opener.
  Q_UNUSED(position);
  if (!base::HasPeer(peers_.windowOpener, "WinHelper", "window opener")) {
    return;
  }
  // Missing options default to false, so by default the window opens hidden, not resizable and
  // unowned.
  const bool visible = options.value(QStringLiteral("visible"), false).toBool();
  const bool resizable = options.value(QStringLiteral("resizable"), false).toBool();
  const bool spec_window = options.value(QStringLiteral("spec_window"), false).toBool();
  // If this page's window is already gone, data() is null and the new window is unowned as well.
  peers_.windowOpener->openWindow(url, visible, resizable, spec_window ? window_.data() : nullptr);
}

void WinHelper::loadingFinished() {
  // Set before the null check, so showWindow stops dropping requests even if the window has
  // vanished.
  page_loaded_ = true;
  if (!window_) {
    return;
  }
  window_->show();
  if (!window_->is_main_window_) {
    return;
  }
  // Only the main window passes a media file on, and only when a non-empty one is found.
  const QString media_file = getLocalMediaFile(QCoreApplication::instance());
  if (!media_file.isEmpty() && base::HasPeer(peers_.signalManager, "WinHelper", "signal manager")) {
    emit peers_.signalManager->onPlayLocalMusic(media_file);
  }
}

void WinHelper::setClipBoardData(const QString& content) {
  QApplication::clipboard()->setText(content, QClipboard::Clipboard);
}

void WinHelper::setFilesToClipboard(const QString& action, const QStringList& files) {
  // Only "copy" is handled; any other action leaves the clipboard untouched.
  if (action != QLatin1String("copy")) {
    return;
  }
  QList<QUrl> urls;
  QByteArray gnome_files = "copy";
  for (const QString& file : files) {
    const QUrl url = QUrl::fromLocalFile(file);
    urls.append(url);
    gnome_files += '\n' + url.toEncoded(QUrl::FullyEncoded);
  }
  // Three formats at once: paths one per line as text, a URL list, and the GNOME list; the
  // clipboard takes ownership of the QMimeData.
  auto* data = new QMimeData;
  data->setText(files.join(QLatin1Char('\n')));
  data->setUrls(urls);
  data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome_files);
  QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void WinHelper::setNativeWindowShow() {
  // Without arguments, only the tray menu is refreshed.
  updateTrayMenu();
}

// The desktop lyrics and the mini player, by their object names; the options are not used.
void WinHelper::setNativeWindowShow(const QString& window_name, bool show, const QVariantMap& options) {
  Q_UNUSED(options);
  if (base::HasPeer(peers_.windowOpener, "WinHelper", "window opener")) {
    peers_.windowOpener->setNativeWindowShow(window_name, show);
  }
  updateTrayMenu();
}

QVariantMap WinHelper::getNativeWindowRect(const QString& window_name) {
  // Without an opener, the page still receives all four keys, each 0.
  QRect rect(0, 0, 0, 0);
  if (base::HasPeer(peers_.windowOpener, "WinHelper", "window opener")) {
    rect = peers_.windowOpener->getNativeWindowRect(window_name);
  }
  return {{QStringLiteral("x"), rect.x()},
          {QStringLiteral("y"), rect.y()},
          {QStringLiteral("width"), rect.width()},
          {QStringLiteral("height"), rect.height()}};
}

void WinHelper::setWindowIconFromLocalFile(const QString& url) {
  qDebug() << "TODO [WinHelper]::setWindowIconFromLocalFile():" << url;
}

void WinHelper::setWindowOpacity(double opacity) {
  if (window_) {
    window_->setWindowOpacity(opacity);
  }
}

void WinHelper::setWindowPosition(const QVariantMap& position) {
  if (!window_) {
    return;
  }
  const int x = intValue(position, QStringLiteral("x"));
  const int y = intValue(position, QStringLiteral("y"));
  const int width = intValue(position, QStringLiteral("width"));
  const int height = intValue(position, QStringLiteral("height"));
  // Topmost defaults to false, so a map without it clears stay-on-top.
  const bool topmost = position.value(QStringLiteral("topmost"), false).toBool();
  window_->move(x, y);
  // The size changes only when both values are positive; e.g. {x:10, y:20} only moves the window,
  // since width and height come back as -1.
  if (width > 0 && height > 0) {
    window_->resize(width, height);
  }
  if (WindowHost* window = window_) {
    window->setTopMost(topmost);
  }
}

void WinHelper::setWindowSizeLimit(const QVariantMap& min_size, const QVariantMap& max_size) {
  if (!window_) {
    return;
  }
  // Width and height are read from the keys x and y. Each limit applies only when both values are
  // present and non-negative; e.g. min {x:300, y:200} with max {} sets a 300×200 minimum and
  // leaves the maximum alone.
  const int min_width = intValue(min_size, QStringLiteral("x"));
  const int min_height = intValue(min_size, QStringLiteral("y"));
  if (min_width >= 0 && min_height >= 0) {
    window_->setMinimumSize(min_width, min_height);
  }
  const int max_width = intValue(max_size, QStringLiteral("x"));
  const int max_height = intValue(max_size, QStringLiteral("y"));
  if (max_width >= 0 && max_height >= 0) {
    window_->setMaximumSize(max_width, max_height);
  }
}

void WinHelper::setWindowTitle(const QString& title) {
  if (window_) {
    window_->setWindowTitle(title);
  }
}

void WinHelper::showWindow(const QString& state) {
  // Requests before loadingFinished are dropped, not queued.
  if (!page_loaded_) {
    qDebug() << "web page not fully loaded, ignore window state";
    return;
  }
  if (!window_) {
    return;
  }
  if (state == QLatin1String("show")) {
    window_->show();
  } else if (state == QLatin1String("hide")) {
    window_->hide();
  } else if (state == QLatin1String("maximize")) {
    showState(&WindowHost::showMaximized);
  } else if (state == QLatin1String("minimize") || state == QLatin1String("zoom")) {
    showState(&WindowHost::showMinimized);
  } else if (state == QLatin1String("restore")) {
    showState(&WindowHost::showNormal);
  } else {
    qWarning() << "[WinHelper]::showWindow() unknown state: " << state;
    // Unknown states return before the tray refresh, so the refresh follows only a handled state.
    return;
  }
  updateTrayMenu();
}

void WinHelper::sizeWindow(const QString& position) {
  if (WindowHost* window = window_) {
    window->sizeWindow(position);
  }
}

void WinHelper::handleOnSizeWindowDone() {
  if (!window_) {
    return;
  }
  // Reports edges rather than size: right = left + width, so a window at x 100 with width 800
  // gives right 900.
  const int left = window_->x();
  const int top = window_->y();
  emit onsizeWindowDone({{QStringLiteral("left"), left},
                         {QStringLiteral("top"), top},
                         {QStringLiteral("right"), left + window_->width()},
                         {QStringLiteral("bottom"), top + window_->height()}});
}

void WinHelper::handleWindowStateSizeChanged() {
  // One report per resize: the timers are not merged.
  QTimer::singleShot(kStateReportDelayMs, this, &WinHelper::sendWindowState);
}

void WinHelper::sendWindowState() {
  if (!window_) {
    return;
  }
  const Qt::WindowStates states = window_->windowState();
  QString state;
  // Maximized is tested before minimized, so a window carrying both flags reports "maximize". Full
  // screen falls under "restore", because only these two flags are tested.
  if (states.testFlag(Qt::WindowMaximized)) {
    state = QStringLiteral("maximize");
  } else if (states.testFlag(Qt::WindowMinimized)) {
    state = QStringLiteral("minimize");
  } else {
    state = QStringLiteral("restore");
  }
  emit onSizeStatus(state, window_->width(), window_->height());
}

}  // namespace native
