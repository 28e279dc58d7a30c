#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include "service/download_manager.h"
#include "tests/common/http_test_server.h"

namespace tests {
class WiredManagers;
}

// The storage tests, split by class over the test_*.cpp files of this folder.
namespace storage_test {

constexpr int kWaitMs = 30000;

QByteArray randomBytes(int size);
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// A download task as the page sends it.
QVariantMap task(const QString& id, const QUrl& url, const QString& rel_path);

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

}  // namespace storage_test

class StorageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  // test_storage.cpp: downloads, storage manager, page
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

  // test_storage.cpp, continued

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
  QString tempPathOf(const QString& rel_path) const;
  QStringList transfers(const QString& file);

  QTemporaryDir root_;
  QString serve_dir_;
  QString download_dir_;
  tests::HttpTestServer server_;
  QByteArray song_;
  tests::WiredManagers* wired_ = nullptr;
  storage_test::DownloadEvents* events_ = nullptr;
  storage_test::Recorder* storage_events_ = nullptr;
  int counter_ = 0;
};
