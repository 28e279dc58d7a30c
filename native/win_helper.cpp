#include "native/win_helper.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/application.h"
#include "service/command_line.h"
#include "service/signal_manager.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace native {

namespace {

// Delay between a resize and the state report, so the window manager has settled.
constexpr int kStateReportDelayMs = 50;

int intValue(const QVariantMap& map, const QString& key) {
  return map.contains(key) ? map.value(key).toInt() : -1;
}

}  // namespace

WinHelper::WinHelper(QObject* parent, QWidget* window) : QObject(parent), window_(window) {
  setObjectName(QStringLiteral("winhelper"));
  connectSignals();
}

ui::WebView* WinHelper::webView() const {
  return qobject_cast<ui::WebView*>(window_.data());
}

void WinHelper::connectSignals() {
  if (ui::WebView* window = webView()) {
    connect(window, &ui::WebView::onClose, this, &WinHelper::onclose);
    connect(window, &ui::WebView::onFocusIn, this, &WinHelper::onfocus);
    connect(window, &ui::WebView::onFocusOut, this, &WinHelper::onlosefocus);
    connect(window, &ui::WebView::onSizeWindowDone, this, &WinHelper::handleOnSizeWindowDone);
    connect(window, &ui::WebView::windowStateSizeChanged, this, &WinHelper::handleWindowStateSizeChanged);
  }
  if (g_app && g_app->signalManager) {
    connect(g_app->signalManager, &service::SignalManager::onRequestMainWindowClose, this,
            &WinHelper::onclose);
  }
}

void WinHelper::showState(void (ui::WebView::*show)()) {
  if (ui::WebView* window = webView()) {
    (window->*show)();
  }
}

void WinHelper::updateTrayMenu() {
  if (g_app && g_app->signalManager) {
    emit g_app->signalManager->onUpdateSystemTrayContextMenu();
  }
}

void WinHelper::bringWindowToTop() {
  if (ui::WebView* window = webView()) {
    window->raiseWindow();
  }
}

void WinHelper::destroyWindow() {
  if (ui::WebView* window = webView()) {
    window->destroyWindow();
  }
}

void WinHelper::dragWindow() {
  if (ui::WebView* window = webView()) {
    window->dragWindow();
  }
}

void WinHelper::enterFullscreen() {
  if (ui::WebView* window = webView()) {
    window->enterFullscreen();
  }
}

void WinHelper::exitFullscreen() {
  if (ui::WebView* window = webView()) {
    window->exitFullscreen();
  }
}

QString WinHelper::getClipBoardData() {
  return QApplication::clipboard()->text(QClipboard::Clipboard);
}

QVariantMap WinHelper::getWindowInfo(const QString& info) {
  if (info != QLatin1String("status") || !window_) {
    return {};
  }
  QString status;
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
  if (ui::WebView* window = webView()) {
    window->is_main_window_ = true;
  }
}

void WinHelper::launchWindow(const QString& url, const QVariantMap& position, const QVariantMap& options) {
  Q_UNUSED(position);
  if (!g_app || !g_app->windowManager) {
    return;
  }
  const bool visible = options.value(QStringLiteral("visible"), false).toBool();
  const bool resizable = options.value(QStringLiteral("resizable"), false).toBool();
  const bool spec_window = options.value(QStringLiteral("spec_window"), false).toBool();
  g_app->windowManager->openWindow(url, visible, resizable, spec_window ? webView() : nullptr);
}

void WinHelper::loadingFinished() {
  page_loaded_ = true;
  if (!window_) {
    return;
  }
  window_->show();
  ui::WebView* window = webView();
  if (!window || !window->is_main_window_) {
    return;
  }
  const QString media_file = getLocalMediaFile(QCoreApplication::instance());
  if (!media_file.isEmpty() && g_app && g_app->signalManager) {
    emit g_app->signalManager->onPlayLocalMusic(media_file);
  }
}

void WinHelper::setClipBoardData(const QString& content) {
  QApplication::clipboard()->setText(content, QClipboard::Clipboard);
}

void WinHelper::setFilesToClipboard(const QString& action, const QStringList& files) {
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
  auto* data = new QMimeData;
  data->setText(files.join(QLatin1Char('\n')));
  data->setUrls(urls);
  data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome_files);
  QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void WinHelper::setNativeWindowShow() {
  updateTrayMenu();
}

// The desktop lyrics and the mini player, by their object names; the options are not used.
void WinHelper::setNativeWindowShow(const QString& window_name, bool show, const QVariantMap& options) {
  Q_UNUSED(options);
  if (g_app && g_app->windowManager) {
    g_app->windowManager->setNativeWindowShow(window_name, show);
  }
  updateTrayMenu();
}

QVariantMap WinHelper::getNativeWindowRect(const QString& window_name) {
  QRect rect(0, 0, 0, 0);
  if (g_app && g_app->windowManager) {
    rect = g_app->windowManager->getNativeWindowRect(window_name);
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
  const bool topmost = position.value(QStringLiteral("topmost"), false).toBool();
  window_->move(x, y);
  if (width > 0 && height > 0) {
    window_->resize(width, height);
  }
  if (ui::WebView* window = webView()) {
    window->setTopMost(topmost);
  }
}

void WinHelper::setWindowSizeLimit(const QVariantMap& min_size, const QVariantMap& max_size) {
  if (!window_) {
    return;
  }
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
    showState(&ui::WebView::showMaximized);
  } else if (state == QLatin1String("minimize") || state == QLatin1String("zoom")) {
    showState(&ui::WebView::showMinimized);
  } else if (state == QLatin1String("restore")) {
    showState(&ui::WebView::showNormal);
  } else {
    qWarning() << "[WinHelper]::showWindow() unknown state: " << state;
    return;
  }
  updateTrayMenu();
}

void WinHelper::sizeWindow(const QString& position) {
  if (ui::WebView* window = webView()) {
    window->sizeWindow(position);
  }
}

void WinHelper::handleOnSizeWindowDone() {
  if (!window_) {
    return;
  }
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
