#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

namespace service {

// Reports files and folders that appear in or vanish from watched folder trees, through
// Linux inotify (one watch per folder of each tree). It works on the background thread;
// its read notifier stays on the thread that constructed it, so activity is noticed
// there and handled here, queued.
class FilesystemWatcher : public QObject {
  Q_OBJECT

 public:
  FilesystemWatcher();
  ~FilesystemWatcher() override;

 signals:
  void fileAdded(const QString& filepath);
  void fileAddedRelative(const QString& relative_path, const QString& parent_dir, const QString& root_dir);
  void fileDeleted(const QString& filepath);
  void fileDeletedRelative(const QString& relative_path, const QString& parent_dir, const QString& root_dir);
  void folderAdded(const QString& dirpath);
  void folderAddedRelative(const QString& relative_path, const QString& parent);
  void folderDeleted(const QString& dirpath);
  void folderDeletedRelative(const QString& relative_path, const QString& parent);

  // Requests: watch the whole tree under dirpath (recursive is always meant), or drop
  // every watch of the tree that was given as dirpath.
  void watchFolder(const QString& dirpath, bool recursive);
  void rmWatchFolder(const QString& dirpath);

 private slots:
  void handleWatchFolder(const QString& dirpath, bool recursive);
  void handleRmWatchFolder(const QString& dirpath);
  void handleInotifyActivated();

 private:
  struct WatchRecord {
    int wd;
    QString root;    // the folder given to watchFolder, as given
    QString parent;  // the folder holding this one
    QString path;    // this folder
  };

  void initConnections();
  void addWatch(const QString& root, const QString& parent, const QString& path, quint32 mask);
  void watchSubFolders(const QString& root, const QString& dir, QSet<QString>* visited);
  WatchRecord* findRecord(int wd) const;
  void removeWatchesByPath(const QString& path);
  void removeWatchesByParent(const QString& parent);
  void removeWatchesByRoot(const QString& root);

  int inotify_fd_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  QList<WatchRecord*> watches_;
};

}  // namespace service
