#pragma once

#include <QTimer>
#include <QUrl>

#include "native/peers.h"
#include "native/window_host.h"

class QCefWebview;

namespace ui {

// A frameless top-level window showing one web page. The page draws its own title bar
// and asks, through its window's bridge object, for the window to be moved, sized,
// shown or put into full screen.
class WebView : public native::WindowHost {
  Q_OBJECT

 public:
  // peers: the services the page's bridge objects use.
  explicit WebView(const native::Peers& peers);
  ~WebView() override;

  QCefWebview* webview() const { return webview_; }

  void destroyWindow() override;
  void dragWindow() override;
  void sizeWindow(const QString& corner) override;
  // While a resize the page started is in progress; false ends it (onSizeWindowDone).
  void setResizable(bool resizable);
  // A window opened as not resizable: setResizable() refuses from now on.
  void markFixedSize();

 signals:
  void cefWindowClosed();

 public slots:
  void enterFullscreen() override;
  void exitFullscreen() override;
  void load(const QUrl& url);
  void raiseWindow() override;
  void setTopMost(bool topmost) override;
  // The window states go through the window manager, not Qt's own state changes.
  void showFullScreen(bool fullscreen);
  void showMaximized() override;
  void showMinimized() override;
  void showNormal() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void handleCefFullscreenChanged(bool fullscreen);
  void checkResizeEnded();

 private:
  void restoreFromFullscreen();

  QCefWebview* webview_;
  bool mouse_pressed_ = false;
  bool resizable_ = false;
  bool fixed_size_ = false;
  int window_state_before_fullscreen_ = 0;
  // While the window manager resizes the window it holds the pointer, so the button's
  // release never reaches this window: the button is watched instead.
  QTimer resize_watch_;
  int resize_settle_checks_ = 0;
};

}  // namespace ui
