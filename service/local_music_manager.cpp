#include "service/local_music_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "service/cue_sheet.h"
#include "service/filesystem_watcher.h"
#include "service/library_backend.h"
#include "service/media_metadata.h"
#include "service/tag_read_queue.h"
#include "service/thread_manager.h"

namespace service {

namespace {

const char kMyMusicKey[] = "<mymusic>";
const char kDownloadKey[] = "<download>";
// Songs shorter than this are ring tones and effects rather than music.
constexpr int kMaxSkippedDurationMs = 29999;

// The end report's reason when entries were left out for their names; empty otherwise.
QString undecodableReason(const QStringList& paths) {
  if (paths.isEmpty()) {
    return QString();
  }
  return QStringLiteral("%1 file(s) or folder(s) not imported: their names are not valid UTF-8: %2")
      .arg(paths.size())
      .arg(paths.mid(0, 5).join(QStringLiteral(", ")));
}

QVariantMap addLibraryResult(const QString& library_path, const QStringList& dirs) {
  return QVariantMap{{QStringLiteral("library"), library_path},
                     {QStringLiteral("result"), 0},
                     {QStringLiteral("reason"), QString()},
                     {QStringLiteral("dirs"), dirs}};
}

}  // namespace

LocalMusicManager::LocalMusicManager(QThread* watcher_thread) : QObject(nullptr) {
  backend_ = new LibraryBackend(this);
  setObjectName(QStringLiteral("local_music_library"));
  fs_watcher_ = new FilesystemWatcher();
  if (base::HasPeer(watcher_thread, "LocalMusicManager", "watcher thread")) {
    fs_watcher_->moveToThread(watcher_thread);
  }
  connectSignals();
  initDB();
  // The deletion of the manager waits for the slot in hand; a long scan learns of the
  // shut-down as soon as the main loop ends and stops at its next file.
  if (QCoreApplication::instance()) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stopping_ = true; },
            Qt::DirectConnection);
  }
}

LocalMusicManager::~LocalMusicManager() {
  stopping_ = true;
  if (fs_watcher_) {
    // The watcher may be inside a slot on its own thread: it goes once that returns.
    ThreadManager::deleteObject(fs_watcher_, 0, ThreadManager::HomeThread::KeepRunning);
    fs_watcher_ = nullptr;
  }
  QMutexLocker lock(&library_paths_mutex_);
  library_paths_.clear();
}

void LocalMusicManager::setMediaMetadata(const MediaMetadata* metadata) {
  metadata_ = metadata;
}

// The tag reader, or null (after a loud complaint) when the wiring left it out; the
// files then read as songs without tags, too short to import.
const MediaMetadata* LocalMusicManager::metadata() const {
  const MediaMetadata* metadata = metadata_;
  base::HasPeer(metadata, "LocalMusicManager", "media metadata");
  return metadata;
}

void LocalMusicManager::connectSignals() {
  connect(this, &LocalMusicManager::addLibrary, this, &LocalMusicManager::handleAddLibrary);
  connect(this, &LocalMusicManager::observeLibrary, this, &LocalMusicManager::handleObserveLibrary);
  connect(this, &LocalMusicManager::removeLibrary, this, &LocalMusicManager::handleRemoveLibrary);
  connect(this, &LocalMusicManager::removeLibraryItems, this, &LocalMusicManager::handleRemoveLibraryItems);
  connect(this, &LocalMusicManager::removeObserveLibrary, this, &LocalMusicManager::handleRemoveObserveLibrary);
  connect(fs_watcher_, &FilesystemWatcher::fileAddedRelative, this, &LocalMusicManager::handleFileAddedRelative);
  connect(fs_watcher_, &FilesystemWatcher::fileDeleted, this, &LocalMusicManager::handleFileDeleted);
  connect(fs_watcher_, &FilesystemWatcher::nameUndecodable, this, &LocalMusicManager::handleNameUndecodable);
}

void LocalMusicManager::initDB() {
  if (!backend_->open()) {
    qWarning() << "[LocalMusicManager]::initDB() failed to init local db";
  }
}

QString LocalMusicManager::getLibraryPath(const QString& library_path) {
  QString folder;
  if (library_path == QLatin1String(kMyMusicKey)) {
    folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  } else if (library_path == QLatin1String(kDownloadKey)) {
    folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  } else {
    folder = library_path;
  }
  QMutexLocker lock(&library_paths_mutex_);
  library_paths_.insert(library_path, folder);
  return folder;
}

QString LocalMusicManager::findLibraryPath(const QString& library_path) const {
  if (stopping_) {
    return QString();
  }
  QMutexLocker lock(&library_paths_mutex_);
  return library_paths_.value(library_path);
}

void LocalMusicManager::handleAddLibrary(const QString& library_path, int song_limit) {
  qDebug() << "handleAddLibrary()" << library_path;
  const QFileInfo folder(getLibraryPath(library_path));
  if (!folder.isDir()) {
    qDebug() << "[LocalMusicLibrary]::handleAddLibrary() invalid path:" << library_path;
    emit onAddEnd(addLibraryResult(library_path, QStringList()), 0, QString());
    return;
  }
  int song_count = 0;
  scan_undecodable_.clear();
  backend_->beginScan();
  {
    // Tags are read ahead on a few threads while the walk goes on; the rows still go in
    // in walk order, through storeNext.
    TagReadQueue queue(metadata(), &stopping_);
    scanLibrary(library_path, folder, song_limit, &song_count, &queue);
    while (!stopping_ && !queue.isEmpty()) {
      storeNext(library_path, song_limit, &song_count, &queue);
    }
  }
  backend_->endScan();
  if (stopping_) {
    return;
  }
  emit onAddProgress(library_path, song_count, QString());
  // Names the file system holds but Qt cannot carry as paths are left out of the
  // library; the end report says which, so that they are not skipped in silence.
  const QString reason = undecodableReason(scan_undecodable_);
  QVariantMap result = addLibraryResult(library_path, QStringList{library_path});
  result.insert(QStringLiteral("reason"), reason);
  emit onAddEnd(result, 0, reason);
  emit onObserveLibrary();
  qDebug() << "[LocalMusicManager]::addLibrary() ended:" << library_path;
}

// Depth first in name order. Links are not listed at all, so the walk cannot loop.
void LocalMusicManager::scanLibrary(const QString& library_path, const QFileInfo& folder, int song_limit,
                                    int* song_count, TagReadQueue* queue) {
  qDebug() << "[LocalMusicManager]::scanLibrary()"
           << "library_path:" << library_path << ", root:" << folder.absoluteFilePath() << ", song_limit:" << song_limit
           << ", current_songs:" << *song_count;
  if (stopping_) {
    return;
  }
  const QDir dir(folder.absoluteFilePath());
  scan_undecodable_ += file_util::UndecodableEntries(folder.absoluteFilePath());
  const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      scanLibrary(library_path, entry, song_limit, song_count, queue);
      if (stopping_) {
        return;
      }
      continue;
    }
    queue->push(entry.absoluteFilePath());
    while (queue->full()) {
      storeNext(library_path, song_limit, song_count, queue);
      if (stopping_) {
        return;
      }
    }
  }
}

// Stores the oldest queued file and, counting readable files only, reports progress
// after every song_limit songs.
void LocalMusicManager::storeNext(const QString& library_path, int song_limit, int* song_count, TagReadQueue* queue) {
  const ScannedFile file = queue->takeFirst();
  if (!file.readable) {
    return;
  }
  *song_count += storeFile(library_path, file);
  if (stopping_) {
    return;
  }
  if (*song_count >= song_limit) {
    // The songs reported are in the database when the page hears of them.
    backend_->commitBatch();
    emit onAddProgress(library_path, *song_count, QString());
    *song_count = 0;
    backend_->beginBatch();
  }
}

int LocalMusicManager::processFile(const QString& library_path, const QString& path) {
  if (stopping_) {
    return 0;
  }
  ScannedFile file;
  file.path = path;
  TagReadQueue::read(metadata(), &file);
  return storeFile(library_path, file);
}

// The rows of one scanned file: one for a music file of 30 s or more, one per such
// track of a cue sheet; the number inserted.
int LocalMusicManager::storeFile(const QString& library_path, const ScannedFile& file) {
  if (stopping_) {
    return 0;
  }
  if (file.kind == ScannedFile::Kind::Music) {
    const AudioTags& tags = file.tags;
    if (tags.duration <= kMaxSkippedDurationMs) {
      return 0;
    }
    MediaRecord record;
    record.file = file.path;
    record.dir = library_path;
    record.title = tags.title;
    if (record.title.isEmpty()) {
      record.title = file_util::GetFileBaseName(file.path);
    }
    record.artist = normalizeArtists(tags.artist);
    record.album = tags.album;
    record.duration = tags.duration;
    record.timestamp = file.mtime;
    record.bitrate = tags.bitrate;
    record.filesize = file.size;
    record.id = file.id;
    record.parentdir = QFileInfo(file.path).absolutePath();
    record.librarypath = findLibraryPath(library_path);
    record.tracknumber = tags.track;
    return insertMediaRecord(record) ? 1 : 0;
  }
  if (file.kind != ScannedFile::Kind::Cue) {
    return 0;
  }

  const CueSheet& sheet = file.sheet;
  const QString parentdir = QFileInfo(file.path).absolutePath();
  const QString librarypath = findLibraryPath(library_path);
  int inserted = 0;
  for (const CueSheetTrack& track : sheet.tracks) {
    if (track.duration <= kMaxSkippedDurationMs) {
      continue;
    }
    MediaRecord record;
    record.file = sheet.audio_path;
    record.dir = library_path;
    record.title = track.title;
    record.artist = normalizeArtists(track.performer);
    record.album = sheet.title;
    record.duration = track.duration;
    record.timestamp = file.mtime;
    record.bitrate = 0;
    record.filesize = track.byte_share;
    // The audio path and the title, as ever; tracks of one sheet that share a title are
    // told apart by their index instead of the later ones being lost.
    record.id = sheet.trackId(track);
    record.parentdir = parentdir;
    record.librarypath = librarypath;
    record.tracknumber = track.index;
    if (insertMediaRecord(record)) {
      ++inserted;
    }
  }
  return inserted;
}

// ",A,B,C," for "A / B&C": each artist between commas, so the page finds one artist of
// a song with a LIKE pattern that has a comma on each side of the name.
QString LocalMusicManager::normalizeArtists(const QString& artists) {
  // Split at every '/' and '&', keeping empty parts (a split on the expression "/|&",
  // without building an expression per song).
  QString result = QStringLiteral(",");
  result.reserve(artists.size() + 2);
  int start = 0;
  for (int i = 0; i <= artists.size(); ++i) {
    if (i == artists.size() || artists[i] == QLatin1Char('/') || artists[i] == QLatin1Char('&')) {
      result += artists.midRef(start, i - start).trimmed();
      result += QLatin1Char(',');
      start = i + 1;
    }
  }
  return result;
}

// Inserts a song unless a row with its id exists; a known file is neither inserted
// again nor updated, and a hidden row stays hidden.
bool LocalMusicManager::insertMediaRecord(const MediaRecord& record) {
  switch (backend_->insert(record)) {
    case LibraryBackend::InsertResult::Inserted:
      return true;
    case LibraryBackend::InsertResult::Known:
      return false;
    case LibraryBackend::InsertResult::Failed:
      break;
  }
  qWarning() << "[LocalMusicManager]::insertMediaRecord failed to insert" << record.file;
  return false;
}

void LocalMusicManager::handleObserveLibrary(const QString& library_path) {
  if (library_path.startsWith(QLatin1Char('<')) && library_path != QLatin1String(kMyMusicKey) &&
      library_path != QLatin1String(kDownloadKey)) {
    return;
  }
  emit fs_watcher_->watchFolder(getLibraryPath(library_path), true);
}

void LocalMusicManager::handleRemoveObserveLibrary(const QString& library_path) {
  emit fs_watcher_->rmWatchFolder(getLibraryPath(library_path));
}

// A name in a watched folder that cannot be carried as a path: the page hears of it as
// a progress report with nothing added and the reason.
void LocalMusicManager::handleNameUndecodable(const QString& path, const QString& root_dir) {
  QString library_path;
  {
    QMutexLocker lock(&library_paths_mutex_);
    library_path = library_paths_.key(root_dir, root_dir);
  }
  qWarning() << "[LocalMusicManager] not imported, name is not valid UTF-8:" << path;
  emit onAddProgress(library_path, 0, undecodableReason({path}));
}

void LocalMusicManager::handleFileAddedRelative(const QString& relative_path, const QString& parent_dir,
                                                const QString& root_dir) {
  QString library_path;
  bool found = false;
  {
    QMutexLocker lock(&library_paths_mutex_);
    for (auto it = library_paths_.constBegin(); it != library_paths_.constEnd(); ++it) {
      if (it.value() == root_dir) {
        library_path = it.key();
        found = true;
        break;
      }
    }
  }
  if (!found) {
    qWarning() << "[LocalMusicManager]::handleFileAddedRelative()"
               << "library path not found:" << parent_dir;
    return;
  }
  if (processFile(library_path, QDir(parent_dir).absoluteFilePath(relative_path)) > 0) {
    emit onObserveLibrary();
  }
}

void LocalMusicManager::handleFileDeleted(const QString& path) {
  backend_->removeById(file_util::GetStringMd5(path));
  emit onObserveLibrary();
}

void LocalMusicManager::handleRemoveLibrary(const QString& library_path) {
  if (backend_->removeLibrary(library_path)) {
    emit onRemoveLibrary(library_path, 0, QString());
  }
}

void LocalMusicManager::handleRemoveLibraryItems(const QVariantList& items) {
  QVariantList fail;
  for (const QVariant& item : items) {
    const QVariantMap map = item.toMap();
    const QString id = map.value(QStringLiteral("id")).toString();
    const bool remove_file = map.value(QStringLiteral("removefile")).toBool();
    bool ok = true;
    if (remove_file) {
      // The file to delete is the one the library holds for that id: a path sent along
      // with the request never decides which file goes.
      const QString path = backend_->fileOf(id, &ok);
      if (ok && !path.isNull()) {
        if (!QFile::remove(path)) {
          qWarning() << "[LocalMusicManager]::hanaldeRemoveLibraryItems()"
                     << "Failed to remove file:" << path;
        }
      }
      if (ok) {
        ok = backend_->removeById(id);
      }
    } else {
      ok = backend_->hide(id);
    }
    if (!ok) {
      fail.append(id);
    }
  }
  emit onRemoveLibraryItems(QVariantMap{{QStringLiteral("fail"), fail}});
}

}  // namespace service
