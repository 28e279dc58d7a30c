/*
 * Keeps a folder of downloaded song copies. handleLoad turns a song's id, bit rate, md5 and format
 * into a file name and hands the URL and target path to the inherited download pool. Each finished
 * download reaches handleCacheSongDownloaded, which sums the sizes of the cached files and deletes
 * the oldest until the total is below the storage manager's capacity. getCachedSongPath and
 * clearCachedSongs work on the folder directly and share the name rule and listCachedSongs with
 * the download side. Without a storage manager, downloads still happen but nothing is trimmed.
 */
#include "service/media_player_cache.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "service/simple_download_worker.h"
#include "service/storage_manager.h"

namespace service {

namespace {

// The number of download workers handed to initWorkers, so at most this many songs are fetched at
// once.
constexpr int kWorkers = 2;

// A name part from the page must not reach another folder.
bool isSafeNamePart(const QString& part) {
  // Either character in any of the four parts makes makeCachedSongName return the empty text,
  // which every caller treats as "no name".
  return !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

// Size and modified stay 0 when stat fails or the entry is not a regular file, so such an entry
// adds nothing to the total and sorts first for deletion.
struct CachedSong {
  QString path;
  qint64 size = 0;
  qint64 modified = 0;
};

// The cached songs of the folder: every visible file but the temporary files of
// downloads in progress, with size and modification second. Plain stat() calls: the
// pass runs after every download over a folder of thousands of songs.
QVector<CachedSong> listCachedSongs(const QDir& dir) {
  QVector<CachedSong> songs;
  const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  songs.reserve(names.size());
  for (const QString& name : names) {
    if (SimpleDownloadWorker::isTemporaryPath(name)) {
      continue;
    }
    CachedSong song;
    song.path = dir.absoluteFilePath(name);
    struct stat info;
    if (::stat(QFile::encodeName(song.path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
      song.size = info.st_size;
      song.modified = info.st_mtime;
    }
    // A file that vanished meanwhile counts with size 0.
    songs.append(song);
  }
  return songs;
}

}  // namespace

MediaPlayerCache::MediaPlayerCache()
    : SimpleDownloadManager(nullptr),
      cache_dir_(file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("CachedSongs"))) {
  setObjectName(QStringLiteral("media_player_cache"));
  initWorkers(kWorkers);
  // Both ends are this object, so a load emitted from another thread is queued to the thread this
  // object lives in.
  connect(this, &MediaPlayerCache::load, this, &MediaPlayerCache::handleLoad);
  connect(this, &SimpleDownloadManager::onDownloaded, this, &MediaPlayerCache::handleCacheSongDownloaded);
}

MediaPlayerCache::~MediaPlayerCache() = default;

QDir MediaPlayerCache::getCachedSongsDir() const {
  return cache_dir_;
}

void MediaPlayerCache::setStorageManager(const StorageManager* storage) {
  storage_ = storage;
}

QString MediaPlayerCache::makeCachedSongName(const QString& song_id, const QString& bitrate, const QString& md5,
                                             const QString& format) {
  if (!isSafeNamePart(song_id) || !isSafeNamePart(bitrate) || !isSafeNamePart(md5) || !isSafeNamePart(format)) {
    return QString();
  }
  // For example, id 123, bit rate 320, md5 ab12 and format flac give "123-320-ab12.flac".
  return QStringLiteral("%1-%2-%3.%4").arg(song_id, bitrate, md5, format);
}

QString MediaPlayerCache::getCachedSongPath(const QString& song_id, const QString& bitrate, const QString& md5,
                                            const QString& format) const {
  // The track's own format is tried before mp3: format "flac" checks the flac name and then the
  // mp3 name, while an empty format or "mp3" checks only the mp3 name.
  QStringList formats{QStringLiteral("mp3")};
  if (!format.isEmpty() && format != formats.first()) {
    formats.prepend(format);
  }
  const QDir dir = getCachedSongsDir();
  for (const QString& candidate : formats) {
    const QString name = makeCachedSongName(song_id, bitrate, md5, candidate);
    if (name.isEmpty()) {
      continue;
    }
    const QString path = dir.absoluteFilePath(name);
    if (QFileInfo(path).isFile()) {
      return path;
    }
  }
  return QString();
}

void MediaPlayerCache::clearCachedSongs() {
  qDebug() << "[MediaPlayerCache]::clearCachedSongs()";
  const QVector<CachedSong> songs = listCachedSongs(getCachedSongsDir());
  for (auto it = songs.crbegin(); it != songs.crend(); ++it) {
    QFile::remove(it->path);
  }
}

void MediaPlayerCache::handleLoad(const QString& url, const QString& song_id, const QString& bitrate,
                                  const QString& md5, const QString& format) {
  qDebug() << "[MediaPlayerCache]::load():" << url;
  const QString name = makeCachedSongName(song_id, bitrate, md5, format);
  if (name.isEmpty()) {
    qWarning() << "[MediaPlayerCache]::load() invalid song name:" << song_id << bitrate << md5 << format;
    return;
  }
  // The inherited manager downloads to this path, and its onDownloaded signal then starts the trim
  // below.
  emit download(url, getCachedSongsDir().absoluteFilePath(name));
}

void MediaPlayerCache::handleCacheSongDownloaded(const QString& url, const QString& filepath) {
  if (!base::HasPeer(storage_, "MediaPlayerCache", "storage manager")) {
    return;
  }
  const qint64 capacity = storage_->getCacheCapacity();

  QVector<CachedSong> songs = listCachedSongs(getCachedSongsDir());
  qint64 total = 0;
  for (const CachedSong& song : songs) {
    total += song.size;
  }
  // Trimming starts once the total reaches the capacity. With a capacity of 100 MB and a total of
  // exactly 100 MB, files are deleted.
  if (capacity > total || songs.isEmpty()) {
    return;
  }
  // Oldest first; every file is a candidate, also those sharing a modification second.
  std::sort(songs.begin(), songs.end(), [](const CachedSong& a, const CachedSong& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
  });
  for (const CachedSong& song : songs) {
    // The size is read again at deletion time instead of using the listed size.
    total -= file_util::GetFileSize(song.path);
    QFile::remove(song.path);
    // Deletion stops at the first point below capacity. With a capacity of 100 and a total of 120,
    // removing the oldest file of 15 leaves 105 and the loop goes on; removing the next file of 10
    // leaves 95 and it stops.
    if (capacity > total) {
      break;
    }
  }
}

}  // namespace service
