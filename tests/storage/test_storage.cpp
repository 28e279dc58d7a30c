#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QFuture>
#include <QTest>

#include "app/application.h"
#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "qtcef/browser/scheme_handler.h"
#include "native/storage.h"
#include "qtcef/qcef_webview.h"
#include "service/signal_manager.h"
#include "ui/views/web_view.h"
#include "base/file_util.h"
#include "service/album_cover_cache.h"
#include "service/download_manager.h"
#include "service/media_metadata.h"
#include "service/media_player_cache.h"
#include "service/settings_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

namespace {

constexpr int kWaitMs = 30000;

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

QByteArray randomBytes(int size) {
  QByteArray data(size, Qt::Uninitialized);
  auto* words = reinterpret_cast<quint32*>(data.data());
  QRandomGenerator generator(static_cast<quint32>(size));
  generator.fillRange(words, size / 4);
  return data;
}

bool writeFile(const QString& path, const QByteArray& data) {
  file_util::EnsureParentDir(path);
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap task(const QString& id, const QUrl& url, const QString& rel_path) {
  return {{QStringLiteral("id"), id}, {QStringLiteral("url"), url.toString()},
          {QStringLiteral("rel_path"), rel_path}, {QStringLiteral("md5"), QStringLiteral("d41d8cd9")}};
}

// Collects the download manager's answers on the test's thread.
class DownloadEvents : public QObject {
  Q_OBJECT

 public:
  explicit DownloadEvents(service::DownloadManager* manager) {
    connect(manager, &service::DownloadManager::onProcess, this,
            [this](const QString& id, const QVariantMap& progress) { reports[id].append(progress); });
    connect(manager, &service::DownloadManager::onError, this, [this](const QString& id) { errors.append(id); });
    connect(manager, &service::DownloadManager::onCanceled, this,
            [this](const QString& id) { canceled.append(id); });
  }

  bool finished(const QString& id) const {
    const QList<QVariantMap> list = reports.value(id);
    return !list.isEmpty() && list.last().value(QStringLiteral("islast")).toInt() == 1;
  }
  qint64 lastDown(const QString& id) const {
    const QList<QVariantMap> list = reports.value(id);
    return list.isEmpty() ? -1 : list.last().value(QStringLiteral("down")).toLongLong();
  }

  QHash<QString, QList<QVariantMap>> reports;
  QStringList errors;
  QStringList canceled;
};

// Records the arguments of any signal, on the test's thread.
class Recorder : public QObject {
  Q_OBJECT

 public:
  template <typename Sender, typename Signal>
  void listen(Sender* sender, Signal signal, const QString& name) {
    connect(sender, signal, this, [this, name](auto... args) { events[name].append({QVariant::fromValue(args)...}); });
  }
  QVariantList last(const QString& name) const { return events.value(name).value(events.value(name).size() - 1); }
  int count(const QString& name) const { return events.value(name).size(); }

  QHash<QString, QList<QVariantList>> events;
};

// A short MP3 made by sox, with the marked comment (written by metadata) when comment
// is not empty.
bool makeSong(const service::MediaMetadata* metadata, const QString& path, const QString& comment) {
  file_util::EnsureParentDir(path);
  if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                QStringLiteral("-c"), QStringLiteral("1"), path,
                                                QStringLiteral("synth"), QStringLiteral("0.3"),
                                                QStringLiteral("sine"), QStringLiteral("440")}) != 0) {
    return false;
  }
  if (comment.isEmpty()) {
    return true;
  }
  service::AudioTags tags;
  tags.title = QStringLiteral("title");
  tags.comment = comment;
  return metadata->writeMpegTags(path, tags);
}

bool makeImage(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image.save(path, "PNG");
}

}  // namespace

class StorageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void downloadCompletes_data();
  void downloadCompletes();
  void downloadFailsCleanly_data();
  void downloadFailsCleanly();
  void downloadTakesUniqueName();
  void pausedDownloadResumes_data();
  void pausedDownloadResumes();
  void killedDownloadResumes();
  void resumeRecordMismatchRestarts();
  void cancelRemovesPartialFile();
  void busyWorkersGetCompany();
  void pauseOrCancelOfIdleWorkerChangesNothing();
  void failedFinalMoveIsAnError();

  void initClampsCacheCapacity_data();
  void initClampsCacheCapacity();
  void deletionsInDownloadFolderReported();
  void storedTextFiles();
  void storedFilePathsStayInside_data();
  void storedFilePathsStayInside();
  void temporaryFiles();
  void clearCacheEmptiesSongCache();
  void albumCoverAgeAndDownload();
  void sqlAndTransactions();
  void checkFilesExist();
  void downloadScannerFindsOwnSongs();
  void listFile();
  void moveFiles();
  void moveFilesAcrossFileSystems();
  void scaleImage_data();
  void scaleImage();
  void scaleImageSizesAtOnce();
  void imagesInfo();

  void pageInitSettlesFolder_data();
  void pageInitSettlesFolder();
  void pageRefusalsOfBadArguments_data();
  void pageRefusalsOfBadArguments();
  void pageUsesStorageAndDownload();

 private:
  void setDownloadDir(const QString& path);
  QString tempPathOf(const QString& rel_path) const;
  QStringList transfers(const QString& file);

  QTemporaryDir root_;
  QString serve_dir_;
  QString download_dir_;
  tests::HttpTestServer server_;
  QByteArray song_;
  tests::WiredManagers* wired_ = nullptr;
  DownloadEvents* events_ = nullptr;
  Recorder* storage_events_ = nullptr;
  int counter_ = 0;
};

void StorageTest::initTestCase() {
  QVERIFY(root_.isValid());
  serve_dir_ = root_.filePath(QStringLiteral("served"));
  song_ = randomBytes(3 * 1024 * 1024 + 123);
  QVERIFY(writeFile(serve_dir_ + QStringLiteral("/song.mp3"), song_));
  QVERIFY(server_.start(serve_dir_));

  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager,
                                     ManagerId::downloadManager, ManagerId::mediaMetadata});
  events_ = new DownloadEvents(wired_->downloadManager);

  service::StorageManager* storage = wired_->storageManager;
  storage_events_ = new Recorder;
  storage_events_->listen(storage, &service::StorageManager::onReadFromFileDone, QStringLiteral("read"));
  storage_events_->listen(storage, &service::StorageManager::onSaveToFileDone, QStringLiteral("save"));
  storage_events_->listen(storage, &service::StorageManager::onGetTempFile, QStringLiteral("gettemp"));
  storage_events_->listen(storage, &service::StorageManager::onUpdateTempFile, QStringLiteral("updatetemp"));
  storage_events_->listen(storage, &service::StorageManager::onExecSqlDone, QStringLiteral("sql"));
  storage_events_->listen(storage, &service::StorageManager::onCheckFilesExist, QStringLiteral("exist"));
  storage_events_->listen(storage, &service::StorageManager::onDownloadScanner, QStringLiteral("scanner"));
  storage_events_->listen(storage, &service::StorageManager::onListFile, QStringLiteral("list"));
  storage_events_->listen(storage, &service::StorageManager::onMoveProcess, QStringLiteral("move"));
  storage_events_->listen(storage, &service::StorageManager::onScaleImage, QStringLiteral("scale"));
  storage_events_->listen(storage, &service::StorageManager::onImagesInfo, QStringLiteral("images"));
  storage_events_->listen(storage, &service::StorageManager::onAlbumCoverDownloaded, QStringLiteral("cover"));
  storage_events_->listen(storage, &service::StorageManager::onScanDirectory, QStringLiteral("scandir"));
  storage_events_->listen(storage, &service::StorageManager::onClearCache, QStringLiteral("clear"));
  storage_events_->listen(storage, &service::StorageManager::onFileDeleted, QStringLiteral("deleted"));
}

void StorageTest::cleanupTestCase() {
  delete events_;
  delete storage_events_;
  delete wired_;
  wired_ = nullptr;
}

void StorageTest::init() {
  // Every test downloads into a folder of its own.
  download_dir_ = root_.filePath(QStringLiteral("downloads-%1").arg(++counter_));
  QVERIFY(QDir().mkpath(download_dir_));
  setDownloadDir(download_dir_);
  server_.clearRequests();
  storage_events_->events.clear();
}

void StorageTest::setDownloadDir(const QString& path) {
  emit wired_->storageManager->init(path, 1.0);
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().absolutePath(), QDir(path).absolutePath(),
                            kWaitMs);
}

QString StorageTest::tempPathOf(const QString& rel_path) const {
  return wired_->storageManager->getTempFilepath(QDir::cleanPath(download_dir_ + QLatin1Char('/') + rel_path));
}

// The transfers the server has finished for one file, as "<Range header> <status>":
// the size probes carry no Range header and are left out. The server logs a request
// when it is done with it, which may be after the client is.
QStringList StorageTest::transfers(const QString& file) {
  QStringList result;
  for (const QVariantMap& request : server_.requests()) {
    const QString range = request.value(QStringLiteral("range")).toString();
    if (request.value(QStringLiteral("method")) == QLatin1String("GET") && !range.isEmpty() &&
        request.value(QStringLiteral("path")).toString().contains(file)) {
      result.append(range + QLatin1Char(' ') + request.value(QStringLiteral("status")).toString());
    }
  }
  return result;
}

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
  const QString rel = QStringLiteral("album/new folder/song.mp3");
  emit wired_->downloadManager->download(task(id, server_.url(path), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));

  const QString final_path = download_dir_ + QLatin1Char('/') + rel;
  QCOMPARE(readFile(final_path), song_);
  const QVariantMap last = events_->reports[id].last();
  QCOMPARE(last.value(QStringLiteral("down")).toLongLong(), qint64(song_.size()));
  QCOMPARE(last.value(QStringLiteral("total")).toLongLong(), qint64(song_.size()));
  QCOMPARE(last.value(QStringLiteral("path")).toString(), rel);
  QCOMPARE(last.value(QStringLiteral("type")).toInt(), 0);
  // Every byte is counted once in the reports' speeds, and only the last report ends it.
  qint64 speed_sum = 0;
  for (const QVariantMap& report : events_->reports[id]) {
    speed_sum += report.value(QStringLiteral("speed")).toLongLong();
  }
  QCOMPARE(speed_sum, qint64(song_.size()));
  for (int i = 0; i + 1 < events_->reports[id].size(); ++i) {
    QCOMPARE(events_->reports[id][i].value(QStringLiteral("islast")).toInt(), 0);
  }
  // Neither the partial file nor its record stays behind.
  QVERIFY(!QFile::exists(tempPathOf(rel)));
  QVERIFY(!QFile::exists(tempPathOf(rel) + QStringLiteral(".info")));
  // The transfer asked for the whole file as a range.
  QTRY_COMPARE_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")).size(), 1, kWaitMs);
  QVERIFY(transfers(QStringLiteral("song.mp3")).first().startsWith(QStringLiteral("bytes=0- ")));
}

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
  const QUrl url = path.startsWith(QLatin1String("http")) ? QUrl(path) : server_.url(path);
  QFile::remove(download_dir_ + QStringLiteral("/out"));
  QVERIFY(QFile::link(root_.path(), download_dir_ + QStringLiteral("/out")));
  emit wired_->downloadManager->download(task(id, url, rel_path));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  QVERIFY(!QFile::exists(download_dir_ + QStringLiteral("/a/x.mp3")));
  QVERIFY(!QFile::exists(root_.filePath(QStringLiteral("escape.mp3"))));
  QFile::remove(download_dir_ + QStringLiteral("/out"));
}

void StorageTest::downloadTakesUniqueName() {
  QVERIFY(writeFile(download_dir_ + QStringLiteral("/sub/song.mp3"), "older"));
  const QString id = QStringLiteral("unique");
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), "sub/song.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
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
  const qint64 part = 1000000;
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  emit wired_->downloadManager->pause(id);
  // Queued behind the pause on the download thread.
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3") + resume_query), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);

  QTRY_COMPARE_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")),
                            (QStringList{QStringLiteral("bytes=0- 206"),
                                         QStringLiteral("bytes=%1- %2").arg(part).arg(expected_status)}),
                            kWaitMs);
}

void StorageTest::killedDownloadResumes() {
  const QString id = QStringLiteral("killed");
  const QString rel = QStringLiteral("k/song.mp3");
  const QString temp_path = tempPathOf(rel);
  const qint64 part = 700000;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
  QCOMPARE(QFileInfo(temp_path).size(), part);

  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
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
  QTRY_COMPARE_WITH_TIMEOUT(transfers(QStringLiteral("song.mp3")), QStringList{QStringLiteral("bytes=0- 206")}, kWaitMs);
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
  QVERIFY(!QFile::exists(download_dir_ + QLatin1Char('/') + rel));
}

// A task that arrives while every worker is busy gets a worker of its own.
void StorageTest::busyWorkersGetCompany() {
  const qint64 part = 200000;
  const QUrl stalled = server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part));
  emit wired_->downloadManager->download(task(QStringLiteral("busy-1"), stalled, "b/one.mp3"));
  emit wired_->downloadManager->download(task(QStringLiteral("busy-2"), stalled, "b/two.mp3"));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(QStringLiteral("busy-1")), part, kWaitMs);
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
  const int workers = wired_->downloadManager->workerCount();
  emit wired_->downloadManager->pause(id);
  emit wired_->downloadManager->cancel(id);
  // A second task after them goes to that same worker, idle again, and completes: a
  // worker left stuck by the pause or cancel would make the pool start another one.
  const QString next = QStringLiteral("idle-next");
  emit wired_->downloadManager->download(task(next, server_.url(QStringLiteral("/song.mp3")), "i/next.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(next), kWaitMs);
  QCOMPARE(wired_->downloadManager->workerCount(), workers);
  QVERIFY(!events_->canceled.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
}

void StorageTest::failedFinalMoveIsAnError() {
  const QString id = QStringLiteral("blocked");
  const QString rel = QStringLiteral("blocker/song.mp3");
  const qint64 part = 300000;
  emit wired_->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  emit wired_->downloadManager->pause(id);
  // The final folder turns into a file: the complete download has nowhere to go.
  const QString blocker = download_dir_ + QStringLiteral("/blocker");
  QTRY_VERIFY_WITH_TIMEOUT(QDir(blocker).removeRecursively() && !QFileInfo::exists(blocker), kWaitMs);
  QVERIFY(writeFile(blocker, "not a folder"));
  emit wired_->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  // What arrived is kept for a later attempt.
  QCOMPARE(QFileInfo(tempPathOf(rel)).size(), qint64(song_.size()));
}

void StorageTest::initClampsCacheCapacity_data() {
  QTest::addColumn<double>("given");
  QTest::addColumn<double>("stored");
  QTest::newRow("too small") << 0.3 << 1.0;
  QTest::newRow("lowest") << 0.5 << 0.5;
  QTest::newRow("highest") << 10.0 << 10.0;
  QTest::newRow("too large") << 10.5 << 1.0;
}

void StorageTest::initClampsCacheCapacity() {
  QFETCH(double, given);
  QFETCH(double, stored);
  const QString folder = root_.filePath(QStringLiteral("capacity-%1").arg(counter_));
  QVERIFY(QDir().mkpath(folder));
  emit wired_->storageManager->init(folder, given);
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().absolutePath(), folder, kWaitMs);
  // The capacity is written right after the folder changes, on the storage thread.
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getCacheCapacity(), qint64(stored * 1073741824.0), kWaitMs);
  QCOMPARE(wired_->settingsManager->value(QStringLiteral("ServiceStorage"), QStringLiteral("download-path")).toString(),
           folder);
}

void StorageTest::deletionsInDownloadFolderReported() {
  const QString old_folder = download_dir_;
  QVERIFY(writeFile(old_folder + QStringLiteral("/old.mp3"), "x"));
  // The page names its folder with a final "/", again and again, then moves to another.
  const QString folder = root_.filePath(QStringLiteral("watched"));
  QVERIFY(writeFile(folder + QStringLiteral("/sub/first.mp3"), "1"));
  QVERIFY(writeFile(folder + QStringLiteral("/second.mp3"), "2"));
  setDownloadDir(folder + QLatin1Char('/'));
  setDownloadDir(folder + QLatin1Char('/'));
  emit wired_->storageManager->init(folder, 1.0);
  // The watcher has taken the tree once the storage thread answers a later request.
  emit wired_->storageManager->scanDirectory(QStringLiteral("ready"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);

  QVERIFY(QFile::remove(old_folder + QStringLiteral("/old.mp3")));
  QVERIFY(QFile::remove(folder + QStringLiteral("/sub/first.mp3")));
  QVERIFY(QFile::remove(folder + QStringLiteral("/second.mp3")));
  QTRY_VERIFY_WITH_TIMEOUT(storage_events_->events.value(QStringLiteral("deleted")).contains(
                               QVariantList{QStringLiteral("second.mp3")}),
                           kWaitMs);
  // Each deletion once, nothing from the folder given up.
  QCOMPARE(storage_events_->events.value(QStringLiteral("deleted")),
           (QList<QVariantList>{{QStringLiteral("first.mp3")}, {QStringLiteral("second.mp3")}}));
}

void StorageTest::storedTextFiles() {
  service::StorageManager* storage = wired_->storageManager;
  const QString text = QStringLiteral("{\"list\": [1, 2]} \u4e2d\u6587");
  emit storage->saveToFile(QStringLiteral("s1"), text, QStringLiteral("tag"), QStringLiteral("deep/er/list.json"));
  emit storage->readFromFile(QStringLiteral("r1"), QStringLiteral("deep/er/list.json"));
  emit storage->readFromFile(QStringLiteral("r2"), QStringLiteral("never/written.json"));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("read")), 2, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("save")), (QVariantList{QStringLiteral("s1"), 0}));
  QCOMPARE(storage_events_->events[QStringLiteral("read")][0], (QVariantList{QStringLiteral("r1"), 0, text}));
  QCOMPARE(storage_events_->events[QStringLiteral("read")][1], (QVariantList{QStringLiteral("r2"), 1, QString()}));
  const QDir cache(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache")));
  QVERIFY(QFile::exists(cache.filePath(QStringLiteral("deep/er/list.json"))));
  QVERIFY(cache.exists(QStringLiteral("never")));

  // Deleting: by relative path, by absolute path, and an unknown type that removes nothing.
  const QString absolute = root_.filePath(QStringLiteral("delete-me.txt"));
  QVERIFY(writeFile(absolute, "x"));
  QVERIFY(writeFile(cache.filePath(QStringLiteral("keep.txt")), "x"));
  emit storage->deleteFile(QStringLiteral("d1"), QStringLiteral("rel"), QString(), QStringLiteral("deep/er/list.json"),
                           false);
  emit storage->deleteFile(QStringLiteral("d2"), QStringLiteral("abs"), QString(), absolute, false);
  emit storage->deleteFile(QStringLiteral("d3"), QStringLiteral("REL"), QString(), QStringLiteral("keep.txt"), false);
  emit storage->scanDirectory(QStringLiteral("after-deletes"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);
  QVERIFY(!QFile::exists(cache.filePath(QStringLiteral("deep/er/list.json"))));
  QVERIFY(!QFile::exists(absolute));
  QVERIFY(QFile::exists(cache.filePath(QStringLiteral("keep.txt"))));
}

void StorageTest::storedFilePathsStayInside_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("parent") << "../outside.txt";
  QTest::newRow("deep parent") << "a/b/../../../outside.txt";
  QTest::newRow("absolute") << (QDir::homePath() + "/.cache/tarnvik-tune-garden/outside.txt");
  // "up" is a link from the storage folder to the cache root that holds it.
  QTest::newRow("through a link out") << "up/outside.txt";
}

void StorageTest::storedFilePathsStayInside() {
  QFETCH(QString, path);
  service::StorageManager* storage = wired_->storageManager;
  const QString outside = file_util::GetCacheDir().filePath(QStringLiteral("outside.txt"));
  QVERIFY(writeFile(outside, "keep"));
  const QString link = file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/up"));
  QFile::remove(link);
  QVERIFY(QFile::link(file_util::GetCacheDir().absolutePath(), link));
  emit storage->saveToFile(QStringLiteral("s"), QStringLiteral("overwritten"), QString(), path);
  emit storage->readFromFile(QStringLiteral("r"), path);
  emit storage->deleteFile(QStringLiteral("d"), QStringLiteral("rel"), QString(), path, false);
  emit storage->listFile(QStringLiteral("l"), QStringLiteral("rel"), QString(), path);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("list")), 1, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("save")).value(1).toInt(), 1);
  QCOMPARE(storage_events_->last(QStringLiteral("read")), (QVariantList{QStringLiteral("r"), 1, QString()}));
  QCOMPARE(storage_events_->last(QStringLiteral("list")).value(1).toInt(), 1);
  QVERIFY(storage_events_->last(QStringLiteral("list")).value(2).toList().isEmpty());
  QCOMPARE(readFile(outside), QByteArray("keep"));
  QFile::remove(link);
}

void StorageTest::temporaryFiles() {
  service::StorageManager* storage = wired_->storageManager;
  const QString url = QStringLiteral("https://example.invalid/list?id=1");
  const QString temp = storage->getTempFilepath(url);
  QCOMPARE(temp, storage->getTempFilepath(url));
  QCOMPARE(QFileInfo(temp).fileName().size(), 32);
  QVERIFY(temp != storage->getTempFilepath(url + QLatin1Char('2')));

  emit storage->updateTempFile(url, QStringLiteral("cached page data"), QStringLiteral("text/plain"));
  emit storage->getTempFile(url);
  emit storage->removeTempFile(url);
  emit storage->getTempFile(url);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("gettemp")), 2, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("updatetemp")), (QVariantList{url, true}));
  QCOMPARE(storage_events_->events[QStringLiteral("gettemp")][0], (QVariantList{url, QStringLiteral("cached page data")}));
  QCOMPARE(storage_events_->events[QStringLiteral("gettemp")][1], (QVariantList{url, QString()}));
  QVERIFY(!QFile::exists(temp));

  // Local storage files: separators become "-", the copy gets the prefix "temp-".
  const QString local = storage->getLocalStorageFilePath(QStringLiteral("a/b\\c.png"));
  QCOMPARE(QFileInfo(local).fileName(), QStringLiteral("a-b-c.png"));
  QCOMPARE(QFileInfo(local).absolutePath(), QFileInfo(temp).absolutePath());
  const QString missing_copy = storage->copyTempFile(QStringLiteral("a/b\\c.png"));
  QCOMPARE(QFileInfo(missing_copy).fileName(), QStringLiteral("temp-a-b-c.png"));
  QVERIFY(!QFile::exists(missing_copy));
  QVERIFY(writeFile(local, "lyric image"));
  QCOMPARE(readFile(storage->copyTempFile(QStringLiteral("a/b\\c.png"))), QByteArray("lyric image"));
}

void StorageTest::clearCacheEmptiesSongCache() {
  const QString song = file_util::GetCacheDir().filePath(QStringLiteral("CachedSongs/42-320-abc.mp3"));
  QVERIFY(writeFile(song, "cached"));
  emit wired_->storageManager->clearCache();
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("clear")), 1, kWaitMs);
  QCOMPARE(storage_events_->last(QStringLiteral("clear")), QVariantList{true});
  QVERIFY(!QFile::exists(song));
}

void StorageTest::albumCoverAgeAndDownload() {
  service::StorageManager* storage = wired_->storageManager;
  const QDir covers(file_util::GetCacheDir().filePath(QStringLiteral("AlbumCover")));
  auto coverOf = [&](const QString& url) { return covers.filePath(file_util::GetStringMd5(url)); };
  auto age = [](const QString& path, int days) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
  };
  const QString fresh = QStringLiteral("http://covers.invalid/fresh.jpg");
  QVERIFY(writeFile(coverOf(fresh), "jpeg") && age(coverOf(fresh), 29));
  QCOMPARE(storage->getAlbumCover(fresh), coverOf(fresh));
  const QString old = QStringLiteral("http://covers.invalid/old.jpg");
  QVERIFY(writeFile(coverOf(old), "jpeg") && age(coverOf(old), 30));
  QCOMPARE(storage->getAlbumCover(old), QString());
  const QString empty = QStringLiteral("http://covers.invalid/empty.jpg");
  QVERIFY(writeFile(coverOf(empty), QByteArray()));
  QCOMPARE(storage->getAlbumCover(empty), QString());

  // A missing cover is fetched by the album-cover cache and served afterwards.
  QVERIFY(makeImage(serve_dir_ + QStringLiteral("/cover.png"), 8, 8));
  const QString url = server_.url(QStringLiteral("/cover.png")).toString();
  QCOMPARE(storage->getAlbumCover(url), QString());
  QTRY_VERIFY_WITH_TIMEOUT(storage_events_->events.value(QStringLiteral("cover")).contains(
                               QVariantList{url, coverOf(url)}),
                           kWaitMs);
  QCOMPARE(storage->getAlbumCover(url), coverOf(url));
  QCOMPARE(readFile(coverOf(url)), readFile(serve_dir_ + QStringLiteral("/cover.png")));
}

void StorageTest::sqlAndTransactions() {
  service::StorageManager* storage = wired_->storageManager;
  emit storage->execSql(QStringLiteral("create"),
                        QStringLiteral("create table if not exists song (id integer primary key, name text);"
                                       "delete from song"));
  emit storage->execTransaction(QStringLiteral("fill"),
                                QStringLiteral("insert into song values (1, 'one'); insert into song values (2, 'two');"));
  // The second statement fails: the first must not stay behind.
  emit storage->execTransaction(QStringLiteral("broken"),
                                QStringLiteral("insert into song values (3, 'three'); insert into nowhere values (4);"));
  emit storage->execSql(QStringLiteral("bad"), QStringLiteral("select * from nowhere"));
  emit storage->execSql(QStringLiteral("select"), QStringLiteral("select id, name from song order by id"));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("sql")), 5, kWaitMs);
  const QList<QVariantList> answers = storage_events_->events[QStringLiteral("sql")];
  QCOMPARE(answers[0].value(1).toInt(), 0);
  QCOMPARE(answers[1], (QVariantList{QStringLiteral("fill"), 0, QVariantList()}));
  QCOMPARE(answers[2], (QVariantList{QStringLiteral("broken"), 1, QVariantList()}));
  QCOMPARE(answers[3].value(1).toInt(), 1);
  QCOMPARE(answers[4].value(0).toString(), QStringLiteral("select"));
  QCOMPARE(answers[4].value(1).toInt(), 0);
  const QVariantList rows = answers[4].value(2).toList();
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("two"));
  QVERIFY(QFile::exists(file_util::GetConfigDir().filePath(QStringLiteral("OnlineLibrary.db"))));
}

void StorageTest::checkFilesExist() {
  QVERIFY(writeFile(download_dir_ + QStringLiteral("/a.mp3"), "x"));
  const QVariantList files{
      QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("path"), QStringLiteral("a.mp3")}},
      QVariantMap{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("path"), QStringLiteral("b.mp3")}},
      QVariantMap{{QStringLiteral("path"), QStringLiteral("a.mp3")}},
      QVariantMap{{QStringLiteral("id"), 9}},
      QStringLiteral("not a map")};
  emit wired_->storageManager->checkFilesExist(QStringLiteral("t"), files, download_dir_ + QLatin1Char('/'));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("exist")), 1, kWaitMs);
  const QVariantList answer = storage_events_->last(QStringLiteral("exist"));
  QCOMPARE(answer.value(1).toInt(), 1);
  const QVariantList result = answer.value(2).toList();
  QCOMPARE(result.size(), 3);
  QCOMPARE(result[0].toMap(), (QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("exist"), true}}));
  QCOMPARE(result[1].toMap().value(QStringLiteral("exist")).toBool(), false);
  // No path: whether the folder itself exists.
  QCOMPARE(result[2].toMap().value(QStringLiteral("exist")).toBool(), true);
}

void StorageTest::downloadScannerFindsOwnSongs() {
  const QString dir = download_dir_ + QLatin1Char('/');
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("one.mp3"), QStringLiteral("{\"id\":1}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("sub/two.MP3"), QStringLiteral("{\"id\":2}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("sub/deeper/three.mp3"), QStringLiteral("{\"id\":3}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("known.mp3"), QStringLiteral("{\"id\":4}")));
  QVERIFY(makeSong(wired_->mediaMetadata, dir + QStringLiteral("plain.mp3"), QString()));
  QVERIFY(QFile::copy(dir + QStringLiteral("one.mp3"), dir + QStringLiteral("other.wav")));
  // A link back up the tree is followed once, not for ever.
  QVERIFY(QFile::link(download_dir_, dir + QStringLiteral("sub/loop")));

  emit wired_->storageManager->downloadScanner(dir, 2, {QStringLiteral("known.mp3")});
  emit wired_->storageManager->scanDirectory(QStringLiteral("after-scan"), QString(), 0, QString());
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scandir")), 1, kWaitMs);
  const QList<QVariantList> batches = storage_events_->events.value(QStringLiteral("scanner"));
  QCOMPARE(batches.size(), 2);
  QCOMPARE(batches[0].value(0).toList().size(), 2);
  QCOMPARE(batches[1].value(0).toList().size(), 1);
  QMap<QString, QString> found;
  for (const QVariantList& batch : batches) {
    for (const QVariant& item : batch.value(0).toList()) {
      const QVariantMap map = item.toMap();
      found.insert(map.value(QStringLiteral("path")).toString(), map.value(QStringLiteral("comment")).toString());
      QCOMPARE(map.value(QStringLiteral("size")).toLongLong(),
               QFileInfo(dir + map.value(QStringLiteral("path")).toString()).size());
    }
  }
  QCOMPARE(found, (QMap<QString, QString>{{QStringLiteral("one.mp3"), QStringLiteral("{\"id\":1}")},
                                          {QStringLiteral("sub/two.MP3"), QStringLiteral("{\"id\":2}")},
                                          {QStringLiteral("sub/deeper/three.mp3"), QStringLiteral("{\"id\":3}")}}));
}

void StorageTest::listFile() {
  const QString dir = download_dir_ + QStringLiteral("/list/");
  QVERIFY(writeFile(dir + QStringLiteral("x.txt"), "x"));
  QVERIFY(writeFile(dir + QStringLiteral("e/y.txt"), "y"));
  service::StorageManager* storage = wired_->storageManager;
  emit storage->listFile(QStringLiteral("folder"), QStringLiteral("abs"), QString(), dir);
  emit storage->listFile(QStringLiteral("holder"), QStringLiteral("abs"), QString(), dir + QStringLiteral("x.txt"));
  emit storage->listFile(QStringLiteral("other"), QStringLiteral("ABS"), QString(), dir);
  QVERIFY(writeFile(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/lists/z.txt")), "z"));
  emit storage->listFile(QStringLiteral("rel"), QStringLiteral("rel"), QString(), QStringLiteral("lists/"));
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("list")), 4, kWaitMs);
  const QList<QVariantList> answers = storage_events_->events[QStringLiteral("list")];

  auto entry = [](const QString& name, const QString& type) {
    return QVariant(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("type"), type}});
  };
  const QVariantList folder = answers[0].value(2).toList();
  QCOMPARE(folder.size(), 3);
  QVERIFY(folder.contains(entry(dir + QStringLiteral("x.txt"), QStringLiteral("file"))));
  const int e = folder.indexOf(entry(dir + QStringLiteral("e"), QStringLiteral("path")));
  QVERIFY(e >= 0 && e + 1 < folder.size());
  QCOMPARE(folder[e + 1], entry(dir + QStringLiteral("e/y.txt"), QStringLiteral("file")));
  QCOMPARE(answers[1].value(2).toList(), folder);
  QCOMPARE(answers[2], (QVariantList{QStringLiteral("other"), 0, QVariantList()}));
  QCOMPARE(answers[3].value(2).toList(),
           (QVariantList{entry(file_util::GetCacheDir().filePath(QStringLiteral("StorageCache/lists/z.txt")),
                               QStringLiteral("file"))}));
}

void StorageTest::moveFiles() {
  const QString dir = download_dir_ + QLatin1Char('/');
  QVERIFY(writeFile(dir + QStringLiteral("m1"), "1"));
  QVERIFY(writeFile(dir + QStringLiteral("m2"), "2"));
  service::StorageManager* storage = wired_->storageManager;
  const QStringList sources{dir + QStringLiteral("m1"), dir + QStringLiteral("m2")};
  const QStringList targets{dir + QStringLiteral("new/m1"), dir + QStringLiteral("new/m2")};
  emit storage->moveFiles(QStringLiteral("copy"), QString(), QString(), sources, QString(), QString(), targets);
  emit storage->moveFiles(QStringLiteral("move"), QString(), QString(), sources, QString(), QString(),
                          targets + QStringList{dir + QStringLiteral("m3")});
  emit storage->moveFiles(QStringLiteral("move"), QString(), QString(), sources, QString(), QString(), targets);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("move")), 3, kWaitMs);
  const QList<QVariantList> states = storage_events_->events[QStringLiteral("move")];
  QCOMPARE(states[0].value(0).toMap(), (QVariantMap{{QStringLiteral("code"), 1}, {QStringLiteral("state"), 0},
                                                    {QStringLiteral("errcode"), 1}}));
  const QVariantMap first = states[1].value(0).toMap();
  const QVariantMap second = states[2].value(0).toMap();
  QCOMPARE(first.value(QStringLiteral("process")).toDouble(), 0.0);
  QCOMPARE(first.value(QStringLiteral("state")).toInt(), 1);
  QCOMPARE(first.value(QStringLiteral("remain")).toInt(), 1);
  QCOMPARE(first.value(QStringLiteral("code")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("process")).toDouble(), 0.5);
  QCOMPARE(second.value(QStringLiteral("state")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("remain")).toInt(), 0);
  QCOMPARE(second.value(QStringLiteral("dst")).toString(), targets[1]);
  QCOMPARE(readFile(targets[1]), QByteArray("2"));
  QVERIFY(!QFile::exists(sources[0]));
}

void StorageTest::moveFilesAcrossFileSystems() {
  // /dev/shm is a memory file system on Linux: a move there copies and removes.
  QTemporaryDir other(QStringLiteral("/dev/shm/tg-storage-XXXXXX"));
  if (!other.isValid()) {
    QSKIP("no second file system to move to");
  }
  const QString source = download_dir_ + QStringLiteral("/far.bin");
  const QByteArray data = randomBytes(200000);
  QVERIFY(writeFile(source, data));
  QVERIFY(writeFile(other.filePath(QStringLiteral("taken")), "older"));
  const QStringList targets{other.filePath(QStringLiteral("in/far.bin")), other.filePath(QStringLiteral("taken"))};
  emit wired_->storageManager->moveFiles(QStringLiteral("move"), QString(), QString(),
                                        {source, download_dir_ + QStringLiteral("/missing")}, QString(), QString(),
                                        targets);
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("move")), 2, kWaitMs);
  QCOMPARE(storage_events_->events[QStringLiteral("move")][0].value(0).toMap().value(QStringLiteral("code")).toInt(), 0);
  QCOMPARE(storage_events_->events[QStringLiteral("move")][1].value(0).toMap().value(QStringLiteral("code")).toInt(), 1);
  QCOMPARE(readFile(targets[0]), data);
  QVERIFY(!QFile::exists(source));
  QCOMPARE(readFile(targets[1]), QByteArray("older"));
}

void StorageTest::scaleImage_data() {
  QTest::addColumn<int>("scale_type");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<QSize>("expected");
  QTest::newRow("to width") << 2 << 100 << 0 << QSize(100, 50);
  QTest::newRow("to height") << 1 << 0 << 50 << QSize(100, 50);
  QTest::newRow("exact") << 0 << 100 << 100 << QSize(100, 100);
}

void StorageTest::scaleImage() {
  QFETCH(int, scale_type);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(QSize, expected);
  const QString source = download_dir_ + QStringLiteral("/wide.png");
  QVERIFY(makeImage(source, 400, 200));
  const QVariantMap info{{QStringLiteral("path"), source}, {QStringLiteral("width"), width},
                         {QStringLiteral("height"), height}, {QStringLiteral("scale_type"), scale_type}};
  emit wired_->storageManager->scaleImage(QStringLiteral("img"), info);
  emit wired_->storageManager->scaleImage(QStringLiteral("none"), {{QStringLiteral("path"), source + "-missing"}});
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("scale")), 2, kWaitMs);
  const QVariantList answer = storage_events_->events[QStringLiteral("scale")][0];
  QCOMPARE(answer.value(1).toInt(), 0);
  const QString out = answer.value(2).toString();
  QCOMPARE(QImage(out).size(), expected);
  QCOMPARE(QImage(out).format() == QImage::Format_Invalid, false);
  // The result sits in a folder of this process only, not directly in the shared /tmp.
  QVERIFY(QFileInfo(out).absolutePath() != QDir::tempPath());
  QCOMPARE(QFileInfo(QFileInfo(out).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                                     QFileDevice::ExeOther),
           QFileDevice::Permissions());
  QCOMPARE(out, service::StorageManager::ScaleImage(source, width, height, scale_type));
  QCOMPARE(storage_events_->events[QStringLiteral("scale")][1], (QVariantList{QStringLiteral("none"), 1, QString()}));
}

// The image host scales one picture at several sizes at the same time: each answer is
// the picture at its own size, whole.
void StorageTest::scaleImageSizesAtOnce() {
  const QString source = download_dir_ + QStringLiteral("/many.png");
  QVERIFY(makeImage(source, 800, 400));
  QList<QFuture<QPair<QString, QSize>>> answers;
  for (int round = 0; round < 4; ++round) {
    for (int width = 40; width <= 240; width += 40) {
      answers.append(QtConcurrent::run([source, width] {
        const QString out = service::StorageManager::ScaleImage(source, width, 0, 2);
        return qMakePair(out, QImage(out).size());
      }));
    }
  }
  QStringList names;
  for (int i = 0; i < answers.size(); ++i) {
    answers[i].waitForFinished();
    const int width = 40 + (i % 6) * 40;
    QCOMPARE(answers[i].result().second, QSize(width, width / 2));
    names.append(answers[i].result().first);
  }
  names.removeDuplicates();
  QCOMPARE(names.size(), 6);
}

void StorageTest::imagesInfo() {
  const QString image = download_dir_ + QStringLiteral("/info.png");
  QVERIFY(makeImage(image, 30, 20));
  const QString broken = download_dir_ + QStringLiteral("/broken.png");
  QVERIFY(writeFile(broken, "not an image"));
  const QString missing = download_dir_ + QStringLiteral("/missing.png");
  emit wired_->storageManager->imagesInfo(QStringLiteral("i"), {image, broken, missing});
  QTRY_COMPARE_WITH_TIMEOUT(storage_events_->count(QStringLiteral("images")), 1, kWaitMs);
  const QVariantList result = storage_events_->last(QStringLiteral("images")).value(1).toList();
  QCOMPARE(result.size(), 3);
  auto info = [](int width, int height, qint64 size, const QString& path) {
    return QVariant(QVariantMap{{QStringLiteral("code"), 0}, {QStringLiteral("width"), width},
                                {QStringLiteral("height"), height}, {QStringLiteral("size"), size},
                                {QStringLiteral("path"), path}});
  };
  QCOMPARE(result[0], info(30, 20, QFileInfo(image).size(), image));
  QCOMPARE(result[1], info(0, 0, 12, broken));
  QCOMPARE(result[2], info(0, 0, 0, missing));
}

void StorageTest::pageInitSettlesFolder_data() {
  QTest::addColumn<QString>("given");
  QTest::addColumn<QString>("settled");
  const QString fallback = service::StorageManager::getDefaultDownloadDir() + QLatin1Char('/');
  QTest::newRow("final backslash") << "C:\\Music\\" << "C:\\Music/";
  QTest::newRow("final slash") << "/home/u/Music/" << "/home/u/Music/";
  QTest::newRow("no final slash") << "/home/u/Music" << "/home/u/Music/";
  QTest::newRow("empty") << "" << fallback;
  QTest::newRow("lone backslash") << "\\" << fallback;
}

void StorageTest::pageInitSettlesFolder() {
  QFETCH(QString, given);
  QFETCH(QString, settled);
  native::Storage storage(nullptr, wired_->peers());
  QCOMPARE(storage.init(given, 2.0, QStringLiteral("cache")), (QVariantList{settled, QStringLiteral("cache")}));
  QTRY_COMPARE_WITH_TIMEOUT(wired_->storageManager->getDownloadDir().path(), QDir(settled).path(), kWaitMs);
}

void StorageTest::pageRefusalsOfBadArguments_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("error");
  QTest::newRow("capacity as bool") << "storage.init" << "[\"/m\", true, \"\"]"
                                    << "Cannot cast arg1 to number for native::Storage::init.";
  QTest::newRow("object among files") << "storage.movefiles" << "[\"move\",\"\",\"\",[\"a\",{}],\"\",\"\",[]]"
                                      << "Cannot cast arg3 to QStringList for native::Storage::movefiles.";
  QTest::newRow("task as text") << "download.start" << "[\"x\"]"
                                << "Cannot cast arg0 to QVariantMap for native::Download::start.";
  QTest::newRow("argument too many") << "storage.copyfiles" << "[1]"
                                     << "Arguments count mismatch(native::Storage::copyfiles), expecting 0.";
}

void StorageTest::pageRefusalsOfBadArguments() {
  QFETCH(QString, name);
  QFETCH(QString, arguments);
  QFETCH(QString, error);
  ui::WebView window(wired_->peers());
  QStringList errors;
  QVERIFY(!channel::MethodDispatcher::dispatch(channel::ProcessMessage{QStringLiteral("MethodCall"), {name, arguments, 3}},
                                               *window.webview()->channel(), &errors));
  QCOMPARE(errors, QStringList{error});
}

// The page drives both objects through the real bridge: answers and events.
void StorageTest::pageUsesStorageAndDownload() {
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(400, 300);
  window.load(QUrl(QStringLiteral("vireola://vireola/storage-test/page.html")));
  QVERIFY(webview->browser());
  const tests::PageLog page(webview);
  QTRY_VERIFY_WITH_TIMEOUT(page.all(QStringLiteral("loaded")).size() == 1, 60000);

  // A value as JavaScript source text.
  auto jsText = [](const QJsonValue& value) {
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
  };
  const QString url = server_.url(QStringLiteral("/song.mp3")).toString();
  const QJsonObject task{{"id", "d1"}, {"url", url}, {"rel_path", "page/song.mp3"}};
  const QString script = QStringLiteral(
      "callAndReport('bad init', 'storage.init', ['x', true, '']);"
      "callAndReport('init', 'storage.init', [%1, 1.5, 'cache']);"
      "callAndReport('writable', 'storage.testwriteable', [%2]);"
      "callAndReport('missing', 'storage.testwriteable', [%3]);"
      "callAndReport('save', 'storage.savetofile', ['t1', 'page text', '', 'page/notes.txt']);"
      "callAndReport('read', 'storage.readfromfile', ['t2', 'page/notes.txt']);"
      "callAndReport('sql', 'storage.execsql', ['q1', 'select 2 as two']);"
      "callAndReport('start', 'download.start', [%4]);")
      .arg(jsText(download_dir_ + QStringLiteral("\\")), jsText(download_dir_),
           jsText(download_dir_ + QStringLiteral("/none")), jsText(task));
  page.run(script);

  auto downloadDone = [&] {
    for (const QJsonValue& event : page.all(QStringLiteral("download.onprocess"))) {
      if (event.toArray().at(1).toObject().value(QStringLiteral("islast")).toInt() == 1) {
        return true;
      }
    }
    return false;
  };
  QTRY_VERIFY_WITH_TIMEOUT(downloadDone() && !page.all(QStringLiteral("storage.onexecsqldone")).isEmpty() &&
                               !page.all(QStringLiteral("storage.onreadfromfiledone")).isEmpty(),
                           kWaitMs);
  // The page's extension hands a list result to the callback as its arguments.
  QCOMPARE(page.all(QStringLiteral("init")),
           (QJsonArray{QJsonArray{download_dir_ + QStringLiteral("/"), QStringLiteral("cache")}}));
  QCOMPARE(page.all(QStringLiteral("writable")), (QJsonArray{QJsonArray{true}}));
  QCOMPARE(page.all(QStringLiteral("missing")), (QJsonArray{QJsonArray{false}}));
  QCOMPARE(page.all(QStringLiteral("save")), (QJsonArray{QJsonArray()}));
  QCOMPARE(page.all(QStringLiteral("storage.onsavetofiledone")), (QJsonArray{QJsonArray{"t1", 0}}));
  QCOMPARE(page.all(QStringLiteral("storage.onreadfromfiledone")), (QJsonArray{QJsonArray{"t2", 0, "page text"}}));
  QCOMPARE(page.all(QStringLiteral("storage.onexecsqldone")),
           (QJsonArray{QJsonArray{"q1", 0, QJsonArray{QJsonObject{{"two", 2}}}}}));
  QCOMPARE(page.all(QStringLiteral("start")), (QJsonArray{QJsonArray()}));
  // The refused call was made first and is never answered.
  QVERIFY(page.all(QStringLiteral("bad init")).isEmpty());
  QCOMPARE(page.all(QStringLiteral("download.onprocess")).last().toArray().at(0).toString(), QStringLiteral("d1"));
  QCOMPARE(readFile(download_dir_ + QStringLiteral("/page/song.mp3")), song_);
  QTRY_COMPARE_WITH_TIMEOUT(wired_->settingsManager->value(QStringLiteral("ServiceStorage"),
                                                          QStringLiteral("cache-capacity")).toDouble(),
                            1.5, kWaitMs);
}

TG_TEST_MAIN_APP(StorageTest)

#include "test_storage.moc"
