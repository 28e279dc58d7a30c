#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "native/peers.h"
#include "native/window_host.h"

namespace native {

// The page's "winhelper" object: the page's handle on its own web window (which has no
// title bar, so the page moves, sizes, shows and hides it from here), on the clipboard,
// further web windows, and the moment the page reports itself loaded.
class WinHelper : public QObject {
  Q_OBJECT

 public:
  // window: the web window whose page this object serves (may be null: nothing to drive).
  WinHelper(QObject* parent, WindowHost* window, const Peers& peers);

  WindowHost* window() const { return window_; }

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
  void hidePopupMenu();
  void initMainWindow();
  void launchWindow(const QString& url, const QVariantMap& position, const QVariantMap& options);
  void loadingFinished();
  void popupMenu(const QVariantMap& conf, int menu_type);
  void registerHotkey(const QString& action_name, const QVariantList& keys, bool is_global);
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
  void unregisterHotkey(const QString& action_name, bool is_global);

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
  // Changes the web window's state through its own show operation.
  void showState(void (WindowHost::*show)());
  void updateTrayMenu();

  QPointer<WindowHost> window_;
  const Peers peers_;
  bool page_loaded_ = false;
};

}  // namespace native
