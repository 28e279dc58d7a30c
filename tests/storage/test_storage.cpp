#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "base/file_util.h"
#include "service/album_cover_cache.h"
#include "service/download_manager.h"
#include "service/settings_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "tests/common/http_test_server.h"
#include "tests/common/test_environment.h"

namespace {

constexpr int kWaitMs = 30000;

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
  void pauseOrCancelOfIdleWorkerChangesNothing();
  void failedFinalMoveIsAnError();

 private:
  void setDownloadDir(const QString& path);
  QString tempPathOf(const QString& rel_path) const;
  QList<QVariantMap> getRequests(const QString& file) ;

  QTemporaryDir root_;
  QString serve_dir_;
  QString download_dir_;
  tests::HttpTestServer server_;
  QByteArray song_;
  DownloadEvents* events_ = nullptr;
  int counter_ = 0;
};

void StorageTest::initTestCase() {
  QVERIFY(root_.isValid());
  serve_dir_ = root_.filePath(QStringLiteral("served"));
  song_ = randomBytes(3 * 1024 * 1024 + 123);
  QVERIFY(writeFile(serve_dir_ + QStringLiteral("/song.mp3"), song_));
  QVERIFY(server_.start(serve_dir_));

  g_app->threadManager = new service::ThreadManager;
  g_app->settingsManager = new service::SettingsManager;
  g_app->albumCoverCache = new service::AlbumCoverCache;
  g_app->storageManager = new service::StorageManager;
  g_app->downloadManager = new service::DownloadManager;
  events_ = new DownloadEvents(g_app->downloadManager);
}

void StorageTest::cleanupTestCase() {
  delete events_;
  g_app->deleteManagers();
  delete g_app->albumCoverCache;
  g_app->albumCoverCache = nullptr;
}

void StorageTest::init() {
  // Every test downloads into a folder of its own.
  download_dir_ = root_.filePath(QStringLiteral("downloads-%1").arg(++counter_));
  QVERIFY(QDir().mkpath(download_dir_));
  setDownloadDir(download_dir_);
  server_.clearRequests();
}

void StorageTest::setDownloadDir(const QString& path) {
  emit g_app->storageManager->init(path, 1.0);
  QTRY_COMPARE_WITH_TIMEOUT(g_app->storageManager->getDownloadDir().absolutePath(), QDir(path).absolutePath(),
                            kWaitMs);
}

QString StorageTest::tempPathOf(const QString& rel_path) const {
  return g_app->storageManager->getTempFilepath(QDir::cleanPath(download_dir_ + QLatin1Char('/') + rel_path));
}

// The server's log of the GET requests for one file, in order.
QList<QVariantMap> StorageTest::getRequests(const QString& file) {
  QList<QVariantMap> result;
  for (const QVariantMap& request : server_.requests()) {
    if (request.value(QStringLiteral("method")) == QLatin1String("GET") &&
        request.value(QStringLiteral("path")).toString().contains(file)) {
      result.append(request);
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
}

void StorageTest::downloadCompletes() {
  QFETCH(QString, path);
  const QString id = QStringLiteral("complete-%1").arg(counter_);
  const QString rel = QStringLiteral("album/new folder/song.mp3");
  emit g_app->downloadManager->download(task(id, server_.url(path), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));

  const QString final_path = download_dir_ + QLatin1Char('/') + rel;
  QCOMPARE(readFile(final_path), song_);
  const QVariantMap last = events_->reports[id].last();
  QCOMPARE(last.value(QStringLiteral("down")).toLongLong(), qint64(song_.size()));
  QCOMPARE(last.value(QStringLiteral("total")).toLongLong(), qint64(song_.size()));
  QCOMPARE(last.value(QStringLiteral("path")).toString(), rel);
  QCOMPARE(last.value(QStringLiteral("type")).toInt(), 0);
  // Neither the partial file nor its record stays behind.
  QVERIFY(!QFile::exists(tempPathOf(rel)));
  QVERIFY(!QFile::exists(tempPathOf(rel) + QStringLiteral(".info")));
  // The transfer asked for the whole file as a range.
  const QList<QVariantMap> gets = getRequests(QStringLiteral("song.mp3"));
  QVERIFY(!gets.isEmpty());
  QCOMPARE(gets.last().value(QStringLiteral("range")).toString(), QStringLiteral("bytes=0-"));
}

void StorageTest::downloadFailsCleanly_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("rel_path");
  QTest::newRow("not found") << "/status/404" << "a/x.mp3";
  QTest::newRow("range not satisfiable") << "/status/416" << "a/x.mp3";
  QTest::newRow("see other") << "/status/303" << "a/x.mp3";
  QTest::newRow("chunked without length") << "/song.mp3?chunked=1" << "a/x.mp3";
  QTest::newRow("connection dropped") << "/song.mp3?drop_after=100000" << "a/x.mp3";
  QTest::newRow("missing file") << "/nothing.mp3" << "a/x.mp3";
  QTest::newRow("no rel_path") << "/song.mp3" << "";
  QTest::newRow("parent folder") << "/song.mp3" << "../escape.mp3";
  QTest::newRow("deep parent folder") << "/song.mp3" << "a/../../escape.mp3";
  QTest::newRow("folder itself") << "/song.mp3" << "a/..";
}

void StorageTest::downloadFailsCleanly() {
  QFETCH(QString, path);
  QFETCH(QString, rel_path);
  const QString id = QStringLiteral("fail-%1").arg(counter_);
  emit g_app->downloadManager->download(task(id, server_.url(path), rel_path));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  QVERIFY(!QFile::exists(download_dir_ + QStringLiteral("/a/x.mp3")));
  QVERIFY(!QFile::exists(root_.filePath(QStringLiteral("escape.mp3"))));
}

void StorageTest::downloadTakesUniqueName() {
  QVERIFY(writeFile(download_dir_ + QStringLiteral("/sub/song.mp3"), "older"));
  const QString id = QStringLiteral("unique");
  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), "sub/song.mp3"));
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
  emit g_app->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  emit g_app->downloadManager->pause(id);
  // Queued behind the pause on the download thread.
  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3") + resume_query), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);

  const QList<QVariantMap> gets = getRequests(QStringLiteral("song.mp3"));
  QVERIFY(gets.size() >= 2);
  QCOMPARE(gets.last().value(QStringLiteral("range")).toString(), QStringLiteral("bytes=%1-").arg(part));
  QCOMPARE(gets.last().value(QStringLiteral("status")).toString(), expected_status);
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

  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->errors.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  QCOMPARE(getRequests(QStringLiteral("song.mp3")).last().value(QStringLiteral("range")).toString(),
           QStringLiteral("bytes=%1-").arg(part));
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
  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id) || events_->errors.contains(id), kWaitMs);
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
  QCOMPARE(getRequests(QStringLiteral("song.mp3")).last().value(QStringLiteral("range")).toString(),
           QStringLiteral("bytes=0-"));
}

void StorageTest::cancelRemovesPartialFile() {
  const QString id = QStringLiteral("cancel");
  const QString rel = QStringLiteral("c/song.mp3");
  const qint64 part = 500000;
  emit g_app->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  QVERIFY(QFile::exists(tempPathOf(rel)));
  emit g_app->downloadManager->cancel(id);
  QTRY_VERIFY_WITH_TIMEOUT(events_->canceled.contains(id), kWaitMs);
  QVERIFY(!QFile::exists(tempPathOf(rel)));
  QVERIFY(!QFile::exists(tempPathOf(rel) + QStringLiteral(".info")));
  QVERIFY(!QFile::exists(download_dir_ + QLatin1Char('/') + rel));
}

void StorageTest::pauseOrCancelOfIdleWorkerChangesNothing() {
  const QString id = QStringLiteral("idle");
  const QString rel = QStringLiteral("i/song.mp3");
  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(id), kWaitMs);
  emit g_app->downloadManager->pause(id);
  emit g_app->downloadManager->cancel(id);
  // A second task after them still finds an idle worker and completes.
  const QString next = QStringLiteral("idle-next");
  emit g_app->downloadManager->download(task(next, server_.url(QStringLiteral("/song.mp3")), "i/next.mp3"));
  QTRY_VERIFY_WITH_TIMEOUT(events_->finished(next), kWaitMs);
  QVERIFY(!events_->canceled.contains(id));
  QCOMPARE(readFile(download_dir_ + QLatin1Char('/') + rel), song_);
}

void StorageTest::failedFinalMoveIsAnError() {
  const QString id = QStringLiteral("blocked");
  const QString rel = QStringLiteral("blocker/song.mp3");
  const qint64 part = 300000;
  emit g_app->downloadManager->download(
      task(id, server_.url(QStringLiteral("/song.mp3?stall_after=%1").arg(part)), rel));
  QTRY_COMPARE_WITH_TIMEOUT(events_->lastDown(id), part, kWaitMs);
  emit g_app->downloadManager->pause(id);
  // The final folder turns into a file: the complete download has nowhere to go.
  const QString blocker = download_dir_ + QStringLiteral("/blocker");
  QTRY_VERIFY_WITH_TIMEOUT(QDir(blocker).removeRecursively() && !QFileInfo::exists(blocker), kWaitMs);
  QVERIFY(writeFile(blocker, "not a folder"));
  emit g_app->downloadManager->download(task(id, server_.url(QStringLiteral("/song.mp3")), rel));
  QTRY_VERIFY_WITH_TIMEOUT(events_->errors.contains(id), kWaitMs);
  QVERIFY(!events_->finished(id));
  // What arrived is kept for a later attempt.
  QCOMPARE(QFileInfo(tempPathOf(rel)).size(), qint64(song_.size()));
}

TG_TEST_MAIN_APP(StorageTest)

#include "test_storage.moc"
