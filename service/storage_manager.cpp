/*
 * Serves the page's file, storage, database and image requests, plus a few direct questions from
 * other services. Each public request signal is wired to a handler on this object, so requests
 * emitted from other threads run queued on the thread that owns it, and answers return as "on..."
 * signals keyed by the caller's task id. Confined paths run through getStorageCachePath, and the
 * download folder is shared with other threads behind download_dir_mutex_. Album covers and folder
 * watching are handed to peer objects, and their answers come back as relayed signals.
 */
#include "service/storage_manager.h"

#include <QDateTime>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QImageReader>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "base/text_file.h"
#include "service/album_cover_cache.h"
#include "service/database_worker.h"
#include "service/filesystem_watcher.h"
#include "service/media_metadata.h"
#include "service/media_player_cache.h"
#include "service/settings_manager.h"
#include "service/thread_manager.h"

namespace service {

namespace {

const char kSettingsGroup[] = "ServiceStorage";
const char kCacheCapacityKey[] = "cache-capacity";
const char kDownloadPathKey[] = "download-path";
// Scales the stored GiB figure to bytes: 1.5 GiB becomes 1610612736.
constexpr double kBytesPerGiB = 1073741824.0;
// Covers older than this many days are fetched again.
constexpr qint64 kAlbumCoverMaxAgeDays = 30;
constexpr double kMinCacheCapacity = 0.5;
constexpr double kMaxCacheCapacity = 10.0;
constexpr double kDefaultCacheCapacity = 1.0;
// JPEG quality passed to QImage::save, on its 0 to 100 scale.
constexpr int kScaledImageQuality = 80;

// Scaled images live in a folder of this process only (mode 0700, removed at exit),
// never under a predictable name in the shared /tmp.
QString scaledImageDir() {
  // A function-local static is built once, thread-safely, on the first call, so every ScaleImage
  // caller shares one folder; if creation fails, isValid stays false and every call gets "".
  static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("tarnvik-tune-garden-images-XXXXXX")));
  return dir.isValid() ? dir.path() : QString();
}

}  // namespace

// Sets up the cache folders first, then the database, then the watcher and connections, so
// handlers never run without their folders.
StorageManager::StorageManager(AlbumCoverCache* album_covers, MediaPlayerCache* song_cache,
                               const MediaMetadata* metadata, SettingsManager* settings, QThread* watcher_thread)
    : album_covers_(album_covers), song_cache_(song_cache), metadata_(metadata), settings_(settings) {
  setObjectName(QStringLiteral("storage_manager"));
  const QDir cache_dir = file_util::GetCacheDir();
  album_cover_dir_ = file_util::EnsureSubDir(cache_dir, QStringLiteral("AlbumCover"));
  storage_cache_dir_ = file_util::EnsureSubDir(cache_dir, QStringLiteral("StorageCache"));
  temp_files_dir_ = file_util::EnsureSubDir(cache_dir, QStringLiteral("TempFiles"));
  // The empty QDir is the working folder; handleInit replaces it with the page's folder.
  download_dir_ = QDir(QString());

  db_worker_ = new DatabaseWorker(this);
  // Created without a parent because Qt refuses moveToThread for an object that has one; this is
  // also why the destructor deletes it explicitly.
  fs_watcher_ = new FilesystemWatcher();
  // Without a watcher thread, the watcher stays on the constructing thread.
  if (base::HasPeer(watcher_thread, "StorageManager", "watcher thread")) {
    fs_watcher_->moveToThread(watcher_thread);
  }
  base::HasPeer(song_cache_, "StorageManager", "media player cache");
  base::HasPeer(metadata_, "StorageManager", "media metadata");
  base::HasPeer(settings_, "StorageManager", "settings manager");
  // The database is opened synchronously here, before any execSql request can be connected.
  initDB();
  initConnections();
}

// db_worker_ has this object as its parent, so QObject deletes it; only the parentless watcher
// needs handling here.
StorageManager::~StorageManager() {
  if (fs_watcher_) {
    // Deleted on its thread, after whatever slot it is running has returned.
    ThreadManager::deleteObject(fs_watcher_, -1, ThreadManager::HomeThread::KeepRunning);
    fs_watcher_ = nullptr;
  }
}

void StorageManager::initDB() {
  const QString path = file_util::GetConfigDir().absoluteFilePath(QStringLiteral("OnlineLibrary.db"));
  // A failed open is only logged; later statements report their own failures through the ok flag.
  if (!db_worker_->open(path)) {
    qCritical() << "[StorageManager]::initDB() failed to open" << path;
  }
}

void StorageManager::initConnections() {
  if (base::HasPeer(album_covers_, "StorageManager", "album cover cache")) {
    // Signal-to-signal connections: the cache's answers are re-emitted as this object's signals,
    // unchanged.
    connect(album_covers_, &AlbumCoverCache::onDownloaded, this, &StorageManager::onAlbumCoverDownloaded);
    connect(album_covers_, &AlbumCoverCache::onError, this, &StorageManager::onAlbumCoverError);
  }
  // Auto connections with this object as receiver: an emit from another thread is queued to this
  // object's thread, while an emit from its own thread runs the handler at once.
  connect(this, &StorageManager::init, this, &StorageManager::handleInit);
  connect(this, &StorageManager::getTempFile, this, &StorageManager::handleGetTempFile);
  connect(this, &StorageManager::updateTempFile, this, &StorageManager::handleUpdateTempFile);
  connect(this, &StorageManager::removeTempFile, this, &StorageManager::handleRemoveTempFile);
  connect(this, &StorageManager::readFromFile, this, &StorageManager::handleReadFromFile);
  connect(this, &StorageManager::saveToFile, this, &StorageManager::handleSaveToFile);
  connect(this, &StorageManager::deleteFile, this, &StorageManager::handleDeleteFile);
  connect(this, &StorageManager::clearCache, this, &StorageManager::handleClearCache);
  connect(this, &StorageManager::scanDirectory, this, &StorageManager::handleScanDirectory);
  connect(this, &StorageManager::cancelMoveStorage, this, &StorageManager::handleCancelMoveStorage);
  connect(this, &StorageManager::moveStorage, this, &StorageManager::handleMoveStorage);
  connect(this, &StorageManager::execSql, this, &StorageManager::handleExecSql);
  connect(this, &StorageManager::execTransaction, this, &StorageManager::handleExecTransaction);
  connect(this, &StorageManager::queryCacheTracks, this, &StorageManager::handleQueryCacheTracks);
  connect(this, &StorageManager::queryNewCacheTracks, this, &StorageManager::handleQueryNewCacheTracks);
  connect(this, &StorageManager::checkFilesExist, this, &StorageManager::handleCheckFilesExist);
  connect(this, &StorageManager::downloadScanner, this, &StorageManager::handleDownloadScanner);
  connect(this, &StorageManager::listFile, this, &StorageManager::handleListFile);
  connect(this, &StorageManager::moveFiles, this, &StorageManager::handleMoveFiles);
  connect(this, &StorageManager::scaleImage, this, &StorageManager::handleScaleImage);
  connect(this, &StorageManager::imagesInfo, this, &StorageManager::handleImagesInfo);

  // The watcher lives on another thread, so its reports arrive queued.
  connect(fs_watcher_, &FilesystemWatcher::fileAddedRelative, this, &StorageManager::handleFileAddedRelative);
  // Only the bare name reaches the page.
  connect(fs_watcher_, &FilesystemWatcher::fileDeletedRelative, this,
          [this](QString relative_path, QString, QString) { emit onFileDeleted(relative_path); });
}

// ---- settings and paths -------------------------------------------------------------

qint64 StorageManager::getCacheCapacity() const {
  QVariant value;
  if (base::HasPeer(settings_, "StorageManager", "settings manager")) {
    value = settings_->value(QLatin1String(kSettingsGroup), QLatin1String(kCacheCapacityKey));
  }
  // Without the settings service the built-in default of 1 GiB holds.
  const double gib = value.isValid() ? value.toDouble() : 1.0;
  // The cast truncates toward zero, e.g. 0.7 GiB gives 751619276 bytes.
  return static_cast<qint64>(gib * kBytesPerGiB);
}

QDir StorageManager::getDownloadDir() const {
  // Download threads call this while handleInit may be replacing the folder, so a copy is made
  // under the lock.
  QMutexLocker lock(&download_dir_mutex_);
  return download_dir_;
}

QString StorageManager::getTempFilepath(const QString& url) const {
  // The same url always maps to the same name, so get, update and remove reach one file.
  return temp_files_dir_.absoluteFilePath(file_util::GetStringMd5(url));
}

QString StorageManager::getDefaultDownloadDir() {
  // writableLocation returns "" when the platform has no music folder; a translated "Music" under
  // home is used then.
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty()) {
    music = file_util::EnsureSubDir(QDir::home(), QObject::tr("Music")).absolutePath();
  }
  return file_util::EnsureSubDir(QDir(music), QObject::tr("TuneGarden")).absolutePath();
}

void StorageManager::handleInit(QString download_path, double cache_capacity) {
  // Out-of-range sizes fall back to 1 GiB: 0.3 and 12 both become 1.0, while 0.5 and 10 are kept.
  if (cache_capacity < kMinCacheCapacity || cache_capacity > kMaxCacheCapacity) {
    cache_capacity = kDefaultCacheCapacity;
  }
  if (base::HasPeer(settings_, "StorageManager", "settings manager")) {
    // The path is stored as given, before the watcher is switched to it.
    settings_->setValue(QLatin1String(kSettingsGroup), QLatin1String(kDownloadPathKey), download_path);
  }
  watchDownloadDir(download_path);
  if (base::HasPeer(settings_, "StorageManager", "settings manager")) {
    settings_->setValue(QLatin1String(kSettingsGroup), QLatin1String(kCacheCapacityKey),
                                     cache_capacity);
  }
}

void StorageManager::watchDownloadDir(const QString& download_path) {
  // "/music/" and "/music" are one folder: watching it twice would report every
  // deletion twice, and a folder given up for another is no longer the page's.
  const QString cleaned = QDir::cleanPath(QDir(download_path).absolutePath());
  {
    QMutexLocker lock(&download_dir_mutex_);
    // The first call always proceeds because nothing is watched yet; after that, the same folder
    // returns early and keeps download_dir_ unchanged.
    if (!watched_download_path_.isEmpty() && QDir::cleanPath(download_dir_.absolutePath()) == cleaned) {
      return;
    }
    // Keeps the raw text; only the comparison above uses the cleaned form.
    download_dir_ = QDir(download_path);
  }
  // Runs after the lock is released, so download threads are not held up while the watcher is
  // signalled.
  if (!watched_download_path_.isEmpty()) {
    // Emitting the watcher's own signal from here delivers the request queued to the watcher's
    // thread.
    emit fs_watcher_->rmWatchFolder(watched_download_path_);
  }
  watched_download_path_ = download_path;
  qDebug() << "fs_watcher_->watchFolder()" << download_path;
  emit fs_watcher_->watchFolder(download_path, true);
}

// ---- album covers and temporary files -----------------------------------------------

QString StorageManager::getAlbumCover(const QString& url) {
  const QString file = album_cover_dir_.absoluteFilePath(file_util::GetStringMd5(url));
  const QFileInfo info(file);
  // daysTo counts calendar days: a cover written 29 days ago is returned, one written 30 days ago
  // is fetched again, and an empty file is always refetched.
  if (info.exists() && info.size() != 0 &&
      info.lastModified().date().daysTo(QDate::currentDate()) < kAlbumCoverMaxAgeDays) {
    return file;
  }
  if (base::HasPeer(album_covers_, "StorageManager", "album cover cache")) {
    // Each stale call requests another download; the result arrives later through
    // onAlbumCoverDownloaded.
    emit album_covers_->download(url, file);
  }
  return QString();
}

QString StorageManager::getLocalStorageFilePath(const QString& filename) {
  QString name = filename;
  // Flattens subfolders into one name: "a/b\c.txt" becomes "a-b-c.txt" directly inside TempFiles.
  name.replace(QLatin1Char('\\'), QLatin1Char('-'));
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  return temp_files_dir_.absoluteFilePath(name);
}

QString StorageManager::copyTempFile(const QString& filename) {
  const QString source = getLocalStorageFilePath(filename);
  const QString target = getLocalStorageFilePath(QStringLiteral("temp-%1").arg(filename));
  // QFile::copy does not overwrite an existing target, so the old copy is removed first. For
  // "x/y", the source is "x-y" and the target is "temp-x-y".
  QFile::remove(target);
  QFile::copy(source, target);
  return target;
}

void StorageManager::handleGetTempFile(QString url) {
  // The url is echoed so the page can match the reply to its request.
  emit onGetTempFile(url, file_util::ReadTextFileContent(getTempFilepath(url)));
}

void StorageManager::handleUpdateTempFile(QString url, QString content, QString mime) {
  emit onUpdateTempFile(url, base::WriteTestFile(getTempFilepath(url), content));
}

void StorageManager::handleRemoveTempFile(QString url) {
  // No reply signal is emitted, whether or not the file existed.
  QFile::remove(getTempFilepath(url));
}

// ---- the page's stored text files ---------------------------------------------------

QString StorageManager::getStorageCachePath(const QString& filepath) {
  if (QDir::isAbsolutePath(filepath)) {
    qWarning() << "[StorageManager]::getStorageCachePath() absolute path refused:" << filepath;
    return QString();
  }
  // Cleaned so the comparison with path below matches even when the folder path has a trailing
  // separator or redundant parts.
  const QString root = QDir::cleanPath(storage_cache_dir_.absolutePath());
  // Returns "" for paths such as "../x" that would resolve outside root.
  QString path = file_util::ResolveInsideFolder(root, filepath, true);
  if (path.isEmpty()) {
    qWarning() << "[StorageManager]::getStorageCachePath() path leaves the storage folder:" << filepath;
    return QString();
  }
  // A folder named with a final "/" (or the storage folder itself) keeps it: listings
  // tell a folder from the folder that holds it by that.
  if (path == root || filepath.endsWith(QLatin1Char('/'))) {
    // "lists/" resolves to root + "/lists/", and "" resolves to root + "/". TreeWalk then lists
    // that folder itself rather than its parent.
    path += QLatin1Char('/');
  }
  file_util::EnsureParentDir(path);
  return path;
}

void StorageManager::handleReadFromFile(QString task_id, QString filepath) {
  QString content;
  // Stored files live in the storage folder; the one outside file the page may read is
  // a song's lyrics, which sit beside the song (read only, text only).
  const bool lyrics = QDir::isAbsolutePath(filepath) && QFileInfo(filepath).suffix().compare(
                                                           QLatin1String("lrc"), Qt::CaseInsensitive) == 0;
  // "/home/u/Song.LRC" is read directly, because the suffix compare ignores case. "/home/u/a.txt"
  // goes to getStorageCachePath, which refuses absolute paths, so the reply is err 1.
  const QString path = lyrics ? filepath : getStorageCachePath(filepath);
  const bool ok = !path.isEmpty() && base::ReadTextFile(path, &content);
  // err is 0 on success; on failure the content is sent empty.
  emit onReadFromFileDone(task_id, ok ? 0 : 1, ok ? content : QString());
}

void StorageManager::handleSaveToFile(QString task_id, QString content, QString tag, QString filepath) {
  const QString path = getStorageCachePath(filepath);
  // err 1 covers both a refused path and a failed write.
  const bool ok = !path.isEmpty() && base::WriteTestFile(path, content);
  emit onSaveToFileDone(task_id, ok ? 0 : 1);
}

void StorageManager::handleDeleteFile(QString task_id, QString path_type, QString tag, QString filepath,
                                      bool delete_empty_dir) {
  // "abs" removes the path exactly as given; "rel" is confined to StorageCache. Neither branch
  // sends a reply.
  if (path_type == QLatin1String("abs")) {
    QFile::remove(filepath);
  } else if (path_type == QLatin1String("rel")) {
    const QString path = getStorageCachePath(filepath);
    if (!path.isEmpty()) {
      QFile::remove(path);
    }
  } else {
    qWarning() << "[StorageManager]::deleteFile() failed:" << filepath;
  }
}

void StorageManager::handleClearCache() {
  if (base::HasPeer(song_cache_, "StorageManager", "media player cache")) {
    song_cache_->clearCachedSongs();
  }
  // Reports true in every case, including when there is no song cache to clear.
  emit onClearCache(true);
}

void StorageManager::handleScanDirectory(QString task_id, QString path_type, int scan_type, QString path) {
  qDebug() << "TODO [StorageManager]::scanDirectory()" << task_id << path_type << scan_type << path;
  emit onScanDirectory(task_id);
}

void StorageManager::handleCancelMoveStorage() {
  emit onMoveStorage(1.0, 0);
}

void StorageManager::handleMoveStorage(QString src, QString dest, int capacity) {}

// ---- SQL ----------------------------------------------------------------------------

void StorageManager::handleExecSql(QString id, QString statement) {
  // exec sets ok; err in the reply is 0 on success and 1 on failure.
  bool ok = true;
  const QVariantList ret = db_worker_->exec(statement, &ok);
  emit onExecSqlDone(id, ok ? 0 : 1, ret);
}

void StorageManager::handleExecTransaction(QString id, QString statement) {
  bool ok = true;
  db_worker_->execTransaction(statement, &ok);
  // Transactions return no rows but reply through the same signal as execSql.
  emit onExecSqlDone(id, ok ? 0 : 1, QVariantList());
}

void StorageManager::handleQueryCacheTracks() {
  emit onQueryCacheTracks(QVariantList());
}

void StorageManager::handleQueryNewCacheTracks(QString task_id, QVariantMap song_info) {
  emit onQueryNewCacheTracks(task_id, QVariantList());
}

// ---- files in the download folder ---------------------------------------------------

void StorageManager::handleCheckFilesExist(QString task_id, QVariantList files, QString download_path) {
  QVariantList result;
  for (const QVariant& element : qAsConst(files)) {
    const QVariantMap item = element.toMap();
    const QVariant id = item.value(QStringLiteral("id"));
    // Entries without an id are dropped, so the result can be shorter than files.
    if (!id.isValid()) {
      continue;
    }
    const QString path = item.value(QStringLiteral("path")).toString();
    QVariantMap answer;
    answer.insert(QStringLiteral("id"), id);
    // Plain concatenation with no separator added: "/music/" + "a.mp3" gives "/music/a.mp3", so
    // download_path must end with a separator.
    answer.insert(QStringLiteral("exist"), QFileInfo::exists(download_path + path));
    result.append(answer);
  }
  // 1 here is the success code, sent even when result is empty.
  emit onCheckFilesExist(task_id, 1, result);
}

void StorageManager::handleDownloadScanner(QString path, int limit, QStringList exist_files) {
  qDebug() << "[StorageManager]::handleDownloadScanner()" << path;
  QStringList known;
  known.reserve(exist_files.size());
  for (const QString& file : qAsConst(exist_files)) {
    // Built the same way as scanDownloadFolder's absolute paths so that contains() can match them.
    known.append(path + file);
  }
  QVariantList items;
  QSet<QString> visited;
  scanDownloadFolder(path, items, known, limit, visited);
  // Only the leftover batch is sent here; full batches were already emitted during the scan.
  if (!items.isEmpty()) {
    emit onDownloadScanner(items);
  }
}

void StorageManager::scanDownloadFolder(const QString& dir, QVariantList& items, const QStringList& exist_files,
                                        int limit, QSet<QString>& visited) {
  // Links are followed, but a folder reached twice (a link back up the tree) is
  // scanned once.
  const QString canonical = QFileInfo(dir).canonicalFilePath();
  // canonicalFilePath is "" for a path that does not exist, which ends that branch.
  if (canonical.isEmpty() || visited.contains(canonical)) {
    return;
  }
  visited.insert(canonical);
  // Directory links are not excluded, so they are followed; the visited set above stops cycles.
  const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  // Paths are made relative to the current download folder, not to the dir being scanned.
  const QDir download_dir = getDownloadDir();
  for (const QFileInfo& entry : entries) {
    const QString abs = entry.absoluteFilePath();
    if (entry.isDir()) {
      scanDownloadFolder(abs, items, exist_files, limit, visited);
      continue;
    }
    // A linear search over absolute paths, done once for each file found.
    if (exist_files.contains(abs)) {
      continue;
    }
    const QString suffix = file_util::GetFileSuffix(abs);
    if (suffix != QLatin1String("mp3") && suffix != QLatin1String("flac") && suffix != QLatin1String("mp4")) {
      continue;
    }
    if (!base::HasPeer(metadata_, "StorageManager", "media metadata")) {
      continue;
    }
    const AudioTags tags = metadata_->readAudioTags(abs);
    // Only files whose comment tag is in the encoded form are reported.
    if (!MediaMetadata::isEncodedComment(tags.comment)) {
      continue;
    }
    QVariantMap item;
    item.insert(QStringLiteral("path"), download_dir.relativeFilePath(abs));
    item.insert(QStringLiteral("size"), tags.file_size);
    item.insert(QStringLiteral("comment"), metadata_->decodeComment(tags.comment));
    items.append(item);
    // Batches of limit items: with limit 50 and 120 matches, batches of 50 and 50 are sent here
    // and 20 by the caller; a limit of 0 or less sends each item alone.
    if (items.size() >= limit) {
      emit onDownloadScanner(items);
      items.clear();
    }
  }
}

void StorageManager::handleListFile(QString task_id, QString path_type, QString tag, QString filepath) {
  QVariantList result;
  int err = 0;
  if (path_type == QLatin1String("abs")) {
    // TreeWalk lists the folder that holds the given path: "rel" "lists/" lists lists/, while
    // "lists" without the slash lists the whole storage folder.
    TreeWalk(QFileInfo(filepath), result);
  } else if (path_type == QLatin1String("rel")) {
    const QString path = getStorageCachePath(filepath);
    if (path.isEmpty()) {
      err = 1;
    } else {
      TreeWalk(QFileInfo(path), result);
    }
  }
  // Any other path_type sends an empty result with err 0.
  emit onListFile(task_id, err, result);
}

void StorageManager::TreeWalk(const QFileInfo& start, QVariantList& result) {
  qDebug() << "[StorageManager]::TreeWalk() root:" << start.absoluteFilePath();
  const QDir dir = start.absoluteDir();
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo& entry : entries) {
    QVariantMap item;
    item.insert(QStringLiteral("name"), entry.absoluteFilePath());
    if (entry.isDir()) {
      item.insert(QStringLiteral("type"), QStringLiteral("path"));
      // A folder's own entry is appended before its contents, depth first, with absolute names.
      result.append(item);
      // A path with a final "/" names the folder itself.
      TreeWalk(QFileInfo(entry.absoluteFilePath() + QLatin1Char('/')), result);
    } else if (entry.isFile()) {
      item.insert(QStringLiteral("type"), QStringLiteral("file"));
      result.append(item);
    }
  }
}

void StorageManager::handleMoveFiles(QString operation, QString src_path_type, QString arg1, QStringList src_files,
                                     QString dest_path_type, QString arg2, QStringList dest_files) {
  QVariantMap state;
  // Mismatched lists get a single error reply with errcode 1 and nothing is moved.
  if (src_files.size() != dest_files.size()) {
    state.insert(QStringLiteral("code"), 1);
    state.insert(QStringLiteral("state"), 0);
    state.insert(QStringLiteral("errcode"), 1);
    emit onMoveProcess(state);
    return;
  }
  // Other operations and an empty list return without any reply.
  if (operation != QLatin1String("move") || src_files.isEmpty()) {
    return;
  }
  const int n = src_files.size();
  for (int i = 0; i < n; ++i) {
    file_util::EnsureParentDir(dest_files[i]);
    const bool moved = file_util::MoveFile(src_files[i], dest_files[i]);
    // One map is reused and its keys are overwritten each step. For 4 files, process goes 0, 0.25,
    // 0.5, 0.75, state 1, 1, 1, 0, and remain 3, 2, 1, 0.
    state.insert(QStringLiteral("process"), static_cast<double>(i) / n);
    state.insert(QStringLiteral("code"), moved ? 0 : 1);
    state.insert(QStringLiteral("errcode"), 0);
    state.insert(QStringLiteral("state"), i + 1 < n ? 1 : 0);
    state.insert(QStringLiteral("remain"), n - (i + 1));
    state.insert(QStringLiteral("src"), src_files[i]);
    state.insert(QStringLiteral("dst"), dest_files[i]);
    emit onMoveProcess(state);
  }
}

// ---- images -------------------------------------------------------------------------

QString StorageManager::ScaleImage(const QString& path, int width, int height, int scale_type) {
  if (!QFile::exists(path)) {
    qWarning() << "[StorageManager]::ScaleImage() file not found:" << path;
    return QString();
  }
  const QImage image(path);
  QImage scaled;
  // Type 2 fits to width and type 1 to height, both keeping proportions; any other value stretches
  // the image to width x height.
  if (scale_type == 2) {
    scaled = image.scaledToWidth(width, Qt::FastTransformation);
  } else if (scale_type == 1) {
    scaled = image.scaledToHeight(height, Qt::FastTransformation);
  } else {
    scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  const QString dir = scaledImageDir();
  if (dir.isEmpty()) {
    qCritical() << "[StorageManager]::ScaleImage() no private temporary folder";
    return QString();
  }
  // One picture is asked for at several sizes at once (from the scheme's thread pool):
  // each size and kind of scaling has its own name, written whole under a temporary name
  // and renamed, so that no answer reads another's half-written file.
  const QString key = QStringLiteral("%1|%2x%3|%4").arg(path).arg(width).arg(height).arg(scale_type);
  // The key "/a.png|100x0|2" always hashes to the same file name, so a repeated request rewrites
  // an identical image.
  const QString out = dir + QLatin1Char('/') + file_util::GetStringMd5(key) + QStringLiteral(".jpg");
  QSaveFile file(out);
  // QSaveFile writes to a temporary file and renames it only on commit; a failure of open, save or
  // commit returns "".
  if (!file.open(QIODevice::WriteOnly) || !scaled.save(&file, "JPG", kScaledImageQuality) || !file.commit()) {
    return QString();
  }
  return out;
}

void StorageManager::handleScaleImage(QString task_id, QVariantMap info) {
  qDebug() << "[StorageManager]::handleScaleImage()" << task_id << info;
  const QString path = info.value(QStringLiteral("path")).toString();
  const int width = info.value(QStringLiteral("width")).toInt();
  const int height = info.value(QStringLiteral("height")).toInt();
  const int scale_type = info.value(QStringLiteral("scale_type")).toInt();
  // Checked here as well, so a missing file is answered with 1 at once.
  if (!QFile::exists(path)) {
    emit onScaleImage(task_id, 1, QString());
    return;
  }
  const QString out = ScaleImage(path, width, height, scale_type);
  // The result code is 0 when a path was produced and 1 otherwise.
  emit onScaleImage(task_id, out.isEmpty() ? 1 : 0, out);
}

void StorageManager::handleImagesInfo(QString id, QStringList files) {
  qDebug() << "[StorageManager]::handleImagesInfo()" << id << files;
  QVariantList result;
  for (const QString& file : qAsConst(files)) {
    const QImage image(file);
    QVariantMap info;
    // code is 0 for every file; an unreadable image reports width and height 0, and a missing file
    // also reports size 0.
    info.insert(QStringLiteral("code"), 0);
    info.insert(QStringLiteral("width"), image.width());
    info.insert(QStringLiteral("height"), image.height());
    info.insert(QStringLiteral("size"), QFileInfo(file).size());
    info.insert(QStringLiteral("path"), file);
    result.append(info);
  }
  qDebug() << "[StorageManager]::handleImageInfo() result:" << result;
  emit onImagesInfo(id, result);
}

void StorageManager::handleFileAddedRelative(QString relative_path, QString parent_dir, QString root_dir) {}

}  // namespace service
