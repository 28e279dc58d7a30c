#include "service/media_player_cache.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "app/application.h"
#include "base/file_util.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"

namespace service {

namespace {

constexpr int kWorkers = 2;
const char kTempSuffix[] = ".tmp";

// A name part from the page must not reach another folder.
bool isSafeNamePart(const QString& part) {
  return !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

// The cached songs of the folder: every visible file but the temporary files of
// downloads in progress.
QFileInfoList listCachedSongs(const QDir& dir) {
  QFileInfoList songs;
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    if (!entry.fileName().endsWith(QLatin1String(kTempSuffix))) {
      songs.append(entry);
    }
  }
  return songs;
}

}  // namespace

MediaPlayerCache::MediaPlayerCache()
    : SimpleDownloadManager(nullptr),
      cache_dir_(file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("CachedSongs"))) {
  setObjectName(QStringLiteral("media_player_cache"));
  if (g_app && g_app->threadManager) {
    moveToThread(g_app->threadManager->mediaCacheThread);
  }
  initWorkers(kWorkers);
  connect(this, &MediaPlayerCache::load, this, &MediaPlayerCache::handleLoad);
  connect(this, &SimpleDownloadManager::onDownloaded, this, &MediaPlayerCache::handleCacheSongDownloaded);
}

MediaPlayerCache::~MediaPlayerCache() = default;

QDir MediaPlayerCache::getCachedSongsDir() const {
  return cache_dir_;
}

QString MediaPlayerCache::makeCachedSongName(const QString& song_id, const QString& bitrate, const QString& md5,
                                             const QString& format) {
  if (!isSafeNamePart(song_id) || !isSafeNamePart(bitrate) || !isSafeNamePart(md5) || !isSafeNamePart(format)) {
    return QString();
  }
  return QStringLiteral("%1-%2-%3.%4").arg(song_id, bitrate, md5, format);
}

QString MediaPlayerCache::getCachedSongPath(const QString& song_id, const QString& bitrate,
                                            const QString& md5) const {
  const QString mp3_name = makeCachedSongName(song_id, bitrate, md5, QStringLiteral("mp3"));
  if (mp3_name.isEmpty()) {
    return QString();
  }
  const QDir dir = getCachedSongsDir();
  const QString mp3_path = dir.absoluteFilePath(mp3_name);
  if (QFileInfo(mp3_path).isFile()) {
    return mp3_path;
  }
  // Songs of other formats carry their own extension after the same stem.
  const QString stem = mp3_name.left(mp3_name.size() - 3);
  const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString& name : names) {
    if (name.size() > stem.size() && name.startsWith(stem) && !name.endsWith(QLatin1String(kTempSuffix)) &&
        name.indexOf(QLatin1Char('.'), stem.size()) < 0) {
      return dir.absoluteFilePath(name);
    }
  }
  return QString();
}

void MediaPlayerCache::clearCachedSongs() {
  qDebug() << "[MediaPlayerCache]::clearCachedSongs()";
  const QFileInfoList songs = listCachedSongs(getCachedSongsDir());
  for (auto it = songs.crbegin(); it != songs.crend(); ++it) {
    QFile::remove(it->absoluteFilePath());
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
  emit download(url, getCachedSongsDir().absoluteFilePath(name));
}

void MediaPlayerCache::handleCacheSongDownloaded(const QString& url, const QString& filepath) {
  if (!g_app || !g_app->storageManager) {
    qWarning() << "[MediaPlayerCache]::handleCacheSongDownloaded() no storage manager, cache not trimmed";
    return;
  }
  const qint64 capacity = g_app->storageManager->getCacheCapacity();

  struct CachedSong {
    qint64 modified;
    QString path;
  };
  QVector<CachedSong> songs;
  qint64 total = 0;
  for (const QFileInfo& info : listCachedSongs(getCachedSongsDir())) {
    songs.append({info.lastModified().toSecsSinceEpoch(), info.absoluteFilePath()});
    total += info.size();
  }
  if (capacity > total || songs.isEmpty()) {
    return;
  }
  // Oldest first; every file is a candidate, also those sharing a modification second.
  std::sort(songs.begin(), songs.end(), [](const CachedSong& a, const CachedSong& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
  });
  for (const CachedSong& song : songs) {
    total -= file_util::GetFileSize(song.path);
    QFile::remove(song.path);
    if (capacity > total) {
      break;
    }
  }
}

}  // namespace service
