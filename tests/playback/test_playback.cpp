// The player, its song and cover caches, the download pool, the storage paths they use
// and the lyrics timing, against real audio files and the HTTP test server.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/application.h"
#include "base/file_util.h"
#include "channel/channel.h"
#include "channel/method_dispatcher.h"
#include "native/audio_player.h"
#include "service/album_cover_cache.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/simple_download_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "ui/views/web_view.h"
#include "tests/common/http_test_server.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

const QString kGroup = QStringLiteral("ServiceStorage");
const QString kCapacity = QStringLiteral("cache-capacity");
constexpr int kFadeTimeoutMs = 10000;

bool runShell(const QString& command) {
  QProcess process;
  process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data, qint64 modified_secs = 0) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush()) {
    return false;
  }
  if (modified_secs > 0) {
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(modified_secs), QFileDevice::FileModificationTime);
  }
  return true;
}

QList<int> intsOf(const QSignalSpy& spy) {
  QList<int> values;
  for (const QList<QVariant>& arguments : spy) {
    values << arguments.at(0).toInt();
  }
  return values;
}

bool hasStatus(const QSignalSpy& spy, QMediaPlayer::MediaStatus status) {
  for (const QList<QVariant>& arguments : spy) {
    if (arguments.at(0).value<QMediaPlayer::MediaStatus>() == status) {
      return true;
    }
  }
  return false;
}

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  qtcef::RegisterCustomSchemes();
  return true;
}();

// The answer's payload as the page reads it: the quoted literal's text parsed as JSON.
QJsonArray payloadArray(const QString& payload) {
  const QByteArray wrapped = "[" + payload.trimmed().toUtf8() + "]";
  const QJsonArray outer = QJsonDocument::fromJson(wrapped).array();
  return QJsonDocument::fromJson(outer.at(0).toString().toUtf8()).array();
}

QStringList tempFilesIn(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files);
}

QVariantMap localTrack(const QString& path) {
  return {{"type", 0}, {"path", path}, {"playId", "p-local"}};
}

QVariantMap onlineTrack(const QUrl& url, const QString& song_id, const QString& format = QStringLiteral("mp3")) {
  return {{"type", 4},      {"musicurl", url.toString()}, {"songId", song_id}, {"bitrate", 128000},
          {"md5", "abc123"}, {"format", format},           {"playId", "p-" + song_id}};
}

}  // namespace

class PlaybackTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // Storage settings and paths.
  void cacheCapacity_data();
  void cacheCapacity();
  void tempFilepath();
  void downloadDirs();

  // Download pool.
  void poolTransfers_data();
  void poolTransfers();
  void poolMergesAndAnswersAtOnce();
  void poolQueuesBeyondItsWorkers();
  void poolSetupWarnings();
  void poolStalledTransferFails();
  void poolRenameRefused();
  void poolWriteFailure();

  // Song and cover caches.
  void songCacheLookup_data();
  void songCacheLookup();
  void songCacheRefusesForeignPaths();
  void songCacheTrimsOldestBelowCapacity();
  void songCacheClear();
  void coverCacheDownloadsOnItsThread();

  // Media player.
  void trackRecord_data();
  void trackRecord();
  void setInfoDefaults();
  void loadErrors_data();
  void loadErrors();
  void localPlaybackWithFades();
  void requestsQueuedDuringFade_data();
  void requestsQueuedDuringFade();
  void volumeChosenDuringFadeKept();
  void onlineTrackStreamsThenPlaysCachedCopy();
  void streamErrorsReported();
  void frozenStreamReportsStall();

  // The page's audio player object.
  void pageAudioPlayer();
  void pageAudioPlayerLoadResults();
  void pageAudioPlayerCalls_data();
  void pageAudioPlayerCalls();
  void pageDrivesPlayback();

  // Lyrics.
  void lrcParse_data();
  void lrcParse();
  void krcParse_data();
  void krcParse();
  void krcSubTextAndOffset();
  void placeholderWords_data();
  void placeholderWords();
  void lineLookup_data();
  void lineLookup();
  void lyricStates();
  void garbageLyrics_data();
  void garbageLyrics();

 private:
  QString cacheDir() const { return file_util::GetCacheDir().filePath(QStringLiteral("CachedSongs")); }
  void waitForFadesToSettle();

  QTemporaryDir root_;
  tests::HttpTestServer server_;
  QString mp3_;
  QString flac_;
  QByteArray blob_;
  tests::WiredManagers* wired_ = nullptr;
};

void PlaybackTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  QVERIFY(root_.isValid());
  mp3_ = root_.filePath(QStringLiteral("song.mp3"));
  flac_ = root_.filePath(QStringLiteral("song.flac"));
  QVERIFY(runShell(QStringLiteral("sox -n -r 44100 -c 2 -t wav - synth 6 sine 440 | lame --quiet -b 128 - '%1'").arg(mp3_)));
  QVERIFY(runShell(QStringLiteral("sox -n -r 44100 -c 2 '%1' synth 8 sine 660").arg(flac_)));
  for (int i = 0; i < 200000; ++i) {
    blob_.append(static_cast<char>((i * 7) % 251));
  }
  QVERIFY(writeFile(root_.filePath(QStringLiteral("blob.bin")), blob_));
  QVERIFY(server_.start(root_.path()));

  wired_ = new tests::WiredManagers({ManagerId::signalManager, ManagerId::storageManager, ManagerId::lrcManager});
  wired_->mediaPlayer->setVolume(100);
}

void PlaybackTest::cleanupTestCase() {
  delete wired_;
  wired_ = nullptr;
}

// Each player test leaves the player idle: no fade running, volume back at 100.
void PlaybackTest::waitForFadesToSettle() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->stopWithFade();
  QTRY_VERIFY_WITH_TIMEOUT(intsOf(volumes).size() >= 2, kFadeTimeoutMs);
  player->setVolume(100);
}

// ---------------------------------------------------------------------------------
// Storage settings and paths

void PlaybackTest::cacheCapacity_data() {
  QTest::addColumn<QVariant>("stored");
  QTest::addColumn<qint64>("bytes");
  QTest::newRow("default") << QVariant() << Q_INT64_C(1073741824);
  QTest::newRow("2.5") << QVariant(QStringLiteral("2.5")) << Q_INT64_C(2684354560);
  QTest::newRow("0.75") << QVariant(0.75) << Q_INT64_C(805306368);
}

void PlaybackTest::cacheCapacity() {
  QFETCH(QVariant, stored);
  QFETCH(qint64, bytes);
  QFile::remove(service::SettingsManager::settingsFilePath());
  if (stored.isValid()) {
    wired_->settingsManager->setValue(kGroup, kCapacity, stored);
  }
  QCOMPARE(wired_->storageManager->getCacheCapacity(), bytes);
  QFile::remove(service::SettingsManager::settingsFilePath());
}

void PlaybackTest::tempFilepath() {
  service::StorageManager* storage = wired_->storageManager;
  const QString a = storage->getTempFilepath(QStringLiteral("http://example.test/a"));
  QCOMPARE(storage->getTempFilepath(QStringLiteral("http://example.test/a")), a);
  const QString b = storage->getTempFilepath(QStringLiteral("http://example.test/b"));
  QVERIFY(a != b);
  const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
  for (const QString& path : {a, b}) {
    const QFileInfo info(path);
    QVERIFY2(hex.match(info.fileName()).hasMatch(), qPrintable(path));
    QCOMPARE(info.absolutePath(), file_util::GetCacheDir().filePath(QStringLiteral("TempFiles")));
    QVERIFY(info.dir().exists());
  }
}

void PlaybackTest::downloadDirs() {
  QCOMPARE(wired_->storageManager->getDownloadDir().path(), QDir(QString()).path());
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  QVERIFY(music.startsWith(QDir::homePath()));
  const QString expected = QDir(music).absoluteFilePath(QStringLiteral("TuneGarden"));
  QCOMPARE(service::StorageManager::getDefaultDownloadDir(), expected);
  QVERIFY(QFileInfo(expected).isDir());
}

// ---------------------------------------------------------------------------------
// Download pool

void PlaybackTest::poolTransfers_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("content");  // empty: the transfer fails
  QTest::addColumn<int>("requests");
  const QByteArray blob = blob_;
  QTest::newRow("plain") << "/blob.bin" << blob << 1;
  QTest::newRow("chunked") << "/blob.bin?chunked=1" << blob << 1;
  QTest::newRow("drip-feed") << "/blob.bin?rate=400000" << blob << 1;
  QTest::newRow("redirects, absolute") << "/redirect/3/abs/blob.bin" << blob << 4;
  QTest::newRow("redirects, relative, query kept") << "/redirect/2/rel/blob.bin?chunked=1" << blob << 3;
  QTest::newRow("ten redirects") << "/redirect/10/rel/blob.bin" << blob << 11;
  QTest::newRow("eleven redirects") << "/redirect/11/abs/blob.bin" << QByteArray() << 11;
  QTest::newRow("206 is success") << "/status/206" << QByteArray("status 206") << 1;
  QTest::newRow("404") << "/status/404" << QByteArray() << 1;
  QTest::newRow("missing file") << "/nothing.mp3" << QByteArray() << 1;
  QTest::newRow("416") << "/status/416" << QByteArray() << 1;
  QTest::newRow("server error") << "/status/500" << QByteArray() << 1;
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
  pool.initWorkers(1);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  server_.clearRequests();
  emit pool.download(url, target);
  QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 30000);

  const QList<QVariant> result = content.isEmpty() ? failed.first() : done.first();
  QCOMPARE(result, (QList<QVariant>{url, target}));
  if (content.isEmpty()) {
    QVERIFY(!QFile::exists(target));
  } else {
    QCOMPARE(readAll(target), content);
  }
  QCOMPARE(tempFilesIn(out.path()), QStringList());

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
  pool.initWorkers(2);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  server_.clearRequests();
  emit pool.download(slow, a);
  emit pool.download(slow, a);  // running: merged
  emit pool.download(slow, b);  // same URL, other path: its own transfer
  emit pool.download(slow, b);
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 30000);
  QVERIFY(server_.waitForRequests(2));
  QCOMPARE(readAll(a), blob_);
  QCOMPARE(readAll(b), blob_);

  // A target that exists is answered at once, without a transfer; the worker that
  // fetched it is idle again and serves a repeated request once the file is gone.
  server_.clearRequests();
  emit pool.download(slow, a);
  QCOMPARE(done.count(), 3);
  QCOMPARE(done.last(), (QList<QVariant>{slow, a}));
  QVERIFY(QFile::remove(a));
  emit pool.download(slow, a);
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 4, 30000);
  QVERIFY(server_.waitForRequests(1));
  QCOMPARE(server_.requests().size(), 1);
}

void PlaybackTest::poolQueuesBeyondItsWorkers() {
  QTemporaryDir out;
  service::SimpleDownloadManager pool;
  pool.initWorkers(2);
  pool.setTransferTimeout(1000);
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  server_.clearRequests();
  // Two stalled transfers hold both workers; the third request waits for one of them.
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=100&n=1")).toString(), out.filePath("1"));
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=100&n=2")).toString(), out.filePath("2"));
  const QString third = server_.url(QStringLiteral("/blob.bin")).toString();
  emit pool.download(third, out.filePath("3"));
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first(), (QList<QVariant>{third, out.filePath("3")}));
  QVERIFY(failed.count() >= 1);
  QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 30000);
  QCOMPARE(tempFilesIn(out.path()), QStringList());
}

void PlaybackTest::poolSetupWarnings() {
  QTemporaryDir out;
  service::SimpleDownloadManager pool;
  QSignalSpy done(&pool, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::handleDownload() workers are not initialized!");
  emit pool.download(server_.url(QStringLiteral("/blob.bin")).toString(), out.filePath("x"));
  QCOMPARE(done.count() + failed.count(), 0);

  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::initWorkers() invalid num_workers: 6");
  pool.initWorkers(6);
  QTest::ignoreMessage(QtWarningMsg, "[SimpleDownloadManager]::initWorkers() already inited!");
  pool.initWorkers(2);

  // An empty URL or path fails without a transfer.
  emit pool.download(QString(), out.filePath("y"));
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
  pool.setTransferTimeout(1500);
  QSignalSpy failed(&pool, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("reply error")));
  emit pool.download(server_.url(QStringLiteral("/blob.bin?stall_after=3000")).toString(), target);
  QVERIFY(failed.wait(30000));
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
  QCOMPARE(readAll(target), QByteArray("other writer"));
  QCOMPARE(tempFilesIn(out.path()), QStringList());
}

void PlaybackTest::poolWriteFailure() {
  if (!QFileInfo(QStringLiteral("/dev/full")).exists()) {
    QSKIP("no /dev/full to fill");
  }
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("full.bin"));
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
  QVERIFY(!QFileInfo(target + ".tmp").isSymLink());
}

// ---------------------------------------------------------------------------------
// Song and cover caches

void PlaybackTest::songCacheLookup_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("found");
  QTest::newRow("mp3") << QStringList{"11-320-aa.mp3"} << QString() << "11-320-aa.mp3";
  QTest::newRow("flac") << QStringList{"11-320-aa.flac", "11-320-aa.mp3"} << "flac" << "11-320-aa.flac";
  QTest::newRow("mp3 copy of a flac track") << QStringList{"11-320-aa.mp3"} << "flac" << "11-320-aa.mp3";
  QTest::newRow("flac copy of an mp3 track") << QStringList{"11-320-aa.flac"} << "mp3" << QString();
  QTest::newRow("partial download") << QStringList{"11-320-aa.mp3.tmp", "11-320-aa.flac.tmp"} << "flac" << QString();
  QTest::newRow("other bit rate") << QStringList{"11-128-aa.mp3"} << QString() << QString();
  QTest::newRow("longer song id") << QStringList{"111-320-aa.mp3", "1-11-320-aa.mp3"} << QString() << QString();
  QTest::newRow("format leading elsewhere") << QStringList{"11-320-aa.mp3"} << "/../x" << "11-320-aa.mp3";
  QTest::newRow("none") << QStringList{} << "mp3" << QString();
}

void PlaybackTest::songCacheLookup() {
  QFETCH(QStringList, files);
  QFETCH(QString, format);
  QFETCH(QString, found);
  wired_->mediaPlayerCache->clearCachedSongs();
  const QDir dir(cacheDir());
  for (const QString& name : files) {
    QVERIFY(writeFile(dir.filePath(name), "x"));
  }
  const QString path = wired_->mediaPlayerCache->getCachedSongPath(QStringLiteral("11"), QStringLiteral("320"),
                                                                   QStringLiteral("aa"), format);
  QCOMPARE(path, found.isEmpty() ? QString() : dir.absoluteFilePath(found));
  for (const QString& name : files) {
    QFile::remove(dir.filePath(name));
  }
}

void PlaybackTest::songCacheRefusesForeignPaths() {
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  const QString outside = file_util::GetCacheDir().filePath(QStringLiteral("escaped.mp3"));
  QVERIFY(writeFile(outside, "x"));
  QCOMPARE(cache->getCachedSongPath(QStringLiteral("../escaped"), QString(), QString()), QString());
  QSignalSpy done(cache, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(cache, &service::SimpleDownloadManager::onError);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid song name")));
  emit cache->load(server_.url(QStringLiteral("/blob.bin")).toString(), QStringLiteral("../../x"), "1", "m",
                   QStringLiteral("mp3"));
  // The refusal runs on the cache's thread: a request behind it shows it has been handled.
  const QString probe = QDir(cacheDir()).filePath(QStringLiteral("probe-1-m.mp3"));
  QVERIFY(writeFile(probe, "probe"));
  emit cache->load(QStringLiteral("http://127.0.0.1:1/unused"), QStringLiteral("probe"), "1", "m", "mp3");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(failed.count(), 0);
  QVERIFY(!QFile::exists(file_util::GetCacheDir().filePath(QStringLiteral("x-1-m.mp3"))));
  QFile::remove(outside);
  QFile::remove(probe);
}

void PlaybackTest::songCacheTrimsOldestBelowCapacity() {
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  cache->clearCachedSongs();
  const QDir dir(cacheDir());
  // Capacity 10000 bytes; four cached songs of 3000 bytes in several formats, two of
  // them from the same second, and a partial download that is neither counted nor
  // deleted.
  wired_->settingsManager->setValue(kGroup, kCapacity, QString::number(10000.0 / 1073741824.0, 'g', 17));
  QCOMPARE(wired_->storageManager->getCacheCapacity(), Q_INT64_C(10000));
  const QByteArray song(3000, 's');
  const qint64 base = QDateTime::currentSecsSinceEpoch() - 10000;
  QVERIFY(writeFile(dir.filePath("1-1-a.mp3"), song, base + 100));
  QVERIFY(writeFile(dir.filePath("2-1-a.flac"), song, base + 100));
  QVERIFY(writeFile(dir.filePath("3-1-a.mp3"), song, base + 200));
  QVERIFY(writeFile(dir.filePath("4-1-a.ogg"), song, base + 300));
  QVERIFY(writeFile(dir.filePath("5-1-a.mp3.tmp"), QByteArray(50000, 't'), base));
  QVERIFY(writeFile(root_.filePath("small.bin"), QByteArray(3000, 'n')));
  const QString small = server_.url(QStringLiteral("/small.bin")).toString();

  // 15000 bytes after the download: both songs of the oldest second go.
  QSignalSpy done(cache, &service::SimpleDownloadManager::onDownloaded);
  emit cache->load(small, QStringLiteral("9"), "1", "a", "mp3");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first().at(1).toString(), dir.absoluteFilePath("9-1-a.mp3"));
  QCOMPARE(dir.entryList(QDir::Files), (QStringList{"3-1-a.mp3", "4-1-a.ogg", "5-1-a.mp3.tmp", "9-1-a.mp3"}));

  // A repeated request is answered from the file at once; below the capacity the
  // trimming pass that follows deletes nothing.
  emit cache->load(small, QStringLiteral("9"), "1", "a", "mp3");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 30000);
  QCOMPARE(dir.entryList(QDir::Files).size(), 4);

  // A download larger than the capacity empties the cache, itself included.
  QFile nine(dir.filePath("9-1-a.mp3"));
  QVERIFY(nine.open(QIODevice::Append));
  QVERIFY(nine.setFileTime(QDateTime::fromSecsSinceEpoch(base + 400), QFileDevice::FileModificationTime));
  nine.close();
  emit cache->load(server_.url(QStringLiteral("/blob.bin")).toString(), QStringLiteral("10"), "1", "a", "ogg");
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 30000);
  QCOMPARE(dir.entryList(QDir::Files), QStringList{"5-1-a.mp3.tmp"});

  QFile::remove(dir.filePath("5-1-a.mp3.tmp"));
  QFile::remove(root_.filePath("small.bin"));
  QFile::remove(service::SettingsManager::settingsFilePath());
}

void PlaybackTest::songCacheClear() {
  const QDir dir(cacheDir());
  for (const QString name : {"1-1-a.mp3", "2-1-a.flac", "3-1-a.m4a", "4-1-a.mp3.tmp"}) {
    QVERIFY(writeFile(dir.filePath(name), "x"));
  }
  QVERIFY(QDir(dir.filePath("sub")).mkpath("."));
  wired_->mediaPlayerCache->clearCachedSongs();
  QCOMPARE(dir.entryList(QDir::Files), QStringList{"4-1-a.mp3.tmp"});
  QVERIFY(QFileInfo(dir.filePath("sub")).isDir());
  QFile::remove(dir.filePath("4-1-a.mp3.tmp"));
  QDir(dir.filePath("sub")).removeRecursively();
}

void PlaybackTest::coverCacheDownloadsOnItsThread() {
  service::AlbumCoverCache* covers = wired_->albumCoverCache;
  QCOMPARE(covers->objectName(), QStringLiteral("album_cover_cache"));
  QCOMPARE(covers->thread(), wired_->threadManager->downloadThread);
  QCOMPARE(wired_->mediaPlayerCache->thread(), wired_->threadManager->mediaCacheThread);
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("cover"));
  QSignalSpy done(covers, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy failed(covers, &service::SimpleDownloadManager::onError);
  const QString url = server_.url(QStringLiteral("/redirect/1/abs/blob.bin")).toString();
  emit covers->download(url, target);
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
  QCOMPARE(done.first(), (QList<QVariant>{url, target}));
  QCOMPARE(readAll(target), blob_);
  emit covers->download(server_.url(QStringLiteral("/status/404")).toString(), out.filePath("missing"));
  QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
}

// ---------------------------------------------------------------------------------
// Media player

void PlaybackTest::trackRecord_data() {
  QTest::addColumn<QVariantMap>("map");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QVariant>("expected");
  const QVariantMap base{{"type", 2}};
  auto with = [base](const QString& key, const QVariant& value) {
    QVariantMap map = base;
    map.insert(key, value);
    return map;
  };
  QTest::newRow("duration in microseconds") << with("duration", 215.5) << "duration" << QVariant(Q_INT64_C(215500000));
  QTest::newRow("duration from text") << with("duration", "3") << "duration" << QVariant(Q_INT64_C(3000000));
  QTest::newRow("duration garbage") << with("duration", "long") << "duration" << QVariant(Q_INT64_C(0));
  QTest::newRow("number as text") << with("bitrate", 320000) << "bitrate" << QVariant(QStringLiteral("320000"));
  QTest::newRow("missing md5") << base << "md5" << QVariant(QString());
  QTest::newRow("list is no text") << with("path", QVariantList{1, 2}) << "path" << QVariant(QString());
  QTest::newRow("type 2 kept") << base << "type" << QVariant(2);
}

void PlaybackTest::trackRecord() {
  QFETCH(QVariantMap, map);
  QFETCH(QString, field);
  QFETCH(QVariant, expected);
  service::MediaPlayer* player = wired_->mediaPlayer;
  // The previous track's values must not survive into this one.
  player->load({{"type", 2}, {"md5", "old"}, {"duration", 9}, {"bitrate", "1"}, {"path", "/old"}});
  QSignalSpy reset(player, &service::MediaPlayer::trackInfoReset);
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  player->load(map);
  QCOMPARE(reset.count(), 1);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(errors.count(), 0);
  const TrackInfo* info = player->trackInfo();
  const QVariantMap actual{{"duration", info->duration}, {"bitrate", info->bitrate}, {"md5", info->md5},
                           {"path", info->path},         {"type", info->type}};
  QCOMPARE(actual.value(field), expected);
}

void PlaybackTest::setInfoDefaults() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy reset(player, &service::MediaPlayer::trackInfoReset);
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  player->load({{"type", 2}, {"songId", "77"}});
  player->setInfo({{"artistName", ""}, {"albumName", "Album"}, {"url", 5}});
  QCOMPARE(reset.count(), 1);
  QCOMPARE(changed.count(), 2);
  const TrackInfo* info = player->trackInfo();
  QCOMPARE(info->artistName, QStringLiteral("未知歌手"));
  QCOMPARE(info->songName, QStringLiteral("未知歌曲"));
  QCOMPARE(info->albumName, QStringLiteral("Album"));
  QCOMPARE(info->url, QStringLiteral("5"));
  QCOMPARE(info->songId, QStringLiteral("77"));
  player->setInfo({{"artistName", "Singer"}, {"songName", "Song"}});
  QCOMPARE(info->artistName, QStringLiteral("Singer"));
  QCOMPARE(info->albumName, QString());
}

void PlaybackTest::loadErrors_data() {
  QTest::addColumn<QVariantMap>("map");
  QTest::addColumn<int>("code");
  QTest::newRow("deleted file") << localTrack(QDir::temp().filePath("tg-no-such-song.mp3")) << 4;
  QTest::newRow("empty path") << localTrack(QString()) << 4;
  QTest::newRow("no path key") << QVariantMap{{"type", 0}} << 4;
  QTest::newRow("online without song id") << QVariantMap{{"type", 4}, {"musicurl", "http://127.0.0.1:1/a.mp3"}} << 10003;
  QTest::newRow("type garbage is a local file") << QVariantMap{{"type", "online"}} << 4;
  QTest::newRow("online without url") << QVariantMap{{"type", 4}, {"songId", "1"}} << 10003;
}

void PlaybackTest::loadErrors() {
  QFETCH(QVariantMap, map);
  QFETCH(int, code);
  service::MediaPlayer* player = wired_->mediaPlayer;
  const QMediaContent before = player->media();
  QSignalSpy changed(player, &service::MediaPlayer::trackInfoChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  if (code == 4) {
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("invalid resource path")));
  } else {
    QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  }
  player->load(map);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(intsOf(errors), QList<int>{code});
  // No fade starts and the media stays.
  QCOMPARE(player->volume(), 100);
  QCOMPARE(player->media(), before);
  QCOMPARE(volumes.count(), 0);
}

void PlaybackTest::localPlaybackWithFades() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy volumes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);

  player->load(localTrack(mp3_));
  QCOMPARE(player->volume(), 66);  // the stop fade starts at two thirds
  player->playWithFade();           // queued until the media has switched
  QCOMPARE(player->state(), QMediaPlayer::StoppedState);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100, 66, 100}), kFadeTimeoutMs);
  QCOMPARE(player->media().request().url(), QUrl::fromLocalFile(mp3_));
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  QCOMPARE(player->volume(), 100);

  // Positions every tick while playing, moving forward.
  QTRY_VERIFY_WITH_TIMEOUT(positions.count() >= 10 && positions.last().at(0).toLongLong() > 300, 20000);
  qint64 previous = -1;
  for (const QList<QVariant>& arguments : positions) {
    QVERIFY(arguments.at(0).toLongLong() >= previous);
    previous = arguments.at(0).toLongLong();
  }

  // A bad load leaves the song playing.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("invalid resource path")));
  player->load(localTrack(root_.filePath("gone.mp3")));
  QCOMPARE(intsOf(errors), QList<int>{4});
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);

  // Pause at volume 100: 66 at once, 0 after the fade, paused, 100 again.
  volumes.clear();
  player->pauseWithFade();
  QCOMPARE(player->volume(), 66);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100}), kFadeTimeoutMs);
  QCOMPARE(player->state(), QMediaPlayer::PausedState);
  QCOMPARE(player->volume(), 100);
  const int reports = positions.count();
  player->togglePlayPause();
  QTRY_VERIFY_WITH_TIMEOUT(positions.count() > reports, kFadeTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(volumes), (QList<int>{0, 100, 66, 100}), kFadeTimeoutMs);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);

  // The end of the file is reported by the base player.
  QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
  QTRY_VERIFY_WITH_TIMEOUT(hasStatus(statuses, QMediaPlayer::EndOfMedia), 30000);
  QCOMPARE(errors.count(), 1);
  waitForFadesToSettle();
}

void PlaybackTest::requestsQueuedDuringFade_data() {
  QTest::addColumn<QStringList>("queued");
  QTest::addColumn<QList<int>>("volumes");
  QTest::addColumn<int>("state");
  QTest::newRow("pause after play fade")
      << QStringList{"pause"} << QList<int>{66, 100, 0, 100} << int(QMediaPlayer::PausedState);
  QTest::newRow("pause then play: only play")
      << QStringList{"pause", "play"} << QList<int>{66, 100, 66, 100} << int(QMediaPlayer::PlayingState);
  QTest::newRow("stop drops the queue")
      << QStringList{"pause", "stop"} << QList<int>{0, 100} << int(QMediaPlayer::StoppedState);
}

void PlaybackTest::requestsQueuedDuringFade() {
  QFETCH(QStringList, queued);
  QFETCH(QList<int>, volumes);
  QFETCH(int, state);
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->load(localTrack(flac_));
  QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);

  QSignalSpy changes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->playWithFade();
  QCOMPARE(player->volume(), 0);
  for (const QString& request : queued) {
    if (request == "pause") {
      player->pauseWithFade();
    } else if (request == "play") {
      player->playWithFade();
    } else {
      player->stopWithFade();
      // The running play fade is replaced: the volume is back at once, then at 66.
      QCOMPARE(player->volume(), 66);
    }
  }
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(changes), volumes, kFadeTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(int(player->state()), state, kFadeTimeoutMs);
  QCOMPARE(player->volume(), 100);
  waitForFadesToSettle();
}

void PlaybackTest::volumeChosenDuringFadeKept() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->load(localTrack(flac_));
  QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);
  QSignalSpy changes(player, &service::MediaPlayer::volumeChangedWithAnimation);
  player->playWithFade();
  player->setVolumeWithAnimation(40);
  QTRY_COMPARE_WITH_TIMEOUT(intsOf(changes), (QList<int>{40, 40}), kFadeTimeoutMs);
  QCOMPARE(player->volume(), 40);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  player->setVolume(100);
  waitForFadesToSettle();
}

void PlaybackTest::onlineTrackStreamsThenPlaysCachedCopy() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  cache->clearCachedSongs();
  QSignalSpy cached(cache, &service::SimpleDownloadManager::onDownloaded);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  server_.clearRequests();

  // Play is asked for once the stream has loaded: Qt's GStreamer back end now and then
  // never starts a stream whose play request came while it was still loading.
  auto loadThenPlay = [player](const QVariantMap& track) {
    QSignalSpy switched(player, &service::MediaPlayer::volumeChangedWithAnimation);
    player->load(track);
    QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 2, kFadeTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::LoadedMedia ||
                                 player->mediaStatus() == QMediaPlayer::BufferedMedia,
                             30000);
    player->playWithFade();
  };
  const QUrl url = server_.url(QStringLiteral("/song.mp3"));
  loadThenPlay(onlineTrack(url, QStringLiteral("501")));
  auto describe = [&] {
    QStringList requests;
    for (const QVariantMap& entry : server_.requests()) {
      requests << entry.value("path").toString() + " " + entry.value("range").toString() + " " +
                      entry.value("status").toString();
    }
    return QStringLiteral("state %1 status %2 error %3 position %4 reports %5 requests %6")
        .arg(player->state()).arg(player->mediaStatus()).arg(player->errorString()).arg(player->position())
        .arg(positions.size()).arg(requests.join(", "));
  };
  QTRY_VERIFY2_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > 300,
                            qPrintable(describe()), 30000);
  QCOMPARE(player->media().request().url(), url);
  QTRY_COMPARE_WITH_TIMEOUT(cached.count(), 1, 30000);
  const QString copy = QDir(cacheDir()).absoluteFilePath(QStringLiteral("501-128000-abc123.mp3"));
  QCOMPARE(cached.first().at(1).toString(), copy);
  QCOMPARE(readAll(copy), readAll(mp3_));
  waitForFadesToSettle();

  // The next time the copy plays and the network is not asked.
  server_.clearRequests();
  positions.clear();
  loadThenPlay(onlineTrack(url, QStringLiteral("501")));
  QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > 300, 30000);
  QCOMPARE(player->media().request().url(), QUrl::fromLocalFile(copy));
  QCOMPARE(server_.requests().size(), 0);
  waitForFadesToSettle();
  cache->clearCachedSongs();
}

void PlaybackTest::streamErrorsReported() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  service::MediaPlayerCache* cache = wired_->mediaPlayerCache;
  QSignalSpy cacheErrors(cache, &service::SimpleDownloadManager::onError);
  QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
  QSignalSpy errors(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error));
  cache->clearCachedSongs();
  player->load(onlineTrack(server_.url(QStringLiteral("/status/404")), QStringLiteral("404")));
  player->playWithFade();
  QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 || hasStatus(statuses, QMediaPlayer::InvalidMedia), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(cacheErrors.count(), 1, 30000);
  QCOMPARE(QDir(cacheDir()).entryList(QDir::Files), QStringList());
  waitForFadesToSettle();
}

void PlaybackTest::frozenStreamReportsStall() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QSignalSpy errors(player, &service::MediaPlayer::onLoadError);
  QSignalSpy positions(player, &service::MediaPlayer::mediaPositionChanged);
  // The server sends a little of the song and then nothing more.
  player->load(onlineTrack(server_.url(QStringLiteral("/song.mp3?stall_after=20000")), QStringLiteral("frozen")));
  player->playWithFade();
  QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 60000);
  QCOMPARE(intsOf(errors).first(), 2);
  QCOMPARE(player->state(), QMediaPlayer::PlayingState);
  // Reported while the position stands still.
  const int reports = positions.size();
  QTRY_VERIFY_WITH_TIMEOUT(positions.size() > reports + 2, kFadeTimeoutMs);
  QCOMPARE(positions.last().at(0), positions.at(reports - 1).at(0));
  // A pause ends the reports.
  player->pauseWithFade();
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::PausedState, kFadeTimeoutMs);
  waitForFadesToSettle();
}

// ---------------------------------------------------------------------------------
// The page's audio player object

void PlaybackTest::pageAudioPlayer() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  QObject owner;
  auto* page = new native::AudioPlayer(&owner, wired_->peers());
  QCOMPARE(page->objectName(), QStringLiteral("audioplayer"));
  QSignalSpy loads(page, &native::AudioPlayer::onLoad);
  QSignalSpy states(page, &native::AudioPlayer::onPlayState);
  QSignalSpy seeks(page, &native::AudioPlayer::onSeek);
  QSignalSpy progress(page, &native::AudioPlayer::onPlayProgress);
  QSignalSpy volumes(page, &native::AudioPlayer::onVolume);
  QSignalSpy ends(page, &native::AudioPlayer::onEnd);
  QSignalSpy tray(wired_->signalManager, &service::SignalManager::onUpdateSystemTrayContextMenu);

  page->load(QStringLiteral("track-1"), localTrack(mp3_));
  page->play(QStringLiteral("track-1"), QStringLiteral("resume-1"));
  QCOMPARE(tray.count(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
  QCOMPARE(loads.first().at(0).toString(), QStringLiteral("track-1"));
  const QVariantMap loaded = loads.first().at(1).toMap();
  QCOMPARE(loaded.value("code").toInt(), 0);
  QCOMPARE(loaded.value("errorCode").toInt(), 1);
  QCOMPARE(loaded.value("activeCode").toInt(), 1);
  QCOMPARE(loaded.value("errorString").toString(), QString());
  QVERIFY2(loaded.value("duration").toDouble() > 5.5, qPrintable(loaded.value("duration").toString()));
  QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), 30000);
  QCOMPARE(states.first(), (QList<QVariant>{"track-1", "resume-1", 1}));
  QTRY_COMPARE_WITH_TIMEOUT(page->duration(), player->duration() / 1000.0, 30000);
  QVERIFY(page->duration() > 5.5 && page->duration() < 6.5);

  // A seek is answered by the next position report, before its progress event.
  QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable(), 30000);
  progress.clear();
  page->seek(QStringLiteral("track-1"), QStringLiteral("seek-1"), 2.4567);
  QTRY_COMPARE_WITH_TIMEOUT(seeks.count(), 1, 30000);
  QCOMPARE(seeks.first().mid(0, 3), (QList<QVariant>{"track-1", "seek-1", 0}));
  QVERIFY(seeks.first().at(3).toDouble() >= 2.4);
  QVERIFY(!progress.isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(progress.count() >= 2, 30000);
  QCOMPARE(seeks.count(), 1);
  QVERIFY(page->getCurrentTime() >= 2.4);

  // Volume in fractions; the event carries no play id. (Two events for each of the
  // switch and the play fade come first.)
  QTRY_VERIFY_WITH_TIMEOUT(volumes.count() >= 4, kFadeTimeoutMs);
  volumes.clear();
  page->setVolume(QStringLiteral("ignored"), QStringLiteral("volume-1"), 0.555);
  QTRY_COMPARE_WITH_TIMEOUT(volumes.count(), 1, kFadeTimeoutMs);
  QCOMPARE(volumes.first(), (QList<QVariant>{QString(), "volume-1", 0, 0.55}));
  QCOMPARE(page->getVolume(), 0.55);
  page->mute(true);
  QVERIFY(page->isMuted());
  QCOMPARE(volumes.count(), 2);
  page->mute(false);

  page->pause(QStringLiteral("track-1"), QStringLiteral("pause-1"));
  QTRY_VERIFY_WITH_TIMEOUT(states.contains({"track-1", "pause-1", 2}), kFadeTimeoutMs);
  const int before_stop = states.count();
  const int tray_before_stop = tray.count();
  page->stop(QStringLiteral("track-1"));
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::StoppedState, kFadeTimeoutMs);
  QCOMPARE(states.count(), before_stop);
  QVERIFY(tray.count() > tray_before_stop);

  // Played to the end.
  page->play(QStringLiteral("track-1"), QStringLiteral("resume-2"));
  page->seek(QStringLiteral("track-1"), QStringLiteral("seek-2"), 5.0);
  QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
  QCOMPARE(ends.first(), (QList<QVariant>{"track-1", QVariantMap{{"code", 0}}}));
  page->setVolume(QString(), QString(), 1.0);
  QTRY_COMPARE_WITH_TIMEOUT(player->volume(), 100, kFadeTimeoutMs);
  waitForFadesToSettle();
}

void PlaybackTest::pageAudioPlayerLoadResults() {
  QObject owner;
  auto* page = new native::AudioPlayer(&owner, wired_->peers());
  QSignalSpy loads(page, &native::AudioPlayer::onLoad);
  QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  page->load(QStringLiteral("track-2"), {{"type", 4}, {"songId", "1"}});
  QCOMPARE(loads.count(), 1);
  QCOMPARE(loads.first(), (QList<QVariant>{"track-2", QVariantMap{{"code", 10003}}}));

  // A file that is no audio at all.
  const QString garbage = root_.filePath(QStringLiteral("garbage.mp3"));
  QVERIFY(writeFile(garbage, QByteArray(4096, 'g')));
  page->load(QStringLiteral("track-3"), localTrack(garbage));
  page->play(QStringLiteral("track-3"), QStringLiteral("resume-3"));
  QTRY_VERIFY_WITH_TIMEOUT(loads.contains({"track-3", QVariantMap{{"code", 2}}}), 30000);
  waitForFadesToSettle();
}

void PlaybackTest::pageAudioPlayerCalls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("answered");
  QTest::addColumn<QJsonArray>("result");
  QTest::newRow("volume") << "audio_player.getVolume" << "[]" << true << QJsonArray{1.0};
  QTest::newRow("volume with an argument") << "audio_player.getVolume" << "[1]" << false << QJsonArray();
  QTest::newRow("muted") << "audio_player.isMuted" << "[]" << true << QJsonArray{false};
  QTest::newRow("nothing loaded") << "audio_player.duration" << "[]" << true << QJsonArray{0.0};
  QTest::newRow("position") << "audio_player.getCurrentTime" << "[]" << true << QJsonArray{0.0};
  QTest::newRow("seek from text") << "audio_player.seek" << "[\"p\",\"s\",\"12.5\"]" << true << QJsonArray();
  QTest::newRow("seek from true") << "audio_player.seek" << "[\"p\",\"s\",true]" << false << QJsonArray();
  QTest::newRow("mute from a number") << "audio_player.mute" << "[1]" << false << QJsonArray();
  QTest::newRow("mute off") << "audio_player.mute" << "[false]" << true << QJsonArray();
  QTest::newRow("pause with numbers") << "audio_player.pause" << "[1,2]" << false << QJsonArray();
  QTest::newRow("stop with null") << "audio_player.stop" << "[null]" << false << QJsonArray();
  QTest::newRow("load with an array") << "audio_player.load" << "[\"p\",[]]" << false << QJsonArray();
  QTest::newRow("effect from text") << "audio_player.switchEffect" << "[\"id\",\"[{\\\"name\\\":\\\"fade\\\",\\\"on\\\":true}]\"]"
                                    << true << QJsonArray();
  QTest::newRow("effect from null") << "audio_player.switchEffect" << "[\"id\",null]" << false << QJsonArray();
  QTest::newRow("object name is no prefix") << "audioplayer.getVolume" << "[]" << false << QJsonArray();
  QTest::newRow("play mode") << "audio_player.setPlayMode" << "[\"loop\"]" << true << QJsonArray();
}

// The dispatcher's side of the page's calls, without a browser.
void PlaybackTest::pageAudioPlayerCalls() {
  QFETCH(QString, name);
  QFETCH(QString, json);
  QFETCH(bool, answered);
  QFETCH(QJsonArray, result);
  service::MediaPlayer* player = wired_->mediaPlayer;
  player->setMedia(QMediaContent());
  ui::WebView window(wired_->peers());
  channel::Channel ch(&window, wired_->peers());
  const auto answer =
      channel::MethodDispatcher::dispatch(channel::ProcessMessage{QStringLiteral("MethodCall"), {name, json, 9}}, ch);
  QCOMPARE(bool(answer), answered);
  if (answered) {
    QCOMPARE(answer->name, QStringLiteral("CallReturn"));
    QCOMPARE(answer->intArgument(0), 9);
    QCOMPARE(payloadArray(answer->stringArgument(1)), result);
  }
}

void PlaybackTest::pageDrivesPlayback() {
  service::MediaPlayer* player = wired_->mediaPlayer;
  ui::WebView window(wired_->peers());
  QCefWebview* webview = window.webview();
  window.resize(300, 200);
  window.load(QUrl(QStringLiteral("vireola://vireola/playback-test/page.html")));
  QVERIFY(webview->browser());
  const tests::PageLog page(webview);
  // The arguments of the first entry with the tag whose arguments pass the check.
  auto seen = [&page](const QString& tag, std::function<bool(const QJsonArray&)> check) {
    for (const QJsonValue& arguments : page.all(tag)) {
      if (check(arguments.toArray())) {
        return arguments.toArray();
      }
    }
    return QJsonArray();
  };
  auto any = [](const QJsonArray&) { return true; };
  QTRY_VERIFY_WITH_TIMEOUT(!seen("ready", any).isEmpty(), 60000);
  QCOMPARE(seen("ready", any), (QJsonArray{1.0}));

  const QString path = QString::fromUtf8(QJsonDocument(QJsonArray{mp3_}).toJson(QJsonDocument::Compact));
  page.run(QStringLiteral("callAndReport('load', 'audio_player.load', ['pid-1', {type: 0, path: %1[0]}]);"
                          "callAndReport('play', 'audio_player.play', ['pid-1', 'resume-1']);")
               .arg(path));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onLoad", [](const QJsonArray& a) { return a.at(1)["code"] == 0; }).isEmpty(), 30000);
  const QJsonArray loaded = seen("onLoad", [](const QJsonArray& a) { return a.at(1)["code"] == 0; });
  QCOMPARE(loaded.at(0), QJsonValue("pid-1"));
  QVERIFY(loaded.at(1)["duration"].toDouble() > 5.5);
  QCOMPARE(loaded.at(1)["activeCode"], QJsonValue(1));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayState", any).isEmpty(), 30000);
  QCOMPARE(seen("onPlayState", any), (QJsonArray{"pid-1", "resume-1", 1}));
  QCOMPARE(seen("load", any), QJsonArray());
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayProgress", any).isEmpty(), 30000);
  QCOMPARE(seen("onPlayProgress", any).at(0), QJsonValue("pid-1"));

  // Seek, volume and mute, in the page's units.
  QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable(), 30000);
  page.run(QStringLiteral("callAndReport('seek', 'audio_player.seek', ['pid-1', 'seek-1', 2.5]);"
                          "callAndReport('volume', 'audio_player.setVolume', ['x', 'volume-1', 0.5]);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onSeek", any).isEmpty(), 30000);
  const QJsonArray sought = seen("onSeek", any);
  QCOMPARE(sought.at(1), QJsonValue("seek-1"));
  QCOMPARE(sought.at(2), QJsonValue(0));
  QVERIFY(sought.at(3).toDouble() >= 2.4);
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onVolume", [](const QJsonArray& a) { return a.at(1) == "volume-1"; }).isEmpty(),
                           kFadeTimeoutMs);
  QCOMPARE(seen("onVolume", [](const QJsonArray& a) { return a.at(1) == "volume-1"; }),
           (QJsonArray{"", "volume-1", 0, 0.5}));
  page.run(QStringLiteral("callAndReport('mute', 'audio_player.mute', [true]);"
                          "callAndReport('muted', 'audio_player.isMuted', []);"
                          "callAndReport('duration', 'audio_player.duration', []);"
                          "callAndReport('time', 'audio_player.getCurrentTime', []);"
                          "callAndReport('buffer', 'audio_player.getDownloadSchedule', []);"
                          "callAndReport('getVolume', 'audio_player.getVolume', []);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("getVolume", any).isEmpty(), 30000);
  QCOMPARE(seen("muted", any), (QJsonArray{true}));
  QVERIFY(player->isMuted());
  QVERIFY(qAbs(seen("duration", any).at(0).toDouble() - player->duration() / 1000.0) < 0.001);
  QVERIFY(seen("time", any).at(0).toDouble() >= 2.4);
  QVERIFY(seen("buffer", any).at(0).isDouble());
  QCOMPARE(seen("getVolume", any), (QJsonArray{0.5}));

  // Pause, then stop: a stop brings no play state.
  page.run(QStringLiteral("callAndReport('mute', 'audio_player.mute', [false]);"
                          "callAndReport('pause', 'audio_player.pause', ['pid-1', 'pause-1']);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onPlayState", [](const QJsonArray& a) { return a.at(2) == 2; }).isEmpty(),
                           kFadeTimeoutMs);
  QCOMPARE(seen("onPlayState", [](const QJsonArray& a) { return a.at(2) == 2; }), (QJsonArray{"pid-1", "pause-1", 2}));
  page.run(QStringLiteral("callAndReport('stop', 'audio_player.stop', ['pid-1']);"));
  QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::StoppedState, kFadeTimeoutMs);

  // A track the player refuses.
  QTest::ignoreMessage(QtWarningMsg, "[MediaPlayer]::load() invalid track_info!");
  page.run(QStringLiteral("callAndReport('bad load', 'audio_player.load', ['pid-2', {type: 4, songId: '5'}]);"));
  QTRY_VERIFY_WITH_TIMEOUT(!seen("onLoad", [](const QJsonArray& a) { return a.at(0) == "pid-2"; }).isEmpty(), 30000);
  QCOMPARE(seen("onLoad", [](const QJsonArray& a) { return a.at(0) == "pid-2"; }),
           (QJsonArray{"pid-2", QJsonObject{{"code", 10003}}}));
  player->setVolume(100);
  waitForFadesToSettle();
}

// ---------------------------------------------------------------------------------
// Lyrics

namespace {

QStringList describe(const QList<service::LrcElement>& lines) {
  QStringList out;
  for (const service::LrcElement& line : lines) {
    out << QStringLiteral("%1+%2 %3").arg(line.begin).arg(line.duration).arg(line.text);
  }
  return out;
}

QStringList describeWords(const service::LrcElement& line) {
  QStringList out;
  for (const service::LrcWordElement& word : line.words) {
    out << QStringLiteral("%1:%2").arg(word.text).arg(word.duration);
  }
  return out;
}

}  // namespace

void PlaybackTest::lrcParse_data() {
  QTest::addColumn<QString>("lrc");
  QTest::addColumn<QStringList>("lines");
  const QString four = "[ti:Song]\n[ar:Singer]\n[00:01.50]one\n[00:03.00][00:07.25]two";
  const QStringList expected{"0+0 Song - Singer", "1500+1500 one", "3000+4250 two", "7250+0 two"};
  QTest::newRow("four lines") << four << expected;
  QTest::newRow("escaped line breaks") << QString(four).replace("\n", "\\n") << expected;
  QTest::newRow("carriage returns stay")
      << "[ti:Song]\r\n[00:01.00]one\r\n[00:02.00]two\r\n"
      << QStringList{"0+0 Song - Player", "1000+1000 one\r", "2000+0 two\r"};
  QTest::newRow("offset tag") << "[ti:T]\n[offset:500]\n[00:01.00]a\n[00:02.00]b"
                              << QStringList{"0+0 T - Player", "1500+1000 a", "2500+0 b"};
  QTest::newRow("unsorted input") << "[ti:T]\n[01:00.00]late\n[00:02.00]early\n[00:30.5]mid"
                                  << QStringList{"0+0 T - Player", "2000+28500 early", "30500+29500 mid", "60000+0 late"};
  QTest::newRow("tag-only and unknown lines add nothing")
      << "[ti:T]\n[00:10.00]\n[ab:cd]text\n[00:11.00]x" << QStringList{"0+0 T - Player", "11000+0 x"};
  QTest::newRow("last time tag garbage drops the line")
      << "[ti:T]\n[00:01.00][aa:1]bad\n[aa:1][00:02.00]good" << QStringList{"0+0 T - Player", "2000+0 good"};
  QTest::newRow("brackets inside the text stay text")
      << "[ti:T]\n[00:01.00]Song [feat. X] (live)" << QStringList{"0+0 T - Player", "1000+0 Song [feat. X] (live)"};
  QTest::newRow("header case and minutes") << "[TI:Up]\n[Ar:A]\n[00:00.10]a\n[12:00.00]b"
                                           << QStringList{"0+0 Up - A", "100+719900 a", "720000+0 b"};
}

void PlaybackTest::lrcParse() {
  QFETCH(QString, lrc);
  QFETCH(QStringList, lines);
  service::LrcManager* lyrics = wired_->lrcManager;
  wired_->mediaPlayer->setInfo({{"songName", "Track"}, {"artistName", "Player"}});
  QSignalSpy updated(lyrics, &service::LrcManager::onLrcUpdated);
  emit lyrics->setLyrics(lrc, QString());
  QCOMPARE(updated.count(), 1);
  QVERIFY(lyrics->isLineTimed());
  QCOMPARE(describe(lyrics->lines), lines);
  QVERIFY(lyrics->lines.first().words.isEmpty());
}

void PlaybackTest::krcParse_data() {
  QTest::addColumn<QString>("krc");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QStringList>("words");  // of the first lyric line
  QTest::newRow("one-character words") << "[ti:K]\n[1000,2000](0,300)H(300,200)i" << QStringList{"0+0 K", "1000+2000 Hi"}
                                       << QStringList{"H:300", "i:200"};
  QTest::newRow("longer words get a space") << "[ti:K]\n[0,900](0,300)One (300,300)two"
                                            << QStringList{"0+0 K", "0+900  One  two"}
                                            << QStringList{"One :300", "two:300"};
  QTest::newRow("extra and spaces in pairs") << "[ti:K]\n[5,10,7]text before(0 , 40)ab"
                                             << QStringList{"0+0 K", "5+10  ab"} << QStringList{"ab:40"};
  QTest::newRow("sorted, bad tag dropped") << "[ti:K]\n[3000,10](0,1)b\n[x,10](0,1)bad\n[1000,10](0,1)a"
                                           << QStringList{"0+0 K", "1000+10 a", "3000+10 b"} << QStringList{"a:1"};
  QTest::newRow("line without words") << "[ti:K]\n[1000,500]plain" << QStringList{"0+0 K", "1000+500 "}
                                      << QStringList{};
}

void PlaybackTest::krcParse() {
  QFETCH(QString, krc);
  QFETCH(QStringList, lines);
  QFETCH(QStringList, words);
  service::LrcManager* lyrics = wired_->lrcManager;
  emit lyrics->setLyrics(QStringLiteral("[00:01.00]ignored"), krc);
  QVERIFY(lyrics->isWordTimed());
  QCOMPARE(describe(lyrics->lines).mid(1), lines.mid(1));
  QCOMPARE(describeWords(lyrics->lines.at(1)), words);
}

void PlaybackTest::krcSubTextAndOffset() {
  service::LrcManager* lyrics = wired_->lrcManager;
  emit lyrics->setLyrics(QString(),
                         "[-dd]orphan\n[ti:T]\n[ar:A]\n[al:B]\n[re:7]\n[#:h1]\n[dt:d]\n[offset:-100]\n"
                         "[1000,600](0,100)a(100,200)b\n[-dd]second\n[2000,100](0,50)c");
  QCOMPARE(describe(lyrics->lines), (QStringList{"0+0 T - A", "900+600 ab", "1900+100 c"}));
  QCOMPARE(lyrics->lines.at(1).subText, QStringLiteral("second"));
  QCOMPARE(lyrics->lines.at(1).wordsDuration, Q_INT64_C(300));
  QCOMPARE(lyrics->lines.at(2).subText, QString());
  QCOMPARE(lyrics->re, 7);
  QCOMPARE(lyrics->hash, QStringLiteral("h1"));
  QCOMPARE(lyrics->album, QStringLiteral("B"));
  QCOMPARE(lyrics->dt, QStringLiteral("d"));
  QCOMPARE(lyrics->tagOffset, Q_INT64_C(-100));
}

void PlaybackTest::placeholderWords_data() {
  QTest::addColumn<QString>("krc");
  QTest::addColumn<bool>("withTrack");
  QTest::addColumn<QStringList>("words");
  QTest::newRow("time before the first line shared out")
      << "[ti:Ab]\n[ar:Z]\n[1200,10](0,1)x" << true << QStringList{"A:200", "b:200", " :200", "-:200", " :200", "Z:200"};
  QTest::newRow("rounded down") << "[ti:Abc]\n[ar:Z]\n[1000,10](0,1)x" << true
                                << QStringList{"A:142", "b:142", "c:142", " :142", "-:142", " :142", "Z:142"};
  QTest::newRow("no text") << "[1000,10](0,1)x" << false << QStringList{};
  QTest::newRow("no timed line") << "[ti:Song]\n[ar:Singer]" << false << QStringList{};
}

void PlaybackTest::placeholderWords() {
  QFETCH(QString, krc);
  QFETCH(bool, withTrack);
  QFETCH(QStringList, words);
  // Without a player there is no track record to take a title from.
  service::LrcManager lyrics(withTrack ? wired_->mediaPlayer : nullptr);
  emit lyrics.setLyrics(QString(), krc);
  QVERIFY(lyrics.isWordTimed());
  QVERIFY(!lyrics.lines.isEmpty());
  QCOMPARE(describeWords(lyrics.lines.first()), words);
  lyrics.lineAt(0);
  QCOMPARE(lyrics.currentIndex, 0);
}

void PlaybackTest::lineLookup_data() {
  QTest::addColumn<qint64>("offset");
  QTest::addColumn<qint64>("position");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("next");
  // Lines: placeholder at 0, a at 1000, b at 2000, c at 3000.
  QTest::newRow("before 0") << Q_INT64_C(0) << Q_INT64_C(-5) << -1 << "" << "T - R";
  QTest::newRow("placeholder") << Q_INT64_C(0) << Q_INT64_C(999) << 0 << "T - R" << "a";
  QTest::newRow("exact start") << Q_INT64_C(0) << Q_INT64_C(1000) << 1 << "a" << "b";
  QTest::newRow("second to last") << Q_INT64_C(0) << Q_INT64_C(2500) << 2 << "b" << "c";
  QTest::newRow("last") << Q_INT64_C(0) << Q_INT64_C(99999) << 3 << "c" << "";
  QTest::newRow("player offset") << Q_INT64_C(1000) << Q_INT64_C(2500) << 1 << "a" << "b";
}

void PlaybackTest::lineLookup() {
  QFETCH(qint64, offset);
  QFETCH(qint64, position);
  QFETCH(int, index);
  QFETCH(QString, current);
  QFETCH(QString, next);
  service::LrcManager* lyrics = wired_->lrcManager;
  emit lyrics->setLyrics("[ti:T]\n[ar:R]\n[00:03.00]c\n[00:01.00]a\n[00:02.00]b", QString());
  emit lyrics->setOffset(offset);
  const service::LrcElement line = lyrics->lineAt(position);
  emit lyrics->setOffset(0);
  QCOMPARE(lyrics->currentIndex, index);
  QCOMPARE(line.text, current);
  QCOMPARE(lyrics->currentLine().text, current);
  QCOMPARE(lyrics->nextLine().text, next);
}

void PlaybackTest::lyricStates() {
  service::LrcManager* lyrics = wired_->lrcManager;
  QSignalSpy updated(lyrics, &service::LrcManager::onLrcUpdated);
  emit lyrics->setLyrics("[ti:T]\n[00:01.00]a", QString());
  lyrics->lineAt(1500);
  QCOMPARE(lyrics->currentIndex, 1);

  // Empty texts: a warning, the old lines stay, the windows are still told.
  QTest::ignoreMessage(QtWarningMsg, "[LrcManager]::setLyrics() lyrics is empty");
  emit lyrics->setLyrics(QString(), QString());
  QCOMPARE(updated.count(), 2);
  QVERIFY(lyrics->isLineTimed());
  QCOMPARE(lyrics->lines.size(), 2);

  // Text without a time tag.
  emit lyrics->setLyrics(QStringLiteral("just words\n[01:00.00]not at zero"), QString());
  QVERIFY(lyrics->isUntimed());
  QVERIFY(lyrics->hasNoTimedLines());
  QVERIFY(lyrics->lines.isEmpty());
  QCOMPARE(lyrics->lineAt(60000).text, QString());
  QCOMPARE(lyrics->currentIndex, -1);

  // A DJ programme without a title takes the track's names.
  wired_->mediaPlayer->setInfo({{"songName", "Show"}, {"artistName", "Host"}, {"albumName", "Series"}});
  emit lyrics->setIsDj();
  QVERIFY(lyrics->hasNoTimedLines());
  QVERIFY(!lyrics->isUntimed());
  QCOMPARE(lyrics->placeholderLine().text, QStringLiteral("Show - Host"));
  QCOMPARE(lyrics->album, QStringLiteral("Series"));
  QCOMPARE(lyrics->lineAt(1000).text, QString());
  emit lyrics->setIsLightMusic();
  QCOMPARE(lyrics->flags, service::LyricFlags::LightMusic);
  emit lyrics->setLrcEmpty();
  QCOMPARE(lyrics->flags, service::LyricFlags::Empty);
  QCOMPARE(updated.count(), 6);
  QCOMPARE(lyrics->currentLine().text, QString());
}

void PlaybackTest::garbageLyrics_data() {
  QTest::addColumn<QString>("lrc");
  QTest::addColumn<QString>("krc");
  QTest::addColumn<bool>("warns");
  QTest::newRow("brackets only") << "[00:[[]]]][\n[00:" << QString() << false;
  QTest::newRow("huge numbers") << "[00:99999999999999999999.5]x\n[99999999999:1]y" << QString() << false;
  QTest::newRow("binary") << QString::fromLatin1("\x01[00:\x02\xff]\x7f\n\\n\\n[") << QString() << false;
  QTest::newRow("krc garbage") << QString() << "[,,,](1,2)\n[1,2,3,4](x,1)\n[-dd]\n[0,0](1,99999999999999999999999)w"
                               << true;
  QTest::newRow("krc unclosed") << QString() << "[1000,200(0,1)a\n(0,1)b" << false;
}

void PlaybackTest::garbageLyrics() {
  QFETCH(QString, lrc);
  QFETCH(QString, krc);
  QFETCH(bool, warns);
  service::LrcManager* lyrics = wired_->lrcManager;
  if (warns) {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid word_element")));
  }
  emit lyrics->setLyrics(lrc, krc);
  // Whatever was parsed is sorted behind the placeholder and can be looked up anywhere.
  for (int i = 2; i < lyrics->lines.size(); ++i) {
    QVERIFY(lyrics->lines.at(i - 1).begin <= lyrics->lines.at(i).begin);
  }
  for (qint64 position : {Q_INT64_C(-1), Q_INT64_C(0), Q_INT64_C(1000), Q_INT64_C(1) << 40}) {
    lyrics->lineAt(position);
    QVERIFY(lyrics->currentIndex >= -1 && lyrics->currentIndex < lyrics->lines.size());
    lyrics->nextLine();
    lyrics->currentLine();
  }
  lyrics->placeholderLine();
}

TG_TEST_MAIN_APP(PlaybackTest)
#include "test_playback.moc"
