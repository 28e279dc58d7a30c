/*
 * Hosts a browser widget in a frameless window and carries out the page's window requests by
 * asking the window manager through the X11 helpers. A page-started resize sets resizable_ and
 * starts resize_watch_. Either checkResizeEnded() or a mouse release then clears it through
 * setResizable(false), which emits onSizeWindowDone. Entering full screen records the window state
 * it left, so restoreFromFullscreen() can return to it.
 */
#include "ui/views/web_view.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include "qtcef/qcef_webview.h"
#include "ui/x11_util.h"

namespace ui {

namespace {

// How often a resize the page started checks whether the button is still down.
constexpr int kResizeWatchIntervalMs = 50;
// After the button is up, how many checks wait for the window manager's last size to
// reach this widget before the end is reported with what the widget has.
constexpr int kResizeSettleChecks = 20;

}  // namespace

WebView::WebView(const native::Peers& peers) : native::WindowHost(nullptr) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  webview_ = new QCefWebview(this, peers);
  setContentsMargins(0, 0, 0, 0);
  setFocusPolicy(Qt::ClickFocus);
  connect(webview_, &QCefWebview::cefWindowClosed, this, &WebView::cefWindowClosed);
  connect(webview_, &QCefWebview::fullscreenChanged, this, &WebView::handleCefFullscreenChanged);
  installEventFilter(this);
  resize_watch_.setInterval(kResizeWatchIntervalMs);
  connect(&resize_watch_, &QTimer::timeout, this, &WebView::checkResizeEnded);
}

WebView::~WebView() = default;

void WebView::destroyWindow() {
  // close() runs closeEvent(), which shuts the browser and emits onClose, before the deferred
  // delete.
  close();
  deleteLater();
}

void WebView::dragWindow() {
  ui::SetInputFocus(this);
  ui::MoveWindow(this);
}

void WebView::sizeWindow(const QString& corner) {
  ui::SetInputFocus(this);
  setResizable(true);
  ui::ResizeFromCorner(this, corner);
  // A fixed-size window refuses setResizable(true), so no watch starts and no done signal follows.
  if (resizable_) {
    resize_settle_checks_ = 0;
    resize_watch_.start();
  }
}

void WebView::checkResizeEnded() {
  // A release seen by this window may already have ended the resize; the timer then only stops.
  if (!resizable_) {
    resize_watch_.stop();
    return;
  }
  if (ui::IsPrimaryButtonDown()) {
    return;
  }
  // The end is reported with the final edges, which reach the widget after the button.
  if (geometry() != ui::ServerGeometry(this) && ++resize_settle_checks_ < kResizeSettleChecks) {
    return;
  }
  resize_watch_.stop();
  setResizable(false);
}

void WebView::setResizable(bool resizable) {
  if (fixed_size_) {
    qWarning() << "[WebView]::setResizable() current window has fixed size!";
    return;
  }
  resizable_ = resizable;
  if (!resizable) {
    emit onSizeWindowDone();
  }
}

void WebView::markFixedSize() {
  fixed_size_ = true;
}

void WebView::enterFullscreen() {
  if (!isVisible()) {
    return;
  }
  window_state_before_fullscreen_ = int(windowState());
  ui::SetFullScreen(this, true);
  raiseWindow();
}

void WebView::exitFullscreen() {
  if (isVisible()) {
    restoreFromFullscreen();
  }
}

void WebView::restoreFromFullscreen() {
  ui::SetFullScreen(this, false);
  // The saved state is compared exactly, so a value with other flags set, such as minimized,
  // matches neither branch and only full screen is dropped.
  if (window_state_before_fullscreen_ == Qt::WindowNoState) {
    ui::UnmaximizeWindow(this);
    raiseWindow();
  } else if (window_state_before_fullscreen_ == Qt::WindowMaximized) {
    ui::MaximizeWindow(this);
    raiseWindow();
  }
}

void WebView::load(const QUrl& url) {
  webview_->load(QUrl(url.toString(), QUrl::TolerantMode));
}

void WebView::raiseWindow() {
  show();
  activateWindow();
  raise();
}

void WebView::setTopMost(bool topmost) {
  const bool was_visible = isVisible();
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
  setWindowFlags(flags);
  // Changing the flags hides a window.
  if (was_visible) {
    show();
  }
}

void WebView::showFullScreen(bool fullscreen) {
  ui::SetFullScreen(this, fullscreen);
  raiseWindow();
}

void WebView::showMaximized() {
  ui::MaximizeWindow(this);
  raiseWindow();
}

void WebView::showMinimized() {
  ui::MinimizeWindow(this, true);
}

void WebView::showNormal() {
  ui::UnmaximizeWindow(this);
  raiseWindow();
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed on the window itself in the constructor, and every event is passed on
  // after the signal.
  if (event->type() == QEvent::WindowActivate) {
    emit onFocusIn();
  } else if (event->type() == QEvent::WindowDeactivate) {
    emit onFocusOut();
  }
  return QFrame::eventFilter(watched, event);
}

void WebView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    mouse_pressed_ = true;
    // A press near an edge or corner starts the window manager's resize from there.
    ui::ResizeFromEdge(this, qRound(event->localPos().x()), qRound(event->localPos().y()), 10);
  }
  QFrame::mousePressEvent(event);
}

void WebView::mouseReleaseEvent(QMouseEvent* event) {
  mouse_pressed_ = false;
  if (resizable_) {
    setResizable(false);
  }
  QFrame::mouseReleaseEvent(event);
}

void WebView::resizeEvent(QResizeEvent* event) {
  emit windowStateSizeChanged();
  // The browser widget is sized by hand to fill the frame, whose margins are zero.
  webview_->resize(event->size());
  QFrame::resizeEvent(event);
}

void WebView::closeEvent(QCloseEvent* event) {
  webview_->close();
  emit onClose();
  QFrame::closeEvent(event);
}

void WebView::handleCefFullscreenChanged(bool fullscreen) {
  // Full-screen changes the browser reports for a hidden window are ignored, as in
  // enterFullscreen().
  if (!isVisible()) {
    return;
  }
  if (fullscreen) {
    enterFullscreen();
  } else {
    restoreFromFullscreen();
  }
}

}  // namespace ui
