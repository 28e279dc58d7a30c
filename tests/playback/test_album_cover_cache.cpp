/*
 * Checks that the album cover cache, which uses SimpleDownloadManager's download, onDownloaded and
 * onError signals, lives on the download thread and saves a fetched file to a target path. A
 * redirected URL must succeed and a 404 must fail.
 */
#include "tests/playback/playback_test.h"

void PlaybackTest::coverCacheDownloadsOnItsThread() {
  service::AlbumCoverCache* covers = wired_->albumCoverCache;
  QCOMPARE(covers->objectName(), QStringLiteral("album_cover_cache"));
  QCOMPARE(covers->thread(), wired_->threadManager->downloadThread);
  QCOMPARE(wired_->mediaPlayerCache->thread(), wired_->threadManager->mediaCacheThread);
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("cover"));
  QSignalSpy done(covers, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(covers, &service::SimpleDownloadManager::onError);
  // The request goes through one redirect before it reaches blob.bin. onDownloaded must report the
  // URL as requested, and the saved bytes must equal blob_.
  const QString url = server_.url(QStringLiteral("/redirect/1/abs/blob.bin")).toString();
  emit covers->download(url, target);
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first(), (QList<QVariant>{url, target}));
  QCOMPARE(readAll(target), blob_);
  // A 404 answer must end in onError, not in a saved file.
  emit covers->download(server_.url(QStringLiteral("/status/404")).toString(), out.filePath("missing"));
  QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
}
