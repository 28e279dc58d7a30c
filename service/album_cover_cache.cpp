/*
 * Sets up the album cover download pool: names the object and starts a fixed number of download
 * workers.
 */
#include "service/album_cover_cache.h"


namespace service {

namespace {

constexpr int kWorkers = 3;

}  // namespace

AlbumCoverCache::AlbumCoverCache() : SimpleDownloadManager(nullptr) {
  setObjectName(QStringLiteral("album_cover_cache"));
  initWorkers(kWorkers);
}

AlbumCoverCache::~AlbumCoverCache() = default;

}  // namespace service
