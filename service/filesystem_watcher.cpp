#include "service/filesystem_watcher.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_util.h"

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
  WalkState walk;
  beginWalk(dirpath, dirpath, &walk);
  watchSubFolders(dirpath, dirpath, &walk);
}

void FilesystemWatcher::handleRmWatchFolder(const QString& dirpath) {
  removeWatchesByRoot(dirpath);
}

void FilesystemWatcher::addWatch(const QString& root, const QString& parent, const QString& path, quint32 mask) {
  const int wd = inotify_add_watch(inotify_fd_, QFile::encodeName(path).constData(), mask);
  watches_.append(new WatchRecord{wd, root, parent, path});
}

// Depth first: a folder's record precedes those of its subfolders. Each real folder
// (device and inode) is watched once per walk, however many links lead to it, and links
// that lead out of the watched root are not followed: a tree of links, or one link to
// "/", would otherwise keep the walk going for minutes.
void FilesystemWatcher::watchSubFolders(const QString& root, const QString& dir, WalkState* walk) {
  QFileInfoList subfolders = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  // Real folders before links, so that a folder is known by its own path where it can be.
  std::stable_partition(subfolders.begin(), subfolders.end(), [](const QFileInfo& sub) { return !sub.isSymLink(); });
  for (const QFileInfo& sub : subfolders) {
    const QString path = sub.absoluteFilePath();
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      continue;
    }
    if (sub.isSymLink() && !isInside(sub.canonicalFilePath(), walk->canonical_root)) {
      continue;
    }
    const FolderId id{quint64(status.st_dev), quint64(status.st_ino)};
    if (walk->visited.contains(id)) {
      continue;
    }
    walk->visited.insert(id);
    addWatch(root, dir, path, kSubFolderMask);
    watchSubFolders(root, path, walk);
  }
}

bool FilesystemWatcher::isInside(const QString& canonical, const QString& canonical_root) {
  if (canonical.isEmpty() || canonical_root.isEmpty()) {
    return false;
  }
  return canonical == canonical_root || canonical_root == QLatin1String("/") ||
         canonical.startsWith(canonical_root + QLatin1Char('/'));
}

void FilesystemWatcher::beginWalk(const QString& root, const QString& folder, WalkState* walk) {
  walk->canonical_root = QFileInfo(root).canonicalFilePath();
  struct stat status;
  if (::stat(QFile::encodeName(folder).constData(), &status) == 0) {
    walk->visited.insert(FolderId{quint64(status.st_dev), quint64(status.st_ino)});
  }
}

int FilesystemWatcher::watchCount() const {
  return watches_.size();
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
    const QByteArray raw_name = event->len > 0 ? QByteArray(event->name) : QByteArray();
    if (!file_util::IsDecodableName(raw_name)) {
      // Its path would name another file: not reported as one, but not passed over either.
      if (event->mask & kCameMask) {
        emit nameUndecodable(dir + QLatin1Char('/') + QString::fromUtf8(raw_name), root);
      }
      continue;
    }
    const QString name = QFile::decodeName(raw_name);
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
        WalkState walk;
        beginWalk(root, abs, &walk);
        watchSubFolders(root, abs, &walk);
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
