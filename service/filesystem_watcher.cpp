#include "service/filesystem_watcher.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>


namespace service {

namespace {

// A given folder is also watched for its own deletion; its subfolders are not.
constexpr quint32 kRootMask = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr quint32 kSubFolderMask = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE;
constexpr quint32 kGoneMask = IN_MOVED_FROM | IN_DELETE;
constexpr quint32 kCameMask = IN_MOVED_TO | IN_CREATE;

// Room for ten events with the longest names.
constexpr size_t kEventBufferSize = 10 * (sizeof(struct inotify_event) + 256);

}  // namespace

FilesystemWatcher::FilesystemWatcher() : QObject(nullptr) {
  setObjectName(QStringLiteral("filesystem_watcher"));
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  notifier_ = new QSocketNotifier(inotify_fd_, QSocketNotifier::Read);
  notifier_->setEnabled(true);
  initConnections();
}

FilesystemWatcher::~FilesystemWatcher() {
  for (WatchRecord* record : qAsConst(watches_)) {
    inotify_rm_watch(inotify_fd_, record->wd);
    delete record;
  }
  watches_.clear();

  // The notifier belongs to the thread that made it: it is deleted there, and only then
  // is the descriptor it polls closed.
  QSocketNotifier* notifier = notifier_;
  notifier_ = nullptr;
  const int fd = inotify_fd_;
  auto finish = [notifier, fd]() {
    delete notifier;
    if (fd > 0) {
      ::close(fd);
    }
  };
  if (notifier && notifier->thread() != QThread::currentThread()) {
    QMetaObject::invokeMethod(notifier, finish, Qt::QueuedConnection);
  } else {
    finish();
  }
}

void FilesystemWatcher::initConnections() {
  connect(this, &FilesystemWatcher::watchFolder, this, &FilesystemWatcher::handleWatchFolder);
  connect(this, &FilesystemWatcher::rmWatchFolder, this, &FilesystemWatcher::handleRmWatchFolder);
  connect(notifier_, &QSocketNotifier::activated, this, &FilesystemWatcher::handleInotifyActivated);
}

void FilesystemWatcher::handleWatchFolder(const QString& dirpath, bool recursive) {
  Q_UNUSED(recursive);  // every watch covers the whole tree
  const QFileInfo info(dirpath);
  if (!info.isDir()) {
    qWarning() << "[FilesystemWatcher]::handleWatchFolder()"
               << "Invalid folder:" << dirpath;
    return;
  }
  addWatch(dirpath, info.absolutePath(), dirpath, kRootMask);
  QSet<QString> visited{info.canonicalFilePath()};
  watchSubFolders(dirpath, dirpath, &visited);
}

void FilesystemWatcher::handleRmWatchFolder(const QString& dirpath) {
  removeWatchesByRoot(dirpath);
}

void FilesystemWatcher::addWatch(const QString& root, const QString& parent, const QString& path, quint32 mask) {
  const int wd = inotify_add_watch(inotify_fd_, path.toUtf8().constData(), mask);
  watches_.append(new WatchRecord{wd, root, parent, path});
}

// Depth first: a folder's record precedes those of its subfolders. Links to folders are
// followed, but never into a folder that is already on the way down (a link loop).
void FilesystemWatcher::watchSubFolders(const QString& root, const QString& dir, QSet<QString>* visited) {
  const QFileInfoList subfolders = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& sub : subfolders) {
    const QString canonical = sub.canonicalFilePath();
    if (canonical.isEmpty() || visited->contains(canonical)) {
      continue;
    }
    const QString path = sub.absoluteFilePath();
    addWatch(root, dir, path, kSubFolderMask);
    visited->insert(canonical);
    watchSubFolders(root, path, visited);
    visited->remove(canonical);
  }
}

void FilesystemWatcher::handleInotifyActivated() {
  alignas(struct inotify_event) char buffer[kEventBufferSize];
  const ssize_t length = ::read(inotify_fd_, buffer, sizeof(buffer));
  if (length <= 0) {
    return;
  }
  ssize_t offset = 0;
  while (offset + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length) {
    const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
    offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);

    const WatchRecord* found = findRecord(event->wd);
    if (!found) {
      // Typically the IN_IGNORED of a watch already dropped, or a queue overflow; the
      // events after it in this read are still handled.
      qWarning() << "[FilesystemWatcher]::handleInotifyActivated()"
                 << "Invalid watch id:" << event->wd;
      continue;
    }
    // Copies: the record itself may be among those removed below.
    const QString root = found->root;
    const QString dir = found->path;
    const QString name = event->len > 0 ? QString::fromUtf8(event->name) : QString();
    const QString abs = QDir(dir).absoluteFilePath(name);
    const bool is_dir = event->mask & IN_ISDIR;

    if (event->mask & kGoneMask) {
      if (is_dir) {
        removeWatchesByPath(abs);
        removeWatchesByParent(abs);
        emit folderDeleted(abs);
        emit folderDeletedRelative(name, dir);
      } else {
        emit fileDeleted(abs);
        emit fileDeletedRelative(name, dir, root);
      }
    }
    if (event->mask & kCameMask) {
      if (is_dir) {
        addWatch(root, dir, abs, kSubFolderMask);
        QSet<QString> visited{QFileInfo(abs).canonicalFilePath()};
        watchSubFolders(root, abs, &visited);
        emit folderAdded(abs);
        emit folderAddedRelative(name, dir);
      } else {
        emit fileAdded(abs);
        emit fileAddedRelative(name, dir, root);
      }
    }
    if (event->mask & IN_DELETE_SELF) {
      removeWatchesByRoot(root);
    }
  }
}

FilesystemWatcher::WatchRecord* FilesystemWatcher::findRecord(int wd) const {
  for (WatchRecord* record : watches_) {
    if (record->wd == wd) {
      return record;
    }
  }
  return nullptr;
}

void FilesystemWatcher::removeWatchesByPath(const QString& path) {
  for (int i = watches_.size() - 1; i >= 0; --i) {
    if (watches_[i]->path == path) {
      inotify_rm_watch(inotify_fd_, watches_[i]->wd);
      delete watches_.takeAt(i);
    }
  }
}

void FilesystemWatcher::removeWatchesByParent(const QString& parent) {
  for (int i = watches_.size() - 1; i >= 0; --i) {
    if (watches_[i]->parent == parent) {
      inotify_rm_watch(inotify_fd_, watches_[i]->wd);
      delete watches_.takeAt(i);
    }
  }
}

void FilesystemWatcher::removeWatchesByRoot(const QString& root) {
  for (int i = watches_.size() - 1; i >= 0; --i) {
    if (watches_[i]->root == root) {
      inotify_rm_watch(inotify_fd_, watches_[i]->wd);
      delete watches_.takeAt(i);
    }
  }
}

}  // namespace service
