/*
 * Header shared by every playback test source. The playback_test namespace holds small helpers for
 * files, shell commands, signal spies and track maps. PlaybackTest lists the slots, whose bodies
 * are spread over several sources. The fields are set once in initTestCase and used by all slots,
 * including one shared media player and its wired managers. Any volume, media or fade state a slot
 * leaves behind carries into the next slot, so several slots reset the volume and call
 * waitForFadesToSettle before returning.
 */
#pragma once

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

// Lets QList<qint64> be held in a QVariant, as QFETCH data and spied signal arguments require.
Q_DECLARE_METATYPE(QList<qint64>)

namespace playback_test {

const QString kGroup = QStringLiteral("ServiceStorage");
const QString kCapacity = QStringLiteral("cache-capacity");
// Upper bound for waits that depend on a volume fade. Loading and seeking use 30000 ms instead.
constexpr int kFadeTimeoutMs = 10000;

// Runs the command through bash -c. It returns true only if the shell finishes within 60 s, exits
// normally and returns code 0, so a timeout or a crash counts as failure.
inline bool runShell(const QString& command) {
  QProcess process;
  process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns an empty array both when the file cannot be opened and when it is empty, so callers
// cannot tell the two apart.
inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and writes the whole array, and returns false on a short write or a failed flush. A
// positive modified_secs also sets the modification time, so a test can make a file look older; 0
// leaves the time the write gave it.
inline bool writeFile(const QString& path, const QByteArray& data, qint64 modified_secs = 0) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush()) {
    return false;
  }
  if (modified_secs > 0) {
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(modified_secs), QFileDevice::FileModificationTime);
  }
  return true;
}

// Collects the first argument of each recorded emission as an int, in emission order.
inline QList<int> intsOf(const QSignalSpy& spy) {
  QList<int> values;
  for (const QList<QVariant>& arguments : spy) {
    values << arguments.at(0).toInt();
  }
  return values;
}

// True if any recorded emission's first argument equals status. value<> only works if the
// MediaStatus type is registered for QVariant.
inline bool hasStatus(const QSignalSpy& spy, QMediaPlayer::MediaStatus status) {
  for (const QList<QVariant>& arguments : spy) {
    if (arguments.at(0).value<QMediaPlayer::MediaStatus>() == status) {
      return true;
    }
  }
  return false;
}

extern const bool g_scheme_registered;

// The answer's payload as the page reads it: the quoted literal's text parsed as JSON.
inline QJsonArray payloadArray(const QString& payload) {
  // Example: a payload of "[1]" (a quoted JSON string) is wrapped as ["[1]"]. The outer array's
  // first element is the text [1], which parses to [1]. A payload that is not a quoted string
  // yields an empty array.
  const QByteArray wrapped = "[" + payload.trimmed().toUtf8() + "]";
  const QJsonArray outer = QJsonDocument::fromJson(wrapped).array();
  return QJsonDocument::fromJson(outer.at(0).toString().toUtf8()).array();
}

inline QStringList tempFilesIn(const QString& dir) {
  // Returns only file names, not paths, and only for files ending in .tmp directly inside dir.
  return QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files);
}

inline QVariantMap localTrack(const QString& path) {
  // Type 0 with a file path, and the same play id for every local track.
  return {{"type", 0}, {"path", path}, {"playId", "p-local"}};
}

inline QVariantMap onlineTrack(const QUrl& url, const QString& song_id, const QString& format = QStringLiteral("mp3")) {
  // Type 4 with a stream URL. The bitrate and md5 are fixed, and the play id is "p-" plus the song
  // id, so song 42 gives p-42.
  return {{"type", 4},      {"musicurl", url.toString()}, {"songId", song_id}, {"bitrate", 128000},
          {"md5", "abc123"}, {"format", format},           {"playId", "p-" + song_id}};
}

}  // namespace playback_test

// The helpers above, by their plain names in every source of this program.
using namespace playback_test;

// The playback tests, one source per class under test (test_*.cpp of this folder).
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
  // The song cache directory, under the program's cache directory.
  QString cacheDir() const { return file_util::GetCacheDir().filePath(QStringLiteral("CachedSongs")); }
  void waitForFadesToSettle();

  // Holds the test files, such as the garbage file of pageAudioPlayerLoadResults, and is removed
  // with the test object.
  QTemporaryDir root_;
  tests::HttpTestServer server_;
  // Path of a local mp3 whose duration the player tests expect to be between 5.5 and 6.5 seconds.
  QString mp3_;
  QString flac_;
  // The bytes the test server returns for blob.bin. The cover cache test compares downloads
  // against them.
  QByteArray blob_;
  // Owned by the test and null until initTestCase creates it.
  tests::WiredManagers* wired_ = nullptr;
};
