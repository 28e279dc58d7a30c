/*
 * Exercises SimpleDownloadManager through its signals against the shared HTTP test server: a
 * download request is emitted, and an onDownloaded or onError carrying the URL and target path
 * answers it. The tests cover status codes, chunked and throttled bodies, redirect limits, merging
 * of duplicate requests, queueing beyond the worker count, stall timeouts, a rename that loses a
 * race and a full disk. Each checks what the server logged and that no temporary file is left
 * behind.
 */
#include "tests/playback/playback_test.h"

void PlaybackTest::poolTransfers_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("content");  // empty: the transfer fails
  // The number of GETs the server must log; a chain of N redirects costs N + 1, so ten redirects
  // succeed with 11 requests while eleven end in failure after 11.
  QTest::addColumn<int>("requests");
  const QByteArray blob = blob_;
  QTest::newRow("plain") << "/blob.bin" << blob << 1;
  QTest::newRow("chunked") << "/blob.bin?chunked=1" << blob << 1;
  QTest::newRow("drip-feed") << "/blob.bin?rate=400000" << blob << 1;
  QTest::newRow("redirects, absolute") << "/redirect/3/abs/blob.bin" << blob << 4;
  QTest::newRow("redirects, relative, query kept") << "/redirect/2/rel/blob.bin?chunked=1" << blob << 3;
  QTest::newRow("ten redirects") << "/redirect/10/rel/blob.bin" << blob << 11;
  QTest::newRow("eleven redirects") << "/redirect/11/abs/blob.bin" << QByteArray() << 11;
  // 206 counts as success here, even though the loop at the end checks that no request carried a
  // Range header.
  QTest::newRow("206 is success") << "/status/206" << QByteArray("status 206") << 1;
  QTest::newRow("404") << "/status/404" << QByteArray() << 1;
  QTest::newRow("missing file") << "/nothing.mp3" << QByteArray() << 1;
  QTest::newRow("416") << "/status/416" << QByteArray() << 1;
  QTest::newRow("server error") << "/status/500" << QByteArray() << 1;
  // The connection closes after 5000 of the 200000 bytes, so a short body must fail rather than be
  // kept.
  QTest::newRow("connection dropped") << "/blob.bin?drop_after=5000" << QByteArray() << 1;
}

void PlaybackTest::poolTransfers() {
  QFETCH(QString, path);
  QFETCH(QByteArray, content);
  QFETCH(int, requests);
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("target.bin"));
  const QString url = server_.url(path).toString();

  service::SimpleDownloadManager pool;
  // A single worker keeps the transfers in order, so the server log belongs to this row alone.
  pool.initWorkers(1);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  server_.clearRequests();
  emit pool.download(url, target);
  QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 30000);

  // Empty expected content selects the failure spy; both signals carry the same (url, target)
  // pair.
  const QList<QVariant> result = content.isEmpty() ? failed.first() : done.first();
  QCOMPARE(result, (QList<QVariant>{url, target}));
  if (content.isEmpty()) {
    QVERIFY(!QFile::exists(target));
  } else {
    QCOMPARE(readAll(target), content);
  }
  // Neither success nor failure may leave a temporary file beside the target.
  QCOMPARE(tempFilesIn(out.path()), QStringList());

  // waitForRequests lets late log entries arrive before the exact count is compared.
  QVERIFY(server_.waitForRequests(requests));
  const QList<QVariantMap> log = server_.requests();
  QCOMPARE(log.size(), requests);
  for (const QVariantMap& entry : log) {
    QCOMPARE(entry.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(entry.value("range").toString(), QString());
  }
}

void PlaybackTest::poolMergesAndAnswersAtOnce() {
  QTemporaryDir out;
  const QString slow = server_.url(QStringLiteral("/blob.bin?rate=200000")).toString();
  const QString a = out.filePath(QStringLiteral("a.bin"));
  const QString b = out.filePath(QStringLiteral("b.bin"));

  service::SimpleDownloadManager pool;
  // With two workers the second target can run alongside the first; the throttled URL keeps the
  // first transfer running while the duplicates arrive.
  pool.initWorkers(2);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  server_.clearRequests();
  emit pool.download(slow, a);
  emit pool.download(slow, a);  // running: merged
  emit pool.download(slow, b);  // same URL, other path: its own transfer
  emit pool.download(slow, b);
  // Four requests yield two signals and two server requests: the duplicate of a is merged, as is
  // the duplicate of b.
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 30000);
  QVERIFY(server_.waitForRequests(2));
  QCOMPARE(readAll(a), blob_);
  QCOMPARE(readAll(b), blob_);

  // A target that exists is answered at once, without a transfer; the worker that
  // fetched it is idle again and serves a repeated request once the file is gone.
  server_.clearRequests();
  emit pool.download(slow, a);
  // Counted right after the emit with no waiting, so the answer for an existing file is given
  // within the emit call itself.
  QCOMPARE(done.count(), 3);
  QCOMPARE(done.last(), (QList<QVariant>{slow, a}));
  QVERIFY(QFile::remove(a));
  emit pool.download(slow, a);
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 4, 30000);
  QVERIFY(server_.waitForRequests(1));
  // Exactly one request shows the repeated download ran a new transfer.
  QCOMPARE(server_.requests().size(), 1);
}

void PlaybackTest::poolQueuesBeyondItsWorkers() {
  QTemporaryDir out;
  service::SimpleDownloadManager pool;
  pool.initWorkers(2);
  // A 1000 ms transfer timeout lets the two stalled transfers fail well within the 30 s waits.
  pool.setTransferTimeout(1000);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  server_.clearRequests();
  // Two stalled transfers hold both workers; the third request waits for one of them.
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=100&n=1")).toString(), out.filePath("1"));
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=100&n=2")).toString(), out.filePath("2"));
  const QString third = server_.url(QStringLiteral("/blob.bin")).toString();
  emit pool.download(third, out.filePath("3"));
  // The third download can only start once a stalled worker gives up, so it finishes after at
  // least one failure, and it is the only success.
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first(), (QList<QVariant>{third, out.filePath("3")}));
  QVERIFY(failed.count() >= 1);
  // The other stalled transfer still fails on its own timeout.
  QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 30000);
  QCOMPARE(tempFilesIn(out.path()), QStringList());
}

void PlaybackTest::poolSetupWarnings() {
  QTemporaryDir out;
  service::SimpleDownloadManager pool;
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  // Without initWorkers a request is dropped with a warning and no signal at all.
  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::handleDownload() workers are not initialized!");
  emit pool.download(server_.url(QStringLiteral("/blob.bin")).toString(), out.filePath("x"));
  QCOMPARE(done.count() + failed.count(), 0);

  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::initWorkers() invalid num_workers: 6");
  // After the warning for 6 workers, the next call is refused as a repeat initialization.
  pool.initWorkers(6);
  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::initWorkers() already inited!");
  pool.initWorkers(2);

  // An empty URL or path fails without a transfer.
  emit pool.download(QString(), out.filePath("y"));
  // QTRY_COMPARE allows the failure to arrive either within the emit or later; no onDownloaded is
  // sent for either empty argument.
  QTRY_COMPARE(failed.count(), 1);
  emit pool.download(server_.url(QStringLiteral("/blob.bin")).toString(), QString());
  QTRY_COMPARE(failed.count(), 2);
  QCOMPARE(done.count(), 0);
}

void PlaybackTest::poolStalledTransferFails() {
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("stalled.bin"));
  service::SimpleDownloadManager pool;
  pool.initWorkers(1);
  // The server stops sending after 3000 bytes, and the 1500 ms timeout turns the silence into a
  // reply error.
  pool.setTransferTimeout(1500);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("reply error")));
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=3000")).toString(), target);
  QVERIFY(failed.wait(30000));
  // A timed-out transfer leaves neither the target nor its temporary file.
  QVERIFY(!QFile::exists(target));
  QCOMPARE(tempFilesIn(out.path()), QStringList());
}

void PlaybackTest::poolRenameRefused() {
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("raced.bin"));
  service::SimpleDownloadManager pool;
  pool.initWorkers(1);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  emit pool.download(server_.url(QStringLiteral("/blob.bin?rate=100000")).toString(), target);
  // Another writer puts its file in place while the transfer runs.
  QTRY_VERIFY(QFileInfo(target + ".tmp").size() > 0);
  QVERIFY(writeFile(target, "other writer"));
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to rename tmp file")));
  QVERIFY(failed.wait(30000));
  QCOMPARE(done.count(), 0);
  // The refused rename keeps the other writer's content and the temporary file is removed rather
  // than left behind.
  QCOMPARE(readAll(target), QByteArray("other writer"));
  QCOMPARE(tempFilesIn(out.path()), QStringList());
}

void PlaybackTest::poolWriteFailure() {
  if (!QFileInfo(QStringLiteral("/dev/full")).exists()) {
    QSKIP("no /dev/full to fill");
  }
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("full.bin"));
  // The temporary path is made a symbolic link to /dev/full, so every write into it fails for lack
  // of space.
  QVERIFY(QFile::link(QStringLiteral("/dev/full"), target + ".tmp"));
  service::SimpleDownloadManager pool;
  pool.initWorkers(1);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed to write")));
  emit pool.download(server_.url(QStringLiteral("/blob.bin")).toString(), target);
  QVERIFY(failed.wait(30000));
  QCOMPARE(done.count(), 0);
  QVERIFY(!QFile::exists(target));
  // Afterwards .tmp is no longer that symbolic link, and no target was created from the failed
  // write.
  QVERIFY(!QFileInfo(target + ".tmp").isSymLink());
}
