#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantList>

namespace native {

class WindowHost;

// The program's window manager as the bridge objects see it: it opens further web
// windows for a page and reports the answers of the file, folder and colour dialogs it
// shows, whichever page asked. Implemented by ui::WindowManager.
class WindowOpener : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Opens a web window on `url`, hidden until its page shows it. `owner` is the window
  // that asked for it to belong to it, or null.
  virtual void openWindow(const QString& url, bool visible, bool resizable, WindowHost* owner) = 0;
  // The named native window ("desktop_lyrics", "mini_player"): its own rectangle (x and
  // y 0), a null one for any other name; shown or hidden.
  virtual QRect getNativeWindowRect(const QString& window_name) const = 0;
  virtual void setNativeWindowShow(const QString& window_name, bool show) = 0;

 signals:
  // Requests: each shows its dialog (modal, inside the emit) and answers with the
  // matching on... signal.
  void chooseColor(QString element_id, QString color);
  void saveFile(QString keyword, QString title, QString filter, QString filename);
  void selectFiles(QString, QString, QString, QString filter, int limit);
  void selectFolder(QString keyword, QString title, QString message, QString path);

  void onChooseColor(QString element_id, int red, int green, int blue);
  void onSaveFile(QString keyword, int err, QString path);
  void onSelectFiles(QString keyword, int ok, QVariantList files);
  void onSelectFolder(bool ok, QString keyword, QString new_path);
};

}  // namespace native
