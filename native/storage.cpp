/*
 * Passes the page's storage requests to the storage manager and the metadata reader. Each request
 * method checks its service and emits that service's matching signal. Results come back only
 * through the answer signals wired in the constructor, relayed unchanged as this object's events.
 * init and testwriteable are the only methods that return a value, and init also normalises the
 * download folder before the manager sees it. A missing service is logged at construction and
 * again on each request it would have served.
 */
#include "native/storage.h"

#include <QDebug>
#include <QFileInfo>

#include "base/required_peer.h"
#include "service/media_metadata.h"
#include "service/storage_manager.h"

namespace native {

namespace {

// Debug lines without file, line or function.
QDebug plainDebug() {
  return QMessageLogger().debug();
}

}  // namespace

Storage::Storage(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("storage"));
  connectServices();
}

// The storage manager, loudly missing when the wiring left it out.
service::StorageManager* Storage::storageManager() const {
  // Every call logs again when the manager is missing, so each dropped request leaves its own log
  // line.
  return base::HasPeer(peers_.storageManager, "Storage", "storage manager") ? peers_.storageManager : nullptr;
}

void Storage::connectServices() {
  // These connections are made once. A manager missing at construction leaves every storage event
  // unconnected for the whole life of this object.
  if (service::StorageManager* s = storageManager()) {
    using service::StorageManager;
    connect(s, &StorageManager::onCheckFilesExist, this, &Storage::oncheckfilesexist);
    connect(s, &StorageManager::onClearCache, this, &Storage::onclearcache);
    connect(s, &StorageManager::onDownloadScanner, this, &Storage::ondownloadscanner);
    connect(s, &StorageManager::onFileDeleted, this, &Storage::onfiledeleted);
    connect(s, &StorageManager::onExecSqlDone, this, &Storage::onexecsqldone);
    connect(s, &StorageManager::onGetTempFile, this, &Storage::ongettempfile);
    connect(s, &StorageManager::onImagesInfo, this, &Storage::onImagesInfo);
    connect(s, &StorageManager::onListFile, this, &Storage::onlistfile);
    connect(s, &StorageManager::onMoveProcess, this, &Storage::onmoveprocess);
    connect(s, &StorageManager::onQueryCacheTracks, this, &Storage::onquerycachetracks);
    connect(s, &StorageManager::onQueryNewCacheTracks, this, &Storage::onquerynewcachetracks);
    connect(s, &StorageManager::onReadFromFileDone, this, &Storage::onreadfromfiledone);
    connect(s, &StorageManager::onSaveToFileDone, this, &Storage::onsavetofiledone);
    connect(s, &StorageManager::onScaleImage, this, &Storage::onScaleImage);
    connect(s, &StorageManager::onScanDirectory, this, &Storage::onscanDirectory);
    connect(s, &StorageManager::onUpdateTempFile, this, &Storage::onupdatetemp);
  }
  if (base::HasPeer(peers_.mediaMetadata, "Storage", "media metadata")) {
    // ID3 write results come from the metadata reader, not the storage manager, though the page
    // hears them through this object.
    connect(peers_.mediaMetadata, &service::MediaMetadata::onAddId3, this, &Storage::onaddid3done);
  }
}

void Storage::addid3(QString task_id, QString media_path, QString album_cover_path, QString media_info,
                     QVariantMap tag) {
  if (base::HasPeer(peers_.mediaMetadata, "Storage", "media metadata")) {
    // The paths and tag map are forwarded untouched; the answer is the onaddid3done event
    // connected above.
    emit peers_.mediaMetadata->addId3(task_id, media_path, album_cover_path, media_info, tag);
  }
}

void Storage::cancelMoveStorage() {
  plainDebug() << "TODO [Storage]::cancelMoveStorage()";
}

void Storage::checkFilesExist(QString task_id, QVariantList files, QString download_path) {
  if (service::StorageManager* s = storageManager()) {
    emit s->checkFilesExist(task_id, files, download_path);
  }
}

void Storage::clearCache(QString path) {
  if (service::StorageManager* s = storageManager()) {
    emit s->clearCache();
  }
}

void Storage::copyfiles() {
  plainDebug() << "TODO [Storage]::copyfiles()";
}

void Storage::deletefile(QString task_id, QString path_type, QString tag, QString filepath, bool delete_empty_dir) {
  if (service::StorageManager* s = storageManager()) {
    emit s->deleteFile(task_id, path_type, tag, filepath, delete_empty_dir);
  }
}

void Storage::downloadscanner(QString dirpath, bool delete_file, QString tag, int limit, QStringList exist_files) {
  // The scan request is logged with the folder and the known files before it is forwarded, even
  // when the manager is missing.
  plainDebug() << "[Storage]::downloadscanner()" << dirpath << exist_files;
  if (service::StorageManager* s = storageManager()) {
    emit s->downloadScanner(dirpath, limit, exist_files);
  }
}

void Storage::execsql(QString id, QString statement) {
  if (service::StorageManager* s = storageManager()) {
    // The manager's onExecSqlDone, relayed as onexecsqldone, is the only SQL answer connected
    // here.
    emit s->execSql(id, statement);
  }
}

void Storage::exectransaction(QString id, QString statement) {
  if (service::StorageManager* s = storageManager()) {
    // Unlike the music library's transaction call, this sends one string, not a list of
    // statements.
    emit s->execTransaction(id, statement);
  }
}

void Storage::getTempFile(QString url) {
  if (service::StorageManager* s = storageManager()) {
    emit s->getTempFile(url);
  }
}

void Storage::imagesInfo(QString id, QStringList files) {
  if (service::StorageManager* s = storageManager()) {
    emit s->imagesInfo(id, files);
  }
}

QVariantList Storage::init(QString download_path, double cache_capacity, QString cache_path) {
  QString folder = download_path;
  // Only one trailing backslash is removed: "D:\Music\" becomes "D:\Music". A trailing forward
  // slash is kept and reused below.
  if (folder.endsWith(QLatin1Char('\\'))) {
    folder.chop(1);
  }
  // Empty input, including a lone backslash that the chop emptied, falls back to the manager's
  // default download folder.
  if (folder.isEmpty()) {
    folder = service::StorageManager::getDefaultDownloadDir();
  }
  // The folder always leaves here ending in '/': "D:\Music" becomes "D:\Music/", and
  // "/home/u/Music/" stays as it is.
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  if (service::StorageManager* s = storageManager()) {
    // The manager receives the normalised folder and the capacity; the cache path is not sent to
    // it.
    emit s->init(folder, cache_capacity);
  }
  // The page gets back the normalised folder and its own cache path unchanged.
  return {folder, cache_path};
}

void Storage::listFile(QString task_id, QString path_type, QString tag, QString filepath) {
  if (service::StorageManager* s = storageManager()) {
    emit s->listFile(task_id, path_type, tag, filepath);
  }
}

void Storage::movefiles(QString operation, QString src_path_type, QString arg1, QStringList src_files,
                        QString dest_path_type, QString arg2, QStringList dest_files) {
  if (service::StorageManager* s = storageManager()) {
    // All seven arguments pass through in order. The operation string and the path types are
    // interpreted only by the manager.
    emit s->moveFiles(operation, src_path_type, arg1, src_files, dest_path_type, arg2, dest_files);
  }
}

void Storage::moveStorage(QString src, QString dest, int capacity) {
  plainDebug() << "TODO [Storage]::moveStorage()";
}

void Storage::observeOffline() {
  plainDebug() << "TODO [Storage]::observeOffline()";
}

void Storage::queryCacheTracks() {
  if (service::StorageManager* s = storageManager()) {
    emit s->queryCacheTracks();
  }
}

void Storage::queryNewCacheTracks(QString task_id, QVariantMap song_info) {
  if (service::StorageManager* s = storageManager()) {
    emit s->queryNewCacheTracks(task_id, song_info);
  }
}

void Storage::readfromfile(QString task_id, QString filepath) {
  if (service::StorageManager* s = storageManager()) {
    emit s->readFromFile(task_id, filepath);
  }
}

void Storage::removetemp(QString url) {
  if (service::StorageManager* s = storageManager()) {
    emit s->removeTempFile(url);
  }
}

void Storage::savetofile(QString task_id, QString content, QString tag, QString filepath) {
  if (service::StorageManager* s = storageManager()) {
    emit s->saveToFile(task_id, content, tag, filepath);
  }
}

void Storage::scaleImage(QString id, QVariantMap info) {
  plainDebug() << "[Storage]::scaleImage()";
  // The image request is logged before it is forwarded, even when the manager is missing.
  if (service::StorageManager* s = storageManager()) {
    emit s->scaleImage(id, info);
  }
}

void Storage::scanDirectory(QString task_id, QString path_type, int scan_type, QString path) {
  if (service::StorageManager* s = storageManager()) {
    emit s->scanDirectory(task_id, path_type, scan_type, path);
  }
}

bool Storage::testwriteable(QString path) {
  // Answered directly from the file system rather than through the storage manager.
  return QFileInfo(path).isWritable();
}

void Storage::updatetemp(QString url, QString content, QString mime) {
  if (service::StorageManager* s = storageManager()) {
    emit s->updateTempFile(url, content, mime);
  }
}

}  // namespace native
