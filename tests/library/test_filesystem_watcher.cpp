#include "tests/library/library_test.h"

service::FilesystemWatcher* LibraryTest::startWatcher(const QString& root, WatchLog** log) {
  auto* watcher = new service::FilesystemWatcher;
  watcher->setParent(nullptr);
  // Where the program's watchers run.
  watcher->moveToThread(wired_->threadManager->backgroundThread);
  *log = new WatchLog(watcher);
  (*log)->setParent(owner_);
  connect(owner_, &QObject::destroyed, watcher, [watcher] { watcher->deleteLater(); });
  if (!root.isEmpty()) {
    emit watcher->watchFolder(root, true);
    drain(watcher);
  }
  return watcher;
}

void LibraryTest::watcherFileEvents() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a/b"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);

  QVERIFY(touch(r + "/a/x.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + r + "/a/x.mp3",
                                                      "fileAddedRelative|x.mp3|" + r + "/a|" + r}),
                            30000);
  log->entries.clear();
  QVERIFY(QFile::rename(r + "/a/x.mp3", r + "/a/y.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries,
                            (QStringList{"fileDeleted|" + r + "/a/x.mp3", "fileDeletedRelative|x.mp3|" + r + "/a|" + r,
                                         "fileAdded|" + r + "/a/y.mp3", "fileAddedRelative|y.mp3|" + r + "/a|" + r}),
                            30000);
  log->entries.clear();
  // The deepest folder is watched as well.
  QVERIFY(touch(r + "/a/b/z.flac"));
  QVERIFY(QFile::remove(r + "/a/b/z.flac"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries,
                            (QStringList{"fileAdded|" + r + "/a/b/z.flac", "fileAddedRelative|z.flac|" + r + "/a/b|" + r,
                                         "fileDeleted|" + r + "/a/b/z.flac",
                                         "fileDeletedRelative|z.flac|" + r + "/a/b|" + r}),
                            30000);
}

void LibraryTest::watcherFolderMovedIn() {
  const QString r = tmp_->filePath("R");
  const QString outside = tmp_->filePath("outside/m");
  QVERIFY(makeDir(r));
  QVERIFY(makeDir(outside + "/deep/deeper"));
  QVERIFY(touch(outside + "/already.mp3"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);

  QVERIFY(QDir().rename(outside, r + "/m"));
  // Only the folder is reported, not what it already holds.
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderAdded|" + r + "/m", "folderAddedRelative|m|" + r}), 30000);
  drain(watcher);
  log->entries.clear();
  // Its whole tree is watched from now on.
  QVERIFY(touch(r + "/m/deep/deeper/new.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/m/deep/deeper/new.mp3", 30000);
}

void LibraryTest::watcherFolderDeletedAndMovedOut() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a/b"));
  QVERIFY(makeDir(r + "/c/d/e"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);

  QVERIFY(QDir().rmdir(r + "/a/b"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderDeleted|" + r + "/a/b", "folderDeletedRelative|b|" + r + "/a"}),
                            30000);
  log->entries.clear();
  QVERIFY(QDir().rename(r + "/c", tmp_->filePath("gone")));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"folderDeleted|" + r + "/c", "folderDeletedRelative|c|" + r}),
                            30000);
  log->entries.clear();
  // The tree goes on being watched where it still is.
  QVERIFY(touch(r + "/a/after.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/a/after.mp3", 30000);
}

void LibraryTest::watcherUnknownWatchKeepsLaterEvents() {
  const QString r = tmp_->filePath("R");
  const QString s = tmp_->filePath("S");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(makeDir(s));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);

  // Dropping R's watches queues kernel events for watches the watcher no longer knows;
  // the file event behind them, read in the same go, must still be reported.
  emit watcher->rmWatchFolder(r);
  emit watcher->watchFolder(s, true);
  drain(watcher);
  QVERIFY(touch(s + "/later.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + s + "/later.mp3", "fileAddedRelative|later.mp3|" + s + "|" + s}),
                            30000);
}

void LibraryTest::watcherTwiceAndRemoved() {
  const QString r = tmp_->filePath("R");
  const QString s = tmp_->filePath("S");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(makeDir(s));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);
  emit watcher->watchFolder(r, true);
  drain(watcher);

  QVERIFY(touch(r + "/a/one.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.size(), 2, 30000);
  QCOMPARE(log->entries[0], "fileAdded|" + r + "/a/one.mp3");

  // A text that is not exactly the given root removes nothing; the root itself removes
  // both sets of watches.
  emit watcher->rmWatchFolder(r + "/");
  emit watcher->rmWatchFolder(r);
  emit watcher->watchFolder(s, true);
  drain(watcher);
  log->entries.clear();
  QVERIFY(touch(r + "/a/two.mp3"));
  QVERIFY(touch(s + "/marker.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.size(), 2, 30000);
  QCOMPARE(log->entries[0], "fileAdded|" + s + "/marker.mp3");
}

void LibraryTest::watcherLinkLoop() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a"));
  QVERIFY(QFile::link(r, r + "/a/loop"));
  QVERIFY(QFile::link(r + "/a", r + "/a/loop2"));
  WatchLog* log = nullptr;
  startWatcher(r, &log);  // returns: the walk does not go round the loop

  QVERIFY(touch(r + "/a/x.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries.value(0), "fileAdded|" + r + "/a/x.mp3", 30000);
}

// Each level links twice to the next: the walk watches every real folder once instead
// of every path through the links (2^depth of them), and a link out of the watched tree
// (here to the folder beside it, and to "/") is not followed at all.
void LibraryTest::watcherLinksVisitEachFolderOnce() {
  const QString r = tmp_->filePath("T");
  const QString outside = tmp_->filePath("Outside");
  QVERIFY(makeDir(outside));
  constexpr int kDepth = 12;
  QString level = r;
  for (int i = 0; i < kDepth; ++i) {
    const QString next = level + QStringLiteral("/l%1").arg(i);
    QVERIFY(makeDir(next));
    QVERIFY(QFile::link(next, level + "/a"));
    QVERIFY(QFile::link(next, level + "/b"));
    level = next;
  }
  QVERIFY(QFile::link(outside, r + "/out"));
  QVERIFY(QFile::link("/", r + "/slash"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(r, &log);
  QCOMPARE(watcher->watchCount(), 1 + kDepth);

  QVERIFY(touch(outside + "/x.mp3"));
  QVERIFY(touch(level + "/y.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(!log->entries.isEmpty(), 30000);
  drain(watcher);
  QCOMPARE(log->entries.value(0), "fileAdded|" + level + "/y.mp3");
  for (const QString& entry : log->entries) {
    QVERIFY2(!entry.contains("x.mp3"), qPrintable(entry));
  }
}

void LibraryTest::watcherRootAsGiven() {
  const QString r = tmp_->filePath("R");
  QVERIFY(makeDir(r + "/a"));
  WatchLog* log = nullptr;
  service::FilesystemWatcher* watcher = startWatcher(QString(), &log);
  QTest::ignoreMessage(QtWarningMsg,
                       qPrintable("[FilesystemWatcher]::handleWatchFolder() Invalid folder: \"" + r + "/missing\""));
  emit watcher->watchFolder(r + "/missing", true);
  // The given text stays the root and the folder's own path, separator and all.
  emit watcher->watchFolder(r + "/", true);
  drain(watcher);

  QVERIFY(touch(r + "/top.mp3"));
  QVERIFY(touch(r + "/a/deep.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(log->entries, (QStringList{"fileAdded|" + r + "/top.mp3", "fileAddedRelative|top.mp3|" + r + "/|" + r + "/",
                                                      "fileAdded|" + r + "/a/deep.mp3",
                                                      "fileAddedRelative|deep.mp3|" + r + "/a|" + r + "/"}),
                            30000);
}
