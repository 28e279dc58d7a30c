#pragma once

#include <atomic>

#include "qtcef/browser/scheme_storage.h"

namespace service {
class StorageManager;
}

namespace qtcef {

// The scheme's page storage: the program's storage manager, handed over by the wiring
// place once it exists and taken back before it is deleted (the scheme handler is
// made before the managers and outlives them). Without it nothing is found.
class StorageManagerSchemeStorage : public SchemeStorage {
 public:
  // Any thread; the pointer is read afresh by every call.
  void setStorageManager(service::StorageManager* storage);

  QString getAlbumCover(const QString& url) override;
  QString copyTempFile(const QString& name) override;
  QString scaleImage(const QString& path, int width, int height, int scale_type) override;

 private:
  std::atomic<service::StorageManager*> storage_{nullptr};
};

}  // namespace qtcef
