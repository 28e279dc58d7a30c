#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

#include "app/application.h"
#include "base/file_util.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "service/database_worker.h"
#include "service/filesystem_watcher.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/media_metadata.h"
#include "service/signal_manager.h"
#include "service/thread_manager.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"
#include "ui/views/web_view.h"

namespace library_test {

inline QStringList column(const QVariantList& rows, const QString& name) {
  QStringList out;
  for (const QVariant& row : rows) {
    out << row.toMap().value(name).toString();
  }
  return out;
}

// Runs a no-op on the object's thread and waits for it: every request queued there
// before has been handled when this returns.
inline void drain(QObject* object) {
  QMetaObject::invokeMethod(object, [] {}, Qt::BlockingQueuedConnection);
}

// Waits until the spy has seen count emissions. The spy may fill before anyone waits,
// since the signals come from other threads.
inline bool waitForCount(QSignalSpy& spy, int count, int timeout_ms = 120000) {
  return QTest::qWaitFor([&spy, count]() { return spy.size() >= count; }, timeout_ms);
}

inline bool makeDir(const QString& path) {
  return QDir().mkpath(path);
}

inline bool touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The watcher's signals as one ordered log, each entry "signal|arg|arg...".
class WatchLog : public QObject {
 public:
  explicit WatchLog(service::FilesystemWatcher* watcher) {
    using W = service::FilesystemWatcher;
    connect(watcher, &W::fileAdded, this, [this](const QString& a) { add({"fileAdded", a}); });
    connect(watcher, &W::fileAddedRelative, this,
            [this](const QString& a, const QString& b, const QString& c) { add({"fileAddedRelative", a, b, c}); });
    connect(watcher, &W::fileDeleted, this, [this](const QString& a) { add({"fileDeleted", a}); });
    connect(watcher, &W::fileDeletedRelative, this,
            [this](const QString& a, const QString& b, const QString& c) { add({"fileDeletedRelative", a, b, c}); });
    connect(watcher, &W::folderAdded, this, [this](const QString& a) { add({"folderAdded", a}); });
    connect(watcher, &W::folderAddedRelative, this,
            [this](const QString& a, const QString& b) { add({"folderAddedRelative", a, b}); });
    connect(watcher, &W::folderDeleted, this, [this](const QString& a) { add({"folderDeleted", a}); });
    connect(watcher, &W::folderDeletedRelative, this,
            [this](const QString& a, const QString& b) { add({"folderDeletedRelative", a, b}); });
  }
  QStringList entries;

 private:
  void add(const QStringList& parts) { entries << parts.join(QLatin1Char('|')); }
};

inline bool run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning() << program << args << process.readAllStandardError();
    return false;
  }
  return true;
}

// A tagged MP3 of the given length (a quiet tone), made once per kind and copied.
inline QString makeMp3(const QString& folder, double seconds, const QString& title, const QString& artist,
                const QString& album) {
  const QString wav = folder + QStringLiteral("/tone.wav");
  const QString mp3 = folder + QStringLiteral("/%1-%2.mp3")
                                   .arg(seconds)
                                   .arg(QString::fromLatin1(
                                       QCryptographicHash::hash((title + artist + album).toUtf8(), QCryptographicHash::Md5)
                                           .toHex()));
  if (QFile::exists(mp3)) {
    return mp3;
  }
  QStringList lame{"--quiet", "-b", "32"};
  if (!title.isNull()) {
    lame << "--tt" << title;
  }
  if (!artist.isNull()) {
    lame << "--ta" << artist;
  }
  if (!album.isNull()) {
    lame << "--tl" << album;
  }
  lame << wav << mp3;
  if (!run("sox", {"-n", "-r", "8000", "-c", "1", wav, "synth", QString::number(seconds), "sine", "440"}) ||
      !run("lame", lame)) {
    return QString();
  }
  QFile::remove(wav);
  return mp3;
}

inline bool copyTo(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  return QFile::copy(from, to);
}

inline QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

extern const bool g_scheme_registered;

}  // namespace library_test

// The helpers above, by their plain names in every source of this program.
using namespace library_test;

// The library tests, one source per class under test (test_*.cpp of this folder).
class LibraryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  // Database worker. The first test is the first to need the pinyin table.
  void pinyinTableLoadsOnceAcrossThreads();
  void rowValueTypes();
  void execStatements_data();
  void execStatements();
  void failedStatementRollsBack();
  void execTransaction_data();
  void execTransaction();
  void boundValuesStayValues();
  void preparedStatementRunsAgain();
  void closedWorker();
  void pinyinConversion_data();
  void pinyinConversion();
  void pinyinOrder();
  void busyConnectionWaits();
  // Filesystem watcher.
  void watcherFileEvents();
  void watcherFolderMovedIn();
  void watcherFolderDeletedAndMovedOut();
  void watcherUnknownWatchKeepsLaterEvents();
  void watcherTwiceAndRemoved();
  void watcherLinkLoop();
  void watcherLinksVisitEachFolderOnce();
  void watcherRootAsGiven();
  // Local music library.
  void scanImportsSongs();
  void scanProgressBatches();
  void scanKeepsWalkOrder();
  void scanMissingFolder();
  void scanMyMusic();
  void scanCueSheet();
  void removeItems();
  void removeLibraryByKey();
  void watchedFolderFollowsFiles();
  void undecodableNamesAreReported();
  // Library backend (test_library_backend.cpp).
  void backendDatabaseInConfigFolder();
  void backendAddsIdIndexToOldDatabase();
  void backendInsertsOnlyNewIds();
  void backendBatchVisibleAfterCommit();
  void backendTakesIdsAsValues();
  // Tag read queue (test_tag_read_queue.cpp).
  void tagReadThreadCount();
  void tagReadFilesInQueueOrder();
  void tagReadNothingAfterStop();
  // Pinyin collation (test_pinyin_collation.cpp).
  void pinyinSameOrderAsReference_data();
  void pinyinSameOrderAsReference();
  void pinyinSameOrderOnRandomPairs();
  // The page's SQL.
  void pageSql_data();
  void pageSql();
  void pageSqlDuringScan();
  // The page's music_library object, end to end.
  void pageDrivesTheLibrary();

 private:
  // Fresh library managers on a fresh database.
  void startLibrary();
  QVariantList query(const QString& sql, const QVariantList& values = {});
  QString offlineDbPath() const { return file_util::GetConfigDir().absoluteFilePath("OfflineLibrary.db"); }
  // Runs an add request and waits for its end; the progress counts land in progress.
  QVariantMap addLibrary(const QString& key, int song_limit, QList<int>* progress = nullptr, int* observed = nullptr);
  QString fixtureDir() const { return tmp_->filePath("fixtures"); }

  // A watcher on the background thread, watching root; the log fills as events arrive.
  service::FilesystemWatcher* startWatcher(const QString& root, WatchLog** log);

  QString dbPath() const { return tmp_->filePath(QStringLiteral("test.db")); }

  tests::WiredManagers* wired_ = nullptr;
  QTemporaryDir* tmp_ = nullptr;
  QObject* owner_ = nullptr;
  service::DatabaseWorker* db_ = nullptr;
};
