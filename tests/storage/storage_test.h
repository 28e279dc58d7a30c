/*
 * Shared by every storage test source: file and data helpers, objects that record signals, and the
 * StorageTest class. DownloadEvents and Recorder connect to the managers with themselves as the
 * context object, so their lambdas run on the test's thread. The tests then poll the stored
 * reports with QTRY macros. task builds the map the download manager's download signal takes, and
 * makeSong and makeImage create media files on disk for the tests that need them.
 */
#pragma once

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

namespace storage_test {

// Timeout for the QTRY waits, long enough for a full download from the local server.
constexpr int kWaitMs = 30000;

extern const bool g_scheme_registered;

inline QByteArray randomBytes(int size) {
  QByteArray data(size, Qt::Uninitialized);
  auto* words = reinterpret_cast<quint32*>(data.data());
  // The generator is seeded with the size, so the same size gives the same bytes in every run.
  QRandomGenerator generator(static_cast<quint32>(size));
  generator.fillRange(words, size / 4);
  return data;
}

inline bool writeFile(const QString& path, const QByteArray& data) {
  file_util::EnsureParentDir(path);
  QFile file(path);
  // Opening with Truncate replaces any older content. The result is true only when the file opened
  // and every byte was written.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as an empty array, so a missing file is only caught when
  // non-empty content is expected.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These keys are the ones the download manager's download signal reads. The md5 entry is the same
// for every task.
inline QVariantMap task(const QString& id, const QUrl& url, const QString& rel_path) {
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
    // A task counts as finished only when its latest report has islast set to 1. An error report
    // does not set it.
    return !list.isEmpty() && list.last().value(QStringLiteral("islast")).toInt() == 1;
  }
  qint64 lastDown(const QString& id) const {
    const QList<QVariantMap> list = reports.value(id);
    // -1 means no report yet. It can never equal a stall point, so a QTRY comparison keeps
    // waiting.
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
    // Each argument of the signal is wrapped in a QVariant, whatever the signal's signature, and
    // appended under name as one list per emission.
    connect(sender, signal, this, [this, name](auto... args) { events[name].append({QVariant::fromValue(args)...}); });
  }
  // Returns an empty list when name was never recorded, because QList::value gives a default value
  // for an index out of range.
  QVariantList last(const QString& name) const { return events.value(name).value(events.value(name).size() - 1); }
  int count(const QString& name) const { return events.value(name).size(); }

  QHash<QString, QList<QVariantList>> events;
};

// A short MP3 made by sox, with the marked comment (written by metadata) when comment
// is not empty.
inline bool makeSong(const service::MediaMetadata* metadata, const QString& path, const QString& comment) {
  file_util::EnsureParentDir(path);
  // sox writes 0.3 seconds of a 440 Hz sine wave, mono at 44100 Hz, straight to path. Any non-zero
  // exit status, including a failure to start sox, counts as failure.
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
  // Only the title and the comment are set before metadata writes the tags into the new file.
  return metadata->writeMpegTags(path, tags);
}

inline bool makeImage(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // The format is forced to PNG, so the saved file is PNG whatever extension the path has.
  return image.save(path, "PNG");
}

}  // namespace storage_test

// The helpers above, by their plain names in every source of this program.
using namespace storage_test;

// The storage tests, one source per class under test (test_*.cpp of this folder); the page
// objects' own (native::Storage, with native::Download) are in test_storage.cpp.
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
  // test_download_worker.cpp: the resume record against the partial file
  void partialLongerThanRecordIsCut();
  void recordTrailsDataAtMostOnceASecond();
  void silentServerIsGivenUp();
  void initClampsCacheCapacity_data();
  void initClampsCacheCapacity();
  void deletionsInDownloadFolderReported();
  void storedTextFiles();
  void storedFilePathsStayInside_data();
  void storedFilePathsStayInside();
  void sidecarLyricsReadByAbsolutePath();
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
  // The partial file of a download. Its resume record sits beside it with ".info" added and holds
  // md5, total-size and downloaded-size.
  QString tempPathOf(const QString& rel_path) const;
  // One entry per transfer of file logged by the server, in the form "whole 200" or "bytes=N-
  // status", where N is the range start.
  QStringList transfers(const QString& file);

  // download_dir_'s "out" link points at this folder, so a file escaping through the link would
  // appear here.
  QTemporaryDir root_;
  QString serve_dir_;
  // Final paths are formed as this folder, a "/", then the task's rel_path.
  QString download_dir_;
  tests::HttpTestServer server_;
  // The content the server sends for song.mp3, which every finished download must match.
  QByteArray song_;
  tests::WiredManagers* wired_ = nullptr;
  DownloadEvents* events_ = nullptr;
  Recorder* storage_events_ = nullptr;
  // Test ids include this number, so tasks from different data rows do not share an id.
  int counter_ = 0;
};
