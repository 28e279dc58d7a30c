#pragma once

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QThread;

namespace service {

class AlbumCoverCache;
class DatabaseWorker;
class FilesystemWatcher;
class MediaMetadata;
class MediaPlayerCache;
class SettingsManager;

// The file and storage service of the page and of several native services: album
// covers, the page's stored text files and temporary files, its SQLite database
// "OnlineLibrary.db", the download folder (watched for deletions), folder listings,
// file moves and scaled images. Requests arrive as its own signals and run queued on
// the storage thread; a few questions are answered by direct call on the callers' own
// threads.
class StorageManager : public QObject {
  Q_OBJECT

 public:
  // The peers it uses: the album-cover downloads, the song cache (cleared with the
  // cache), the tag reader (for the download-folder scan), the settings, and the thread
  // its download-folder watcher runs on (the background worker thread).
  StorageManager(AlbumCoverCache* album_covers, MediaPlayerCache* song_cache, const MediaMetadata* metadata,
                 SettingsManager* settings, QThread* watcher_thread);
  ~StorageManager() override;

  // The song cache's capacity in bytes: "cache-capacity" (GiB) of group
  // "ServiceStorage", read afresh on every call. Any thread.
  qint64 getCacheCapacity() const;
  // A copy of the current song download folder; the empty path (the working folder)
  // until the page first names one. Any thread.
  QDir getDownloadDir() const;
  // The absolute path, in "TempFiles", of the MD5 of url; no extension. Any thread.
  QString getTempFilepath(const QString& url) const;
  // "TuneGarden" in the user's music folder, created when missing. Any thread.
  static QString getDefaultDownloadDir();

  // Scales the image at path (scale_type 2: to width, 1: to height, keeping the
  // proportions; otherwise to width x height) into a JPEG in the program's private
  // temporary folder; returns its path, or "" on failure. Any thread.
  static QString ScaleImage(const QString& path, int width, int height, int scale_type);

 public slots:
  // The cached cover of a picture address when it is younger than 30 days; otherwise
  // asks the album-cover cache for it and returns "". Any thread.
  QString getAlbumCover(const QString& url);
  // name, with "\" and "/" replaced by "-", inside "TempFiles". Any thread.
  QString getLocalStorageFilePath(const QString& filename);
  // A fresh copy of the local storage file of filename, named "temp-" + the same
  // name; its path is returned whether or not the copy succeeded. Any thread.
  QString copyTempFile(const QString& filename);

 signals:
  void onAlbumCoverDownloaded(QString url, QString filepath);
  void onAlbumCoverError(QString url, QString filepath);
  void onCheckFilesExist(QString task_id, int success, QVariantList result);
  void onClearCache(bool ok);
  void onDownloadScanner(QVariantList items);
  void onExecSqlDone(QString id, int err, QVariantList ret);
  void onFileDeleted(QString file);
  void onGetTempFile(QString url, QString content);
  void onMoveProcess(QVariantMap state);
  void onMoveStorage(double percent, int est_time);
  void onImagesInfo(QString id, QVariantList result);
  void onListFile(QString task_id, int err, QVariantList result);
  void onQueryCacheTracks(QVariantList result);
  void onQueryNewCacheTracks(QString task_id, QVariantList tracks);
  void onReadFromFileDone(QString task_id, int err, QString content);
  void onSaveToFileDone(QString task_id, int err);
  void onScaleImage(QString task_id, int result, QString path);
  void onScanDirectory(QString task_id);
  void onUpdateTempFile(QString url, bool ok);

  void init(QString download_path, double cache_capacity);
  void getTempFile(QString url);
  void updateTempFile(QString url, QString content, QString mime);
  void removeTempFile(QString url);
  void readFromFile(QString task_id, QString filepath);
  void saveToFile(QString task_id, QString content, QString tag, QString filepath);
  void deleteFile(QString task_id, QString path_type, QString tag, QString filepath, bool delete_empty_dir);
  void clearCache();
  void scanDirectory(QString task_id, QString path_type, int scan_type, QString path);
  void cancelMoveStorage();
  void moveStorage(QString src, QString dest, int capacity);
  void execSql(QString id, QString statement);
  void execTransaction(QString id, QString statement);
  void queryCacheTracks();
  void queryNewCacheTracks(QString task_id, QVariantMap song_info);
  void checkFilesExist(QString task_id, QVariantList files, QString download_path);
  void downloadScanner(QString path, int limit, QStringList exist_files);
  void listFile(QString task_id, QString path_type, QString tag, QString filepath);
  void moveFiles(QString operation, QString src_path_type, QString arg1, QStringList src_files,
                 QString dest_path_type, QString arg2, QStringList dest_files);
  void scaleImage(QString id, QVariantMap info);
  void imagesInfo(QString id, QStringList files);

 private slots:
  void initDB();
  void handleInit(QString download_path, double cache_capacity);
  void handleGetTempFile(QString url);
  void handleUpdateTempFile(QString url, QString content, QString mime);
  void handleRemoveTempFile(QString url);
  void handleReadFromFile(QString task_id, QString filepath);
  void handleSaveToFile(QString task_id, QString content, QString tag, QString filepath);
  void handleDeleteFile(QString task_id, QString path_type, QString tag, QString filepath, bool delete_empty_dir);
  void handleClearCache();
  void handleScanDirectory(QString task_id, QString path_type, int scan_type, QString path);
  void handleCancelMoveStorage();
  void handleMoveStorage(QString src, QString dest, int capacity);
  void handleExecSql(QString id, QString statement);
  void handleExecTransaction(QString id, QString statement);
  void handleQueryCacheTracks();
  void handleQueryNewCacheTracks(QString task_id, QVariantMap song_info);
  void handleCheckFilesExist(QString task_id, QVariantList files, QString download_path);
  void handleDownloadScanner(QString path, int limit, QStringList exist_files);
  void handleListFile(QString task_id, QString path_type, QString tag, QString filepath);
  void handleMoveFiles(QString operation, QString src_path_type, QString arg1, QStringList src_files,
                       QString dest_path_type, QString arg2, QStringList dest_files);
  void handleScaleImage(QString task_id, QVariantMap info);
  void handleImagesInfo(QString id, QStringList files);
  void handleFileAddedRelative(QString relative_path, QString parent_dir, QString root_dir);

 private:
  void initConnections();
  void watchDownloadDir(const QString& download_path);
  // filepath inside "StorageCache" (its parent folder created), or "" when the path is
  // absolute or would leave that folder.
  QString getStorageCachePath(const QString& filepath);
  void scanDownloadFolder(const QString& dir, QVariantList& items, const QStringList& exist_files, int limit,
                          QSet<QString>& visited);
  static void TreeWalk(const QFileInfo& start, QVariantList& result);

  QDir album_cover_dir_;
  QDir storage_cache_dir_;
  QDir temp_files_dir_;
  // Replaced on the storage thread while the download threads copy it: every access
  // holds download_dir_mutex_.
  QDir download_dir_;
  mutable QMutex download_dir_mutex_;
  // The folder text last given to the watcher; storage thread only.
  QString watched_download_path_;
  DatabaseWorker* db_worker_ = nullptr;
  FilesystemWatcher* fs_watcher_ = nullptr;
  AlbumCoverCache* const album_covers_;
  MediaPlayerCache* const song_cache_;
  const MediaMetadata* const metadata_;
  SettingsManager* const settings_;
};

}  // namespace service
