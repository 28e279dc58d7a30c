#pragma once

#include <QUrl>
#include <QWidget>

#include "channel/process_message.h"
#include "native/peers.h"
#include "qtcef/browser/client_handler.h"

class QWebEngineView;

namespace channel {
class Channel;
}

namespace native {
class WindowHost;
}

// The widget one browser runs in, filling it. It creates the browser on the first load,
// closes it when the widget closes, and is where the page's messages arrive and the
// native side's answers and events leave.
class QCefWebview : public QWidget, public qtcef::ClientHandler::Delegate {
  Q_OBJECT

 public:
  // window: the web window this widget fills, also its parent; peers: the services its
  // page's bridge objects use.
  QCefWebview(native::WindowHost* window, const native::Peers& peers);
  ~QCefWebview() override;

  // Shows `url`; only the first load creates the browser, later ones only remember it.
  void load(const QUrl& url);
  QUrl url() const { return url_; }

  // The browser, or null before the first load and after it has closed.
  QWebEngineView* browser() const { return browser_; }

  // The objects this page calls and hears from; they live as long as the widget.
  channel::Channel* channel() const { return channel_; }

  // A message from the page ("MethodCall": method name, JSON text, call id): runs the
  // call on this widget's bridge objects and answers it with "CallReturn". True when a
  // method took the call; a refused call is logged and never answered.
  bool onProcessMessage(const channel::ProcessMessage& message) override;
  // Hands the page an answer ("CallReturn") or an event ("SignalEmit"); nothing reaches
  // a page that is not one of the program's own.
  void sendProcessMessage(const channel::ProcessMessage& message);

 signals:
  void cefWindowClosed();
  void fullscreenChanged(bool fullscreen);
  void processMessageReceived(const channel::ProcessMessage& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createBrowser();
  void closeBrowser();

  void onBrowserCreated(QWebEngineView* browser) override;
  void onBrowserClosed(QWebEngineView* browser) override;
  void onLoadEnd(QWebEngineView* browser, bool ok) override;
  void onFullscreenModeChanged(bool fullscreen) override;

  channel::Channel* channel_;
  QUrl url_;
  QWebEngineView* browser_ = nullptr;
  int browser_count_ = 0;
};
