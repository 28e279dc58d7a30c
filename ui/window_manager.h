#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantList>

namespace ui {

class DesktopLyrics;
class MiniPlayer;
class WebView;

// Owns the program's web windows: opens the main window on the entry page and every
// window a page launches, and ends the main loop when the last one has closed. Also
// shows the file, folder and colour dialogs pages ask for.
class WindowManager : public QObject {
  Q_OBJECT

 public:
  explicit WindowManager(QObject* parent = nullptr);
  ~WindowManager() override;

  // Opens a web window on `url`, hidden until its page shows it. Every page but the
  // entry page opens application-modal. `visible` and `owner` are not used.
  void openWindow(const QString& url, bool visible, bool resizable, ui::WebView* owner);
  // Closes every window, the last opened first.
  void closeAllWindows();

  const QList<WebView*>& windows() const { return windows_; }

  // The native windows the page may show, hide and measure by their object names.
  void setNativeWindows(DesktopLyrics* desktop_lyrics, MiniPlayer* mini_player);
  // The named native window's own rectangle (x and y 0); a null one for other names.
  QRect getNativeWindowRect(const QString& window_name) const;
  // Shows or hides the named native window.
  void setNativeWindowShow(const QString& window_name, bool show);

 signals:
  void onChooseColor(QString element_id, int red, int green, int blue);
  void chooseColor(QString element_id, QString color);
  void onSaveFile(QString keyword, int err, QString path);
  void saveFile(QString keyword, QString title, QString filter, QString filename);
  void onSelectFiles(QString keyword, int ok, QVariantList files);
  void selectFiles(QString, QString, QString, QString filter, int limit);
  void onSelectFolder(bool ok, QString keyword, QString new_path);
  void selectFolder(QString keyword, QString title, QString message, QString path);

 public slots:
  void initMainWindow();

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
};

}  // namespace ui
