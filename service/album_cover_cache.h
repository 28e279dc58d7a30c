#pragma once

#include "service/simple_download_manager.h"

namespace service {

// Fetches album covers for the storage manager: the download pool with three workers,
// run from the first worker thread.
class AlbumCoverCache : public SimpleDownloadManager {
  Q_OBJECT

 public:
  AlbumCoverCache();
  ~AlbumCoverCache() override;
};

}  // namespace service
