#pragma once

#include <QList>
#include <QHash>
#include <QObject>
#include <QPair>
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

  // The number of folders watched; read on the watcher's thread, or once it is idle.
  int watchCount() const;

 signals:
  void fileAdded(const QString& filepath);
  void fileAddedRelative(const QString& relative_path, const QString& parent_dir, const QString& root_dir);
  void fileDeleted(const QString& filepath);
  void fileDeletedRelative(const QString& relative_path, const QString& parent_dir, const QString& root_dir);
  void folderAdded(const QString& dirpath);
  void folderAddedRelative(const QString& relative_path, const QString& parent);
  void folderDeleted(const QString& dirpath);
  void folderDeletedRelative(const QString& relative_path, const QString& parent);
  // Something appeared under root_dir whose name cannot be carried as a path (not valid
  // UTF-8): it is reported here instead of as a file or folder. path is for display.
  void nameUndecodable(const QString& path, const QString& root_dir);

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

  // A real folder, whatever path or link reaches it.
  struct FolderId {
    quint64 device;
    quint64 inode;
    bool operator==(const FolderId& other) const { return device == other.device && inode == other.inode; }
  };
  friend uint qHash(const FolderId& id, uint seed) { return ::qHash(qMakePair(id.device, id.inode), seed); }
  // One walk down a tree: the folders already watched in it and where the tree is.
  struct WalkState {
    QSet<FolderId> visited;
    QString canonical_root;
  };

  void initConnections();
  void addWatch(const QString& root, const QString& parent, const QString& path, quint32 mask);
  void watchSubFolders(const QString& root, const QString& dir, WalkState* walk);
  void beginWalk(const QString& root, const QString& folder, WalkState* walk);
  static bool isInside(const QString& canonical, const QString& canonical_root);
  WatchRecord* findRecord(int wd) const;
  void removeWatchesByPath(const QString& path);
  void removeWatchesByParent(const QString& parent);
  void removeWatchesByRoot(const QString& root);

  int inotify_fd_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  QList<WatchRecord*> watches_;
};

}  // namespace service
