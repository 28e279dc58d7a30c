#include "service/album_cover_cache.h"

#include "app/application.h"
#include "service/thread_manager.h"

namespace service {

namespace {

constexpr int kWorkers = 3;

}  // namespace

AlbumCoverCache::AlbumCoverCache() : SimpleDownloadManager(nullptr) {
  setObjectName(QStringLiteral("album_cover_cache"));
  if (g_app && g_app->threadManager) {
    moveToThread(g_app->threadManager->downloadThread);
  }
  initWorkers(kWorkers);
}

AlbumCoverCache::~AlbumCoverCache() = default;

}  // namespace service
