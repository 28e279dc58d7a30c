#include "ui/views/web_view.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QResizeEvent>

#include "qtcef/qcef_webview.h"

namespace ui {

WebView::WebView() : QFrame(nullptr) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  webview_ = new QCefWebview(this);
  setContentsMargins(0, 0, 0, 0);
  setFocusPolicy(Qt::ClickFocus);
  connect(webview_, &QCefWebview::cefWindowClosed, this, &WebView::cefWindowClosed);
  connect(webview_, &QCefWebview::fullscreenChanged, this, &WebView::handleCefFullscreenChanged);
  installEventFilter(this);
}

WebView::~WebView() = default;

void WebView::destroyWindow() {
  close();
  deleteLater();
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

bool WebView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    emit onFocusIn();
  } else if (event->type() == QEvent::WindowDeactivate) {
    emit onFocusOut();
  }
  return QFrame::eventFilter(watched, event);
}

void WebView::mouseReleaseEvent(QMouseEvent* event) {
  if (resizable_) {
    setResizable(false);
  }
  QFrame::mouseReleaseEvent(event);
}

void WebView::resizeEvent(QResizeEvent* event) {
  emit windowStateSizeChanged();
  webview_->resize(event->size());
  QFrame::resizeEvent(event);
}

void WebView::closeEvent(QCloseEvent* event) {
  webview_->close();
  emit onClose();
  QFrame::closeEvent(event);
}

void WebView::handleCefFullscreenChanged(bool fullscreen) {
  if (!isVisible()) {
    return;
  }
  if (fullscreen) {
    window_state_before_fullscreen_ = int(windowState());
  }
}

}  // namespace ui
