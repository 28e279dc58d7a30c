#include "qtcef/qcef_webview.h"

#include <QCloseEvent>
#include <QDebug>
#include <QPointer>
#include <QResizeEvent>
#include <QWebEngineView>

#include "channel/channel.h"
#include "channel/event_forwarder.h"
#include "channel/method_dispatcher.h"

// The channel's window is the web window around this widget.
QCefWebview::QCefWebview(native::WindowHost* window, const native::Peers& peers)
    : QWidget(window), channel_(new channel::Channel(window, peers)) {}

QCefWebview::~QCefWebview() {
  // First of all, so that no event reaches the page of a widget on its way out.
  delete channel_;
  // The browser may still be closing; its end must not reach a widget that is gone.
  if (browser_) {
    if (auto* handler = qobject_cast<qtcef::ClientHandler*>(browser_->page())) {
      handler->clearDelegate();
    }
  }
}

void QCefWebview::load(const QUrl& url) {
  qDebug() << "[QCefWebview]::load()" << url;
  url_ = url;
  if (!browser_) {
    createBrowser();
  }
}

bool QCefWebview::onProcessMessage(const channel::ProcessMessage& message) {
  emit processMessageReceived(message);
  const std::optional<channel::ProcessMessage> answer = channel::MethodDispatcher::dispatch(message, *channel_);
  if (!answer) {
    return false;
  }
  sendProcessMessage(*answer);
  return true;
}

void QCefWebview::sendProcessMessage(const channel::ProcessMessage& message) {
  if (!browser_) {
    return;
  }
  if (auto* handler = qobject_cast<qtcef::ClientHandler*>(browser_->page())) {
    handler->sendToPage(message);
  }
}

void QCefWebview::resizeEvent(QResizeEvent* event) {
  if (browser_) {
    browser_->setGeometry(0, 0, event->size().width(), event->size().height());
  }
  QWidget::resizeEvent(event);
}

void QCefWebview::closeEvent(QCloseEvent* event) {
  closeBrowser();
  QWidget::closeEvent(event);
}

void QCefWebview::createBrowser() {
  QWebEngineView* view = qtcef::ClientHandler::createBrowser(this, this, QUrl(url_.url(), QUrl::TolerantMode));
  view->setGeometry(rect());
  view->show();
}

void QCefWebview::closeBrowser() {
  // Closing is asynchronous, as the engine's own is: the browser reports its end once it
  // is gone. (Not deleteLater(): that waits for the event loop the close came from.)
  if (browser_) {
    browser_->page()->triggerAction(QWebEnginePage::Stop);
    QPointer<QWebEngineView> browser = browser_;
    QMetaObject::invokeMethod(
        this, [browser] { delete browser.data(); }, Qt::QueuedConnection);
  }
}

void QCefWebview::onBrowserCreated(QWebEngineView* browser) {
  ++browser_count_;
  if (!browser_ && browser) {
    browser_ = browser;
  }
  // Events go to whatever browser the widget holds when they happen (none: dropped).
  channel::EventForwarder::connectAll(channel_, [this](const channel::ProcessMessage& m) { sendProcessMessage(m); });
}

void QCefWebview::onBrowserClosed(QWebEngineView* browser) {
  --browser_count_;
  if (browser_count_ == 0) {
    browser_ = nullptr;
    emit cefWindowClosed();
  }
}

void QCefWebview::onLoadEnd(QWebEngineView* browser, bool ok) {}

void QCefWebview::onFullscreenModeChanged(bool fullscreen) {
  emit fullscreenChanged(fullscreen);
}
