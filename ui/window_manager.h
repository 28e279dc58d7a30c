#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "native/peers.h"

namespace ui {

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

  // The services every window's bridge objects use, handed to each window it opens.
  void setBridgePeers(const native::Peers& peers) { bridge_peers_ = peers; }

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
  native::Peers bridge_peers_;
};

}  // namespace ui
