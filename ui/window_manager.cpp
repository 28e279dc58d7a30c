/*
 * Creates every web window, keeps them in windows_ and signals lastWindowClosed once that list
 * empties. A window leaves the list when its browser reports closing or when the window is deleted
 * first. The manager's own dialog-request signals are connected to its handlers, which run modal
 * Qt dialogs and answer through result signals. The native lyrics and mini player windows are
 * reached through guarded pointers by object name.
 */
#include "ui/window_manager.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QVariantMap>

#include "base/required_peer.h"
#include "service/command_line.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/mini_player.h"
#include "ui/views/web_view.h"

namespace ui {

namespace {

const char kEntryPage[] = "vireola://vireola/pub/checkdata.html";

}  // namespace

WindowManager::WindowManager(const native::Peers& peers, QObject* parent)
    : native::WindowOpener(parent), peers_(peers) {
  setObjectName(QStringLiteral("window_manager"));
  // The windows' pages open further windows through this manager.
  peers_.windowOpener = this;
  connect(this, &WindowManager::chooseColor, this, &WindowManager::handleChooseColor);
  connect(this, &WindowManager::saveFile, this, &WindowManager::handleSaveFile);
  connect(this, &WindowManager::selectFiles, this, &WindowManager::handleSelectFiles);
  connect(this, &WindowManager::selectFolder, this, &WindowManager::handleSelectFolder);
}

WindowManager::~WindowManager() {
  // The windows outlive the list; none of them may call back into it.
  for (WebView* window : qAsConst(windows_)) {
    disconnect(window, nullptr, this, nullptr);
  }
}

void WindowManager::initMainWindow() {
  QUrl url(QString::fromLatin1(kEntryPage), QUrl::TolerantMode);
  if (base::HasPeer(peers_.commandLine, "WindowManager", "command line")) {
    url.setQuery(peers_.commandLine->webArgument(), QUrl::TolerantMode);
  }
  openWindow(url.toString(), true, true, nullptr);
}

void WindowManager::openWindow(const QString& url, bool visible, bool resizable, native::WindowHost* owner) {
  auto* window = new WebView(peers_);
  window->load(QUrl(url, QUrl::TolerantMode));
  // The main window's URL keeps the entry page as its prefix even with the query added, so it
  // stays non-modal.
  if (!url.startsWith(QLatin1String(kEntryPage))) {
    window->setWindowModality(Qt::ApplicationModal);
  }
  if (!resizable) {
    window->markFixedSize();
  }
  windows_.append(window);
  connect(window, &WebView::cefWindowClosed, this, &WindowManager::handleCefWindowClosed);
  // A window deleted before its browser reported closing leaves the list all the same.
  connect(window, &QObject::destroyed, this, &WindowManager::handleWindowDestroyed);
}

void WindowManager::closeAllWindows() {
  // Nothing whose closing would end the loop: it ends the same way at once.
  if (windows_.isEmpty()) {
    emit lastWindowClosed();
    return;
  }
  const int count = windows_.size();
  // Closing can remove windows from the list at once through the handlers below, so the index is
  // checked against the current size on each step. Going from the back leaves the lower indexes
  // where they were.
  for (int i = count - 1; i >= 0; --i) {
    if (i < windows_.size()) {
      windows_.at(i)->close();
    }
  }
}

void WindowManager::handleCefWindowClosed() {
  forgetWindow(sender());
  if (windows_.isEmpty()) {
    emit lastWindowClosed();
  }
}

void WindowManager::handleWindowDestroyed(QObject* window) {
  // The object is already being destroyed, so the cast pointer is only compared, never used.
  const int index = windows_.indexOf(static_cast<WebView*>(window));
  if (index < 0) {
    return;
  }
  windows_.removeAt(index);
  if (windows_.isEmpty()) {
    emit lastWindowClosed();
  }
}

void WindowManager::forgetWindow(QObject* window) {
  if (!window) {
    return;
  }
  auto* web_view = static_cast<WebView*>(window);
  // Dropping the destroyed connection first keeps the window's later deletion from being counted a
  // second time.
  disconnect(web_view, &QObject::destroyed, this, &WindowManager::handleWindowDestroyed);
  windows_.removeOne(web_view);
}

void WindowManager::handleChooseColor(QString element_id, QString color) {
  // The colour arrives as a hex string: "ff8000" gives 16744448, so red 255, green 32768 >> 8 =
  // 128 and blue 0. A string that does not parse, such as one with a leading '#', reads as 0 and
  // opens on black.
  const int value = color.toInt(nullptr, 16);
  const int red = value >> 16;
  const int green = (value % 65536) >> 8;
  const int blue = value % 256;

  QColorDialog dialog;
  dialog.setWindowTitle(QObject::tr("Choose Color"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setModal(true);
  dialog.setCurrentColor(QColor(red, green, blue, 255));
  if (dialog.exec() == QDialog::Accepted) {
    const QColor chosen = dialog.currentColor();
    emit onChooseColor(element_id, chosen.red(), chosen.green(), chosen.blue());
  }
}

void WindowManager::handleSaveFile(QString keyword, QString title, QString filter, QString filename) {
  const QString start = QDir(QDir::homePath()).absoluteFilePath(filename);
  const QString path =
      QFileDialog::getSaveFileName(nullptr, title, start, filter, nullptr, QFileDialog::DontUseNativeDialog);
  // A cancelled dialog sends no answer at all.
  if (!path.isEmpty()) {
    emit onSaveFile(keyword, 0, path);
  }
}

void WindowManager::handleSelectFiles(QString, QString, QString, QString filter, int limit) {
  const QStringList files = QFileDialog::getOpenFileNames(nullptr, QStringLiteral("选择图片"), QString(), filter,
                                                          nullptr, QFileDialog::DontUseNativeDialog);
  if (files.isEmpty()) {
    // A cancel answers status 0 with an empty list. The keyword sent is always this literal text,
    // whatever the page passed.
    emit onSelectFiles(QStringLiteral("keyword"), 0, QVariantList());
    return;
  }
  QVariantList list;
  // At most limit paths are kept, each as a map with one "path" key. A limit of 0 or less answers
  // status 1 with an empty list.
  for (int i = 0; i < files.size() && i < limit; ++i) {
    list.append(QVariantMap{{QStringLiteral("path"), files.at(i)}});
  }
  emit onSelectFiles(QStringLiteral("keyword"), 1, list);
}

void WindowManager::handleSelectFolder(QString keyword, QString title, QString message, QString path) {
  QString folder = QFileDialog::getExistingDirectory(nullptr, title, path, QFileDialog::DontUseNativeDialog);
  // ok is taken before the slash is added, because the appended '/' would make an empty choice
  // look non-empty. A chosen folder always ends in '/'.
  const bool ok = !folder.isEmpty();
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder.append(QLatin1Char('/'));
  }
  emit onSelectFolder(ok, keyword, ok ? folder : QString());
}

void WindowManager::setNativeWindows(DesktopLyrics* desktop_lyrics, MiniPlayer* mini_player) {
  desktop_lyrics_ = desktop_lyrics;
  mini_player_ = mini_player;
}

QRect WindowManager::getNativeWindowRect(const QString& window_name) const {
  // The guarded pointers read null once a native window is deleted, so a deleted window is treated
  // as unknown.
  if (desktop_lyrics_ && window_name == desktop_lyrics_->objectName()) {
    // rect() is in the widget's own coordinates, so only the size is meaningful and the origin is
    // always 0,0.
    return desktop_lyrics_->rect();
  }
  if (mini_player_ && window_name == mini_player_->objectName()) {
    return mini_player_->rect();
  }
  qWarning() << "[WindowManager]::getNativeWindowRect unknown window:" << window_name;
  return QRect(0, 0, 0, 0);
}

void WindowManager::setNativeWindowShow(const QString& window_name, bool show) {
  if (desktop_lyrics_ && window_name == desktop_lyrics_->objectName()) {
    desktop_lyrics_->setLyricsVisible(show);
  } else if (mini_player_ && window_name == mini_player_->objectName()) {
    if (show) {
      mini_player_->show();
    } else {
      mini_player_->hide();
    }
  } else {
    qWarning() << "[WinHelper]::setNativeWindowShow() unknown window: " << window_name;
  }
}

}  // namespace ui
