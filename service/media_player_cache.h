#pragma once

#include <QDir>
#include <QString>

#include "service/simple_download_manager.h"

namespace service {

class StorageManager;

// Keeps copies of streamed songs in "CachedSongs" of the cache root, named
// "<song id>-<bit rate>-<md5>.<format>", and trims the folder below the capacity the
// user set after every download. The pool runs on the second worker thread; the look-up
// and the clearing are called directly from other threads and touch only the disk.
class MediaPlayerCache : public SimpleDownloadManager {
  Q_OBJECT

 public:
  MediaPlayerCache();
  ~MediaPlayerCache() override;

  // The storage manager that knows the capacity; created after this cache.
  void setStorageManager(const StorageManager* storage);

  // The absolute path of the cached copy of the song, or the empty text when there is
  // none. A copy in format (the track's own, as the page names it) comes first, then an
  // mp3 copy.
  QString getCachedSongPath(const QString& song_id, const QString& bitrate, const QString& md5,
                            const QString& format = QString()) const;
  // Deletes every cached song (not the temporary files of running downloads).
  void clearCachedSongs();

 signals:
  // Fetches the song for the next time; runs on the cache's thread.
  void load(const QString& url, const QString& song_id, const QString& bitrate, const QString& md5,
            const QString& format);

 private slots:
  void handleLoad(const QString& url, const QString& song_id, const QString& bitrate, const QString& md5,
                  const QString& format);
  void handleCacheSongDownloaded(const QString& url, const QString& filepath);

 private:
  QDir getCachedSongsDir() const;
  // The file name, or the empty text when a part would lead out of the folder.
  static QString makeCachedSongName(const QString& song_id, const QString& bitrate, const QString& md5,
                                    const QString& format);

  const QDir cache_dir_;
  const StorageManager* storage_ = nullptr;
};

}  // namespace service
