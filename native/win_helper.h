#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

namespace ui {
class WebView;
}

namespace native {

// The page's "winhelper" object: the page's handle on its own web window (which has no
// title bar, so the page moves, sizes, shows and hides it from here), on the clipboard,
// further web windows, and the moment the page reports itself loaded.
class WinHelper : public QObject {
  Q_OBJECT

 public:
  WinHelper(QObject* parent, QWidget* window);

  QWidget* window() const { return window_; }

 public slots:
  void bringWindowToTop();
  void destroyWindow();
  void dragWindow();
  void enterFullscreen();
  void exitFullscreen();
  QString getClipBoardData();
  QVariantMap getNativeWindowRect(const QString& window_name);
  QVariantMap getWindowInfo(const QString& info);
  double getWindowOpacity();
  QVariantMap getWindowPosition();
  void initMainWindow();
  void launchWindow(const QString& url, const QVariantMap& position, const QVariantMap& options);
  void loadingFinished();
  void setClipBoardData(const QString& content);
  void setFilesToClipboard(const QString& action, const QStringList& files);
  void setNativeWindowShow();
  void setNativeWindowShow(const QString& window_name, bool show, const QVariantMap& options);
  void setWindowIconFromLocalFile(const QString& url);
  void setWindowOpacity(double opacity);
  void setWindowPosition(const QVariantMap& position);
  void setWindowSizeLimit(const QVariantMap& min_size, const QVariantMap& max_size);
  void setWindowTitle(const QString& title);
  void showWindow(const QString& state);
  void sizeWindow(const QString& position);

 signals:
  void onAeroStyleChanged();
  void onclose();
  void onfocus();
  void ongotopreference();
  void onHotkey(QString action_name, bool is_global);
  void onlosefocus();
  void onmenuclick(QString menu_id);
  void onmenuhide();
  void onRegisterHotkeyResult(QString action_name, bool is_global, int error_code);
  void onSizeStatus(QString state, int width, int height);
  void onsizeWindowDone(QVariantMap gemoetry);
  void onUnregisterHotkeyResult(QString action_name, bool is_global, int error_code);

 private slots:
  void handleOnSizeWindowDone();
  void handleWindowStateSizeChanged();
  void sendWindowState();

 private:
  void connectSignals();
  // The window as a web window; null for any other widget.
  ui::WebView* webView() const;
  // Changes the web window's state through its own show operation.
  void showState(void (ui::WebView::*show)());
  void updateTrayMenu();

  QPointer<QWidget> window_;
  bool page_loaded_ = false;
};

}  // namespace native
