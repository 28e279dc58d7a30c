#include "service/local_music_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegExp>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "service/cue_sheet.h"
#include "service/database_worker.h"
#include "service/filesystem_watcher.h"
#include "service/media_metadata.h"
#include "service/thread_manager.h"

namespace service {

namespace {

const char kDatabaseName[] = "OfflineLibrary.db";
const char kSchemaResource[] = ":/misc/offline-db.sql";
const char kMyMusicKey[] = "<mymusic>";
const char kDownloadKey[] = "<download>";
// Songs shorter than this are ring tones and effects rather than music.
constexpr int kMaxSkippedDurationMs = 29999;

QVariantMap addLibraryResult(const QString& library_path, const QStringList& dirs) {
  return QVariantMap{{QStringLiteral("library"), library_path},
                     {QStringLiteral("result"), 0},
                     {QStringLiteral("reason"), QString()},
                     {QStringLiteral("dirs"), dirs}};
}

}  // namespace

LocalMusicManager::LocalMusicManager(QThread* watcher_thread) : QObject(nullptr) {
  db_worker_ = new DatabaseWorker(this);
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

void LocalMusicManager::connectSignals() {
  connect(this, &LocalMusicManager::addLibrary, this, &LocalMusicManager::handleAddLibrary);
  connect(this, &LocalMusicManager::observeLibrary, this, &LocalMusicManager::handleObserveLibrary);
  connect(this, &LocalMusicManager::removeLibrary, this, &LocalMusicManager::handleRemoveLibrary);
  connect(this, &LocalMusicManager::removeLibraryItems, this, &LocalMusicManager::handleRemoveLibraryItems);
  connect(this, &LocalMusicManager::removeObserveLibrary, this, &LocalMusicManager::handleRemoveObserveLibrary);
  connect(fs_watcher_, &FilesystemWatcher::fileAddedRelative, this, &LocalMusicManager::handleFileAddedRelative);
  connect(fs_watcher_, &FilesystemWatcher::fileDeleted, this, &LocalMusicManager::handleFileDeleted);
}

void LocalMusicManager::initDB() {
  db_worker_->open(file_util::GetConfigDir().absoluteFilePath(QLatin1String(kDatabaseName)));
  const QString schema = file_util::ReadTextFileContent(QLatin1String(kSchemaResource));
  bool ok = true;
  db_worker_->exec(schema, &ok);
  if (!ok) {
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
  beginScanBatch();
  scanLibrary(library_path, folder, song_limit, &song_count);
  commitScanBatch();
  if (stopping_) {
    return;
  }
  emit onAddProgress(library_path, song_count, QString());
  emit onAddEnd(addLibraryResult(library_path, QStringList{library_path}), 0, QString());
  emit onObserveLibrary();
  qDebug() << "[LocalMusicManager]::addLibrary() ended:" << library_path;
}

// Depth first in name order. Links are not listed at all, so the walk cannot loop.
void LocalMusicManager::scanLibrary(const QString& library_path, const QFileInfo& folder, int song_limit,
                                    int* song_count) {
  qDebug() << "[LocalMusicManager]::scanLibrary()"
           << "library_path:" << library_path << ", root:" << folder.absoluteFilePath() << ", song_limit:" << song_limit
           << ", current_songs:" << *song_count;
  if (stopping_) {
    return;
  }
  const QDir dir(folder.absoluteFilePath());
  const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      scanLibrary(library_path, entry, song_limit, song_count);
      if (stopping_) {
        return;
      }
    } else if (entry.isFile() && entry.isReadable()) {
      *song_count += processFile(library_path, entry.absoluteFilePath());
      if (stopping_) {
        return;
      }
      if (*song_count >= song_limit) {
        // The songs reported are in the database when the page hears of them.
        commitScanBatch();
        emit onAddProgress(library_path, *song_count, QString());
        *song_count = 0;
        beginScanBatch();
      }
    }
  }
}

int LocalMusicManager::processFile(const QString& library_path, const QString& path) {
  if (stopping_) {
    return 0;
  }
  const bool music = file_util::IsMusicFile(path);
  const bool cue = !music && file_util::GetFileSuffix(path) == QLatin1String("cue");
  if (!music && !cue) {
    return 0;
  }
  const MediaMetadata* metadata = metadata_;
  if (!base::HasPeer(metadata, "LocalMusicManager", "media metadata")) {
    qWarning() << "[LocalMusicManager]::processFile() no metadata reader for" << path;
    return 0;
  }

  if (music) {
    const AudioTags tags = metadata->readAudioTags(path);
    if (tags.duration <= kMaxSkippedDurationMs) {
      return 0;
    }
    const QFileInfo info(path);
    MediaRecord record;
    record.file = path;
    record.dir = library_path;
    record.title = tags.title;
    if (record.title.isEmpty()) {
      record.title = file_util::GetFileBaseName(path);
    }
    record.artist = normalizeArtists(tags.artist);
    record.album = tags.album;
    record.duration = tags.duration;
    record.timestamp = info.lastModified().toTime_t();
    record.bitrate = tags.bitrate;
    record.filesize = info.size();
    record.id = file_util::GetStringMd5(path);
    record.parentdir = info.absolutePath();
    record.librarypath = findLibraryPath(library_path);
    record.tracknumber = tags.track;
    return insertMediaRecord(record) ? 1 : 0;
  }

  const CueSheet sheet = metadata->readCueInfo(path);
  const QFileInfo cue_info(path);
  const uint timestamp = cue_info.lastModified().toTime_t();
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
    record.timestamp = timestamp;
    record.bitrate = 0;
    record.filesize = track.byte_share;
    // The audio path and the title, as ever; tracks of one sheet that share a title are
    // told apart by their index instead of the later ones being lost.
    record.id = sheet.trackId(track);
    record.parentdir = cue_info.absolutePath();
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
  QString result = QStringLiteral(",");
  const QStringList parts = artists.split(QRegExp(QStringLiteral("/|&")), Qt::KeepEmptyParts);
  for (const QString& part : parts) {
    result += part.trimmed() + QLatin1Char(',');
  }
  return result;
}

// Inserts a song unless a row with its id exists; a known file is neither inserted
// again nor updated, and a hidden row stays hidden.
bool LocalMusicManager::insertMediaRecord(const MediaRecord& record) {
  bool ok = true;
  const QVariantList existing =
      db_worker_->execBound(QStringLiteral("SELECT timestamp FROM `track` WHERE id=?"), {record.id}, &ok);
  if (!ok) {
    qWarning() << "[LocalMusicManager]::insertMediaRecord()"
               << "Failed to select timestamp from db";
    return false;
  }
  if (!existing.isEmpty()) {
    return false;
  }
  sqlite3* db = db_worker_->handle();
  if (!db) {
    qWarning() << "LocalMusicManager::insertMediaRecord() db is null while"
               << "inserting a new record";
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  const char kInsert[] =
      "INSERT INTO `track` (file, dir, title, album, artist, duration, timestamp, bitrate, filesize, id, parentdir, "
      "librarypath, tracknumber) values (:file, :dir, :title, :album, :artist, :duration, :timestamp, :bitrate, "
      ":filesize, :id, :parentdir, :librarypath, :tracknumber)";
  if (sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr) != SQLITE_OK) {
    qWarning() << "[LocalMusicManager]::insertMediaRecord failed to call"
               << "sqlite3_prepare_v2()";
    sqlite3_finalize(stmt);
    return false;
  }
  // SQLite copies the text: the UTF-8 arrays are temporaries.
  auto bindText = [stmt](int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
  };
  bindText(1, record.file);
  bindText(2, record.dir);
  bindText(3, record.title);
  bindText(4, record.album);
  bindText(5, record.artist);
  sqlite3_bind_double(stmt, 6, record.duration);
  // 64 bits: a 32-bit signed value would turn modification times after 2038 negative.
  sqlite3_bind_int64(stmt, 7, static_cast<sqlite3_int64>(record.timestamp));
  sqlite3_bind_int(stmt, 8, record.bitrate);
  sqlite3_bind_int64(stmt, 9, record.filesize);
  bindText(10, record.id);
  bindText(11, record.parentdir);
  bindText(12, record.librarypath);
  sqlite3_bind_int(stmt, 13, record.tracknumber);

  const int step = sqlite3_step(stmt);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    qWarning() << "[LocalMusicManager]::insertMediaRecord failed to call"
               << "sqlite_step()";
    sqlite3_finalize(stmt);
    return false;
  }
  if (sqlite3_finalize(stmt) != SQLITE_OK) {
    qWarning() << "[LocalMusicManager]::insertMediaRecord() failed to call"
               << "sqlite_finalize()";
    return false;
  }
  if (!scan_batch_open_) {
    db_worker_->commit();
  }
  return true;
}

// A scan commits its rows batch by batch, at each progress report, rather than one by
// one: a commit costs a disk sync, which would otherwise dominate the whole scan. The
// batch takes the write lock at once: a transaction that first reads and only then
// asks to write could deadlock with a page write, and SQLite would fail the insert.
void LocalMusicManager::beginScanBatch() {
  sqlite3* db = db_worker_->handle();
  scan_batch_open_ = db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void LocalMusicManager::commitScanBatch() {
  if (scan_batch_open_) {
    db_worker_->commit();
    scan_batch_open_ = false;
  }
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
  bool ok = true;
  db_worker_->execBound(QStringLiteral("DELETE FROM `track` WHERE id=?"), {file_util::GetStringMd5(path)}, &ok);
  emit onObserveLibrary();
}

void LocalMusicManager::handleRemoveLibrary(const QString& library_path) {
  bool ok = true;
  db_worker_->execBound(QStringLiteral("DELETE FROM `track` WHERE dir=?"), {library_path}, &ok);
  if (ok) {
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
      const QVariantList rows =
          db_worker_->execBound(QStringLiteral("SELECT file FROM `track` WHERE id=?"), {id}, &ok);
      if (ok && !rows.isEmpty()) {
        const QString path = rows.first().toMap().value(QStringLiteral("file")).toString();
        if (!QFile::remove(path)) {
          qWarning() << "[LocalMusicManager]::hanaldeRemoveLibraryItems()"
                     << "Failed to remove file:" << path;
        }
      }
      if (ok) {
        db_worker_->execBound(QStringLiteral("DELETE FROM `track` WHERE id=?"), {id}, &ok);
      }
    } else {
      db_worker_->execBound(QStringLiteral("UPDATE `track` SET ignored=1 WHERE id=?"), {id}, &ok);
    }
    if (!ok) {
      fail.append(id);
    }
  }
  emit onRemoveLibraryItems(QVariantMap{{QStringLiteral("fail"), fail}});
}

}  // namespace service
