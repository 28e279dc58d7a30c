#pragma once

#include <QFrame>
#include <QTimer>
#include <QUrl>

class QCefWebview;

namespace ui {

// A frameless top-level window showing one web page. The page draws its own title bar
// and asks, through its window's bridge object, for the window to be moved, sized,
// shown or put into full screen.
class WebView : public QFrame {
  Q_OBJECT

 public:
  WebView();
  ~WebView() override;

  QCefWebview* webview() const { return webview_; }

  // Closes the window and deletes it at the next turn of the event loop.
  void destroyWindow();
  // The window manager moves the window with the pointer.
  void dragWindow();
  // The window manager resizes the window from its right edge ("right") or its
  // bottom-right corner ("bottomright").
  void sizeWindow(const QString& corner);
  // While a resize the page started is in progress; false ends it (onSizeWindowDone).
  void setResizable(bool resizable);
  // A window opened as not resizable: setResizable() refuses from now on.
  void markFixedSize();

  // Set and read by the window's bridge object only.
  bool is_main_window_ = false;

 signals:
  void onClose();
  void onFocusIn();
  void onFocusOut();
  void onSizeWindowDone();
  void cefWindowClosed();
  void windowStateSizeChanged();

 public slots:
  // Full screen that remembers the state before it and returns to it.
  void enterFullscreen();
  void exitFullscreen();
  void load(const QUrl& url);
  void raiseWindow();
  void setTopMost(bool topmost);
  // The window states go through the window manager, not Qt's own state changes.
  void showFullScreen(bool fullscreen);
  void showMaximized();
  void showMinimized();
  void showNormal();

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
