#include "qtcef/browser/storage_manager_scheme_storage.h"

#include "app/application.h"
#include "service/storage_manager.h"

namespace qtcef {

QString StorageManagerSchemeStorage::getAlbumCover(const QString& url) {
  return g_app && g_app->storageManager ? g_app->storageManager->getAlbumCover(url) : QString();
}

QString StorageManagerSchemeStorage::copyTempFile(const QString& name) {
  return g_app && g_app->storageManager ? g_app->storageManager->copyTempFile(name) : QString();
}

QString StorageManagerSchemeStorage::scaleImage(const QString& path, int width, int height, int scale_type) {
  return service::StorageManager::ScaleImage(path, width, height, scale_type);
}

}  // namespace qtcef
