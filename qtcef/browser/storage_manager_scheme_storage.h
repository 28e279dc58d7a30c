#pragma once

#include "qtcef/browser/scheme_storage.h"

namespace qtcef {

// The scheme's page storage: the program's storage manager (reached through g_app on
// every call, since it is created after the scheme handler and deleted before it).
class StorageManagerSchemeStorage : public SchemeStorage {
 public:
  QString getAlbumCover(const QString& url) override;
  QString copyTempFile(const QString& name) override;
  QString scaleImage(const QString& path, int width, int height, int scale_type) override;
};

}  // namespace qtcef
