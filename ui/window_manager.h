#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantList>

#include "native/peers.h"
#include "native/window_opener.h"

namespace ui {

class DesktopLyrics;
class MiniPlayer;
class WebView;

// Owns the program's web windows: opens the main window on the entry page and every
// window a page launches, and reports when the last one has closed (the end of the
// main loop). Also shows the file, folder and colour dialogs pages ask for; their
// answers are the signals of native::WindowOpener.
class WindowManager : public native::WindowOpener {
  Q_OBJECT

 public:
  // peers: the services the bridge objects of every window use; the manager itself is
  // their window opener.
  explicit WindowManager(const native::Peers& peers, QObject* parent = nullptr);
  ~WindowManager() override;

  // Opens a web window on `url`, hidden until its page shows it. Every page but the
  // entry page opens application-modal. `visible` and `owner` are not used.
  void openWindow(const QString& url, bool visible, bool resizable, native::WindowHost* owner) override;

  const QList<WebView*>& windows() const { return windows_; }

  // The native windows the page may show, hide and measure by their object names.
  void setNativeWindows(DesktopLyrics* desktop_lyrics, MiniPlayer* mini_player);
  QRect getNativeWindowRect(const QString& window_name) const override;
  void setNativeWindowShow(const QString& window_name, bool show) override;

 signals:
  // The last window has closed, or none was open when all were asked to close: the
  // main loop is to end.
  void lastWindowClosed();

 public slots:
  void initMainWindow();
  // Closes every window, the last opened first; with none open, reports the end at once.
  void closeAllWindows();

 private slots:
  void handleCefWindowClosed();
  void handleChooseColor(QString element_id, QString color);
  void handleSaveFile(QString keyword, QString title, QString filter, QString filename);
  void handleSelectFiles(QString, QString, QString, QString filter, int limit);
  void handleSelectFolder(QString keyword, QString title, QString message, QString path);

 private:
  void handleWindowDestroyed(QObject* window);
  void forgetWindow(QObject* window);

  QList<WebView*> windows_;
  QPointer<DesktopLyrics> desktop_lyrics_;
  QPointer<MiniPlayer> mini_player_;
  native::Peers peers_;
};

}  // namespace ui
