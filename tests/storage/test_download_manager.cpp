/*
 * Drives the download manager through its signals against the local test server and checks the
 * files and reports that result. Each test emits download, pause or cancel. It then waits, through
 * DownloadEvents, until the task finishes, fails, reaches a stall point or is canceled. Then it
 * inspects the final file, the partial file and its ".info" resume record, and the server's
 * transfer log. Query options on the server URL shape how the server answers: stalling after a
 * given number of bytes, ignoring ranges, chunking, dropping the connection or sending slowly. One
 * test runs a separate child process and kills it partway through, then resumes what the child
 * left on disk.
 */
#include "tests/storage/storage_test.h"

// Each row changes only how the server delivers song.mp3: redirect chains given as absolute or
// relative URLs, a server that ignores ranges, or a rate limit that spreads the data over many
// reports.
void StorageTest::downloadCompletes_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("plain") << "/song.mp3";
  QTest::newRow("absolute redirects") << "/redirect/2/abs/song.mp3";
  QTest::newRow("relative redirects") << "/redirect/3/rel/song.mp3";
  QTest::newRow("range ignored") << "/song.mp3?norange=1";
  QTest::newRow("drip-fed") << "/song.mp3?rate=1500000";
}

void StorageTest::downloadCompletes() {
  QFETCH(QString, path);
  const QString id = QStringLiteral("complete-%1").arg(counter_);
  // The folders "album" and "new folder" do not exist yet and must be created, including the space
  // in the name.
  const QString rel = QStringLiteral("album/new folder/song.mp3");
  emit wired_->downloadManager->download(task(id, server_.url(path), rel));
  // Waiting for either outcome ends the wait as soon as the task fails, without running out the
  // full timeout.
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));

  const QString final_path = download_dir_ + QLatin1Char('/') + rel;
  QCOMPARE(readFile(final_path), song_);
  const QVariantMap last = events_->reports[id].last();
  QCOMPARE(last.value(QStringLiteral("down")).toLongLong(), qint64(song_.size()));
  QCOMPARE(last.value(QStringLiteral("total")).toLongLong(), qint64(song_.size()));
  // Here the reported path is the rel_path exactly as it was given.
  QCOMPARE(last.value(QStringLiteral("path")).toString(), rel);
  QCOMPARE(last.value(QStringLiteral("type")).toInt(), 0);
  // Every byte is counted once in the reports' speeds, and only the last report ends it.
  qint64 speed_sum = 0;
  for (const QVariantMap& report : events_->reports[id]) {
    speed_sum += report.value(QStringLiteral("speed")).toLongLong();
  }
  // The speeds add up to the song's size only if each report's speed covers just the bytes
  // received since the previous report.
  QCOMPARE(speed_sum, qint64(song_.size()));
  for (int i = 0; i + 1 < events_->reports[id].size(); ++i) {
    QCOMPARE(events_->reports[id][i].value(QStringLiteral("islast")).toInt(), 0);
  }
  // Neither the partial file nor its record stays behind.
  QVERIFY(!QFile::exists(tempPathOf(rel)));
  QVERIFY(!QFile::exists(tempPathOf(rel) + QStringLiteral(".info")));
  // One request: the size probe's answer carried the whole file.
  QTRY_COMPARE_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")), QStringList{QStringLiteral("whole 200")}, kWaitMs);
}

// The rows cover failures from the server or network and rel_paths that are empty, climb out with
// "..", name the folder itself, or lead through the "out" link. Each must end in an error report.
void StorageTest::downloadFailsCleanly_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("rel_path");
  QTest::newRow("not found") << "/status/404" << "a/x.mp3";
  QTest::newRow("range not satisfiable") << "/status/416" << "a/x.mp3";
  QTest::newRow("see other") << "/status/303" << "a/x.mp3";
  QTest::newRow("too many redirects") << "/redirect/25/rel/song.mp3" << "a/x.mp3";
  QTest::newRow("chunked without length") << "/song.mp3?chunked=1" << "a/x.mp3";
  QTest::newRow("connection dropped") << "/song.mp3?drop_after=100000" << "a/x.mp3";
  QTest::newRow("missing file") << "/nothing.mp3" << "a/x.mp3";
  // Nothing listens on port 1: the size probe fails before any answer.
  QTest::newRow("connection refused") << "http://127.0.0.1:1/song.mp3" << "a/x.mp3";
  QTest::newRow("no rel_path") << "/song.mp3" << "";
  QTest::newRow("parent folder") << "/song.mp3" << "../escape.mp3";
  QTest::newRow("deep parent folder") << "/song.mp3" << "a/../../escape.mp3";
  QTest::newRow("folder itself") << "/song.mp3" << "a/..";
  // "out" is a link from the download folder to the folder beside it.
  QTest::newRow("through a link out") << "/song.mp3" << "out/escape.mp3";
}

void StorageTest::downloadFailsCleanly() {
  QFETCH(QString, path);
  QFETCH(QString, rel_path);
  const QString id = QStringLiteral("fail-%1").arg(counter_);
  // A row that gives a full URL is used as it is; any other row is a path on the test server.
  const QUrl url = path.startsWith(QLatin1String("http")) ? QUrl(path) : server_.url(path);
  // A link from an earlier row is removed first, because QFile::link fails when the name already
  // exists.
  QFile::remove(download_dir_ + QStringLiteral("/out"));
  QVERIFY(QFile::link(root_.path(), download_dir_ + QStringLiteral("/out")));
  emit wired_->downloadManager->download(task(id, url, rel_path));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  QVERIFY(!QFile::exists(download_dir_ + QStringLiteral("/a/x.mp3")));
  // escape.mp3 must appear neither at the root nor, through the link, beside the download folder.
  QVERIFY(!QFile::exists(root_.filePath(QStringLiteral("escape.mp3"))));
  QFile::remove(download_dir_ + QStringLiteral("/out"));
}

void StorageTest::downloadTakesUniqueName() {
  QVERIFY(writeFile(download_dir_ + QStringLiteral("/sub/song.mp3"), "older"));
  const QString id = QStringLiteral("unique");
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), "sub/song.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  // The file already present is kept, and the new one takes the next free name, "song(1).mp3". The
  // report gives this path with a leading "/".
  QCOMPARE(events_->reports[id].last().value(QStringLiteral("path")).toString(), QStringLiteral("/sub/song(1).mp3"));
  QCOMPARE(readFile(download_dir_ + QStringLiteral("/sub/song(1).mp3")), song_);
  QCOMPARE(readFile(download_dir_ + QStringLiteral("/sub/song.mp3")), QByteArray("older"));
}

void StorageTest::pausedDownloadResumes_data() {
  QTest::addColumn<QString>("resume_query");
  QTest::addColumn<QString>("expected_status");
  QTest::newRow("range honoured") << "" << "206";
  // A server that ignores the range sends the whole file again: it must not be
  // appended to the part already there.
  QTest::newRow("range ignored") << "?norange=1" << "200";
}

void StorageTest::pausedDownloadResumes() {
  QFETCH(QString, resume_query);
  QFETCH(QString, expected_status);
  const QString id = QStringLiteral("pause-%1").arg(counter_);
  const QString rel = QStringLiteral("p/song.mp3");
  // The server stops sending after this many bytes, and the test waits until the reports show
  // exactly this amount.
  const qint64 part = 1000000;
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  // The pause and the following download for the same id are both emitted before either is
  // handled.
  emit wired_->downloadManager->pause(id);
  // Queued behind the pause on the download thread.
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3") + resume_query), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);

  // The first transfer was the first probe's answer; the resume probes again and then
  // asks for the rest. The server may log the ended probe after the last transfer.
  const auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  QTRY_COMPARE_WITH_TIMEOUT(sorted(transfers(QStringLiteral("song.mp3"))),
                            (QStringList{QStringLiteral("bytes=%1- %2").arg(part).arg(expected_status),
                                         QStringLiteral("whole 200"), QStringLiteral("whole 200")}),
                            kWaitMs);
}

void StorageTest::killedDownloadResumes() {
  const QString id = QStringLiteral("killed");
  const QString rel = QStringLiteral("k/song.mp3");
  const QString temp_path = tempPathOf(rel);
  const qint64 part = 700000;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The child gets the download folder, the task id, a URL that stalls after part bytes, and the
  // rel_path, in that order.
  child.start(QStringLiteral(TG_DOWNLOAD_CHILD),
              {download_dir_, id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)).toString(), rel});
  QVERIFY(child.waitForStarted(kWaitMs));
  // The child has written the part and recorded it.
  QTRY_COMPARE_WITH_TIMEOUT(QSettings(temp_path + QStringLiteral(".info"), QSettings::IniFormat)
                                .value(QStringLiteral("downloaded-size"))
                                .toLongLong(),
                            part, kWaitMs);
  child.kill();
  QVERIFY(child.waitForFinished(kWaitMs));
  // Killing the child leaves the partial file at exactly part bytes for this process to resume.
  QCOMPARE(QFileInfo(temp_path).size(), part);

  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  // The resume has to ask for a range starting at the recorded size, 700000, and the server
  // answers it with 206.
  QTRY_VERIFY_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")).contains(QStringLiteral("bytes=%1- 206").arg(part)),
                           kWaitMs);
}

void StorageTest::resumeRecordMismatchRestarts() {
  const QString id = QStringLiteral("mismatch");
  const QString rel = QStringLiteral("m/song.mp3");
  const QString temp_path = tempPathOf(rel);
  // The record claims more than the partial file holds: neither can be trusted.
  QVERIFY(writeFile(temp_path, song_.left(999000)));
  {
    QSettings record(temp_path + QStringLiteral(".info"), QSettings::IniFormat);
    record.setValue(QStringLiteral("md5"), QStringLiteral("x"));
    record.setValue(QStringLiteral("total-size"), song_.size());
    record.setValue(QStringLiteral("downloaded-size"), 1000000);
  }
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  // A single whole transfer proves the download started over instead of asking for a range.
  QTRY_COMPARE_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")), QStringList{QStringLiteral("whole 200")}, kWaitMs);
}

void StorageTest::cancelRemovesPartialFile() {
  const QString id = QStringLiteral("cancel");
  const QString rel = QStringLiteral("c/song.mp3");
  const qint64 part = 500000;
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  QVERIFY(QFile::exists(tempPathOf(rel)));
  emit wired_->downloadManager->cancel(id);
  QTRY_VERIFY_WITH_TIMEOUT(events_->canceled.contains(id), kWaitMs);
  QVERIFY(!QFile::exists(tempPathOf(rel)));
  QVERIFY(!QFile::exists(tempPathOf(rel) + QStringLiteral(".info")));
  // After a cancel nothing is left: not the partial file, not its record, not a final file.
  QVERIFY(!QFile::exists(download_dir_ + QLatin1Char('/') + rel));
}

// A task that arrives while every worker is busy gets a worker of its own.
void StorageTest::busyWorkersGetCompany() {
  const qint64 part = 200000;
  // Both tasks stall after 200000 bytes, so each keeps its worker busy until canceled.
  const QUrl stalled = server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part));
  emit wired_->downloadManager->download(task(QStringLiteral("busy-1"), stalled, "b/one.mp3"));
  emit wired_->downloadManager->download(task(QStringLiteral("busy-2"), stalled, "b/two.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(QStringLiteral("busy-1")), part, kWaitMs);
  // The second task can only reach its stall point while the first is still stalled if it runs on
  // a second worker.
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(QStringLiteral("busy-2")), part, kWaitMs);
  emit wired_->downloadManager->cancel(QStringLiteral("busy-1"));
  emit wired_->downloadManager->cancel(QStringLiteral("busy-2"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->canceled.contains(QStringLiteral("busy-1")) &&
                               events_->canceled.contains(QStringLiteral("busy-2")),
                           kWaitMs);
}

void StorageTest::pauseOrCancelOfIdleWorkerChangesNothing() {
  const QString id = QStringLiteral("idle");
  const QString rel = QStringLiteral("i/song.mp3");
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id), kWaitMs);
  // The number of workers is taken after the first task has finished, so the following pause and
  // cancel target a task that is no longer running.
  const int workers = wired_->downloadManager->workerCount();
  emit wired_->downloadManager->pause(id);
  emit wired_->downloadManager->cancel(id);
  // A second task after them goes to that same worker, idle again, and completes: a
  // worker left stuck by the pause or cancel would make the pool start another one.
  const QString next = QStringLiteral("idle-next");
  emit wired_->downloadManager->download(task(next, server_.url(QStringLiteral("/song.mp3")), "i/next.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(next), kWaitMs);
  QCOMPARE(wired_->downloadManager->workerCount(), workers);
  // A cancel that arrives after the task has finished is not reported as a cancel.
  QVERIFY(!events_->canceled.contains(id));
  // The finished file of the first task is still there, unchanged.
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
}

void StorageTest::failedFinalMoveIsAnError() {
  const QString id = QStringLiteral("blocked");
  const QString rel = QStringLiteral("blocker/song.mp3");
  const qint64 part = 300000;
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  // The pause leaves the partial file and its record under the temp path while the final folder is
  // replaced.
  emit wired_->downloadManager->pause(id);
  // The final folder turns into a file: the complete download has nowhere to go.
  const QString blocker = download_dir_ + QStringLiteral("/blocker");
  // The removal is retried until it succeeds and nothing is left at that path.
  QTRY_VERIFY_WITH_TIMEOUT(QDir(blocker).removeRecursively() && !QFileInfo::exists(blocker), kWaitMs);
  QVERIFY(writeFile(blocker, "not a folder"));
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  // What arrived is kept, and on record, for a later attempt.
  QCOMPARE(QFileInfo(tempPathOf(rel)).size(), qint64(song_.size()));
  QCOMPARE(QSettings(tempPathOf(rel) + QStringLiteral(".info"), QSettings::IniFormat)
               .value(QStringLiteral("downloaded-size"))
               .toLongLong(),
           qint64(song_.size()));
}
