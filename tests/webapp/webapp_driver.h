#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <QVariant>

class QWidget;

namespace ui {
class WebView;
}

namespace tests {

// Runs the program's own start-up (its managers and its main window showing the real
// web application) and drives the page as a user would: clicks on `data-test` hooks,
// typing, keys and pointer input; reads the document back. Every wait is bounded and
// leaves its reason in lastError().
class WebappDriver {
 public:
  // Creates the managers and the main window as the program does; true once the page
  // reports that it has started.
  bool start(int timeout_ms = 90000);
  // Closes the window through the page's close button (which saves the page's state)
  // and deletes the managers, as the end of the program does.
  bool closeAndStop(int timeout_ms = 30000);

  ui::WebView* window() const { return window_; }
  QWidget* pageWidget() const;

  // Runs a script in the page; an invalid value when it did not answer in time.
  QVariant eval(const QString& script, int timeout_ms = 20000);
  // Waits until the expression is true in the page.
  bool waitFor(const QString& expression, int timeout_ms, const QString& what);
  // Waits until a native condition holds.
  bool waitNative(const std::function<bool()>& condition, int timeout_ms, const QString& what);

  // The element with the data-test hook (and the optional extra selector) is clicked.
  bool click(const QString& hook, const QString& extra = QString());
  bool clickSelector(const QString& selector);
  bool doubleClick(const QString& selector);
  // Sends pointer-down on an element (what selects a row in the page's lists).
  bool press(const QString& selector);
  // Types into an input: focuses it, sets the text and sends the input event.
  bool type(const QString& hook, const QString& text);
  // A real key press on the focused page element.
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  bool focus(const QString& selector);

  // The texts of the visible elements matching a selector, top to bottom.
  QStringList texts(const QString& selector);
  // The centre of an element in screen coordinates, or (-1, -1).
  QPoint screenCentre(const QString& selector);
  // Runs xdotool with the arguments; false when it failed.
  static bool xdotool(const QStringList& arguments);

  // Grabs the window from the screen into <build>/screenshots/<name>.png; a null image
  // when the grab failed or shows nothing.
  QImage screenshot(const QString& name);
  static bool looksDrawn(const QImage& image);

  QString lastError() const { return last_error_; }

 private:
  ui::WebView* findMainWindow() const;

  ui::WebView* window_ = nullptr;
  QString last_error_;
};

}  // namespace tests
