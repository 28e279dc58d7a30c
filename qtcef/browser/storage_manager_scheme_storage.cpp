/*
 * Adapts the program's storage manager to SchemeStorage. Lookups and copies are forwarded to
 * whichever manager pointer is current, and answer empty text while there is none. Scaling calls
 * the manager's static function and needs no instance.
 */
#include "qtcef/browser/storage_manager_scheme_storage.h"

#include "service/storage_manager.h"

namespace qtcef {

void StorageManagerSchemeStorage::setStorageManager(service::StorageManager* storage) {
  storage_ = storage;
}

QString StorageManagerSchemeStorage::getAlbumCover(const QString& url) {
  // Loading the atomic once means the null test and the call use the same pointer.
  service::StorageManager* storage = storage_;
  return storage ? storage->getAlbumCover(url) : QString();
}

QString StorageManagerSchemeStorage::copyTempFile(const QString& name) {
  service::StorageManager* storage = storage_;
  return storage ? storage->copyTempFile(name) : QString();
}

QString StorageManagerSchemeStorage::scaleImage(const QString& path, int width, int height, int scale_type) {
  return service::StorageManager::ScaleImage(path, width, height, scale_type);
}

}  // namespace qtcef
