#pragma once

#include <QFrame>
#include <QString>

namespace native {

// The web window a page lives in, as the page's winhelper object drives it: the page
// draws its own title bar and asks from here for the window to be moved, sized, shown
// or put into full screen. Implemented by the program's web window (ui::WebView), so
// that the bridge objects need nothing of the window classes themselves.
class WindowHost : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;

  // Closes the window and deletes it at the next turn of the event loop.
  virtual void destroyWindow() = 0;
  // The window manager moves the window with the pointer.
  virtual void dragWindow() = 0;
  // The window manager resizes the window from its right edge ("right") or its
  // bottom-right corner ("bottomright").
  virtual void sizeWindow(const QString& corner) = 0;

  // Set and read by the window's bridge object only.
  bool is_main_window_ = false;

 signals:
  void onClose();
  void onFocusIn();
  void onFocusOut();
  void onSizeWindowDone();
  void windowStateSizeChanged();

 public slots:
  // Full screen that remembers the state before it and returns to it.
  virtual void enterFullscreen() = 0;
  virtual void exitFullscreen() = 0;
  virtual void raiseWindow() = 0;
  virtual void setTopMost(bool topmost) = 0;
  // The window states go through the window manager, not Qt's own state changes.
  virtual void showMaximized() = 0;
  virtual void showMinimized() = 0;
  virtual void showNormal() = 0;
};

}  // namespace native
