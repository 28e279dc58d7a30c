#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>

#include "service/media_record.h"
#include "service/scanned_file.h"

class QFileInfo;
class QThread;

namespace service {

class FilesystemWatcher;
class LibraryBackend;
class MediaMetadata;
class TagReadQueue;

// The local music library: imports the music files and cue sheets of library folders
// into the table `track` of "OfflineLibrary.db", keeps watching those folders, and
// removes libraries and single items. Lives on the library thread; the page's requests
// arrive as its request signals.
//
// A library is named by a key: "<mymusic>", "<download>" or a folder path. The key, as
// the page gave it, is stored in each row's `dir`.
class LocalMusicManager : public QObject {
  Q_OBJECT

 public:
  // watcher_thread: where the folder watcher runs (the background worker thread).
  explicit LocalMusicManager(QThread* watcher_thread);
  ~LocalMusicManager() override;

  // The tag reader for the scanned files; created after this manager.
  void setMediaMetadata(const MediaMetadata* metadata);

  // The folder of a library key, remembered for the key. Called from the main thread as
  // well as from the library thread.
  QString getLibraryPath(const QString& library_path);
  // The folder remembered for the key, or an empty text.
  QString findLibraryPath(const QString& library_path) const;

 signals:
  void onAddEnd(const QVariantMap& paths, int error, const QString& reason);
  void onAddProgress(const QString& path, int song_num, const QString& reason);
  void onObserveLibrary();
  void onRemoveLibrary(const QString& library_path, int error, const QString& reason);
  void onRemoveLibraryItems(const QVariantMap& reason);

  void addLibrary(const QString& library_type, int song_limit);
  void observeLibrary(const QString& library_path);
  void removeLibrary(const QString& library_path);
  void removeLibraryItems(const QVariantList& items);
  void removeObserveLibrary(const QString& library_path);

 private slots:
  void handleAddLibrary(const QString& library_path, int song_limit);
  void handleObserveLibrary(const QString& library_path);
  void handleRemoveLibrary(const QString& library_path);
  void handleRemoveLibraryItems(const QVariantList& items);
  void handleRemoveObserveLibrary(const QString& library_path);
  void handleFileAddedRelative(const QString& relative_path, const QString& parent_dir, const QString& root_dir);
  void handleFileDeleted(const QString& path);
  void handleNameUndecodable(const QString& path, const QString& root_dir);

 private:
  void connectSignals();
  void initDB();
  void scanLibrary(const QString& library_path, const QFileInfo& folder, int song_limit, int* song_count,
                   TagReadQueue* queue);
  void storeNext(const QString& library_path, int song_limit, int* song_count, TagReadQueue* queue);
  int processFile(const QString& library_path, const QString& path);
  int storeFile(const QString& library_path, const ScannedFile& file);
  const MediaMetadata* metadata() const;
  bool insertMediaRecord(const MediaRecord& record);
  static QString normalizeArtists(const QString& artists);

  FilesystemWatcher* fs_watcher_ = nullptr;
  std::atomic<const MediaMetadata*> metadata_{nullptr};
  // Key -> folder; written by getLibraryPath on two threads, so guarded by the mutex.
  QMap<QString, QString> library_paths_;
  mutable QMutex library_paths_mutex_;
  // The table `track`, on this manager's own connection.
  LibraryBackend* backend_ = nullptr;
  // Set at shut-down (from the main thread); a running scan stops at its next check.
  std::atomic<bool> stopping_{false};
  // The entries a scan could not import because their names are not valid text; the
  // page hears of them in the scan's end report.
  QStringList scan_undecodable_;
};

}  // namespace service
