/*
 * Runs a fixed pool of download workers fed from a first-in, first-out queue of (url, filepath)
 * pairs. handleDownload drops pairs that are already busy or queued, answers at once when the
 * target exists, and otherwise queues the pair and dispatches. Each worker result marks its record
 * idle, is passed on, and dispatches again, so the queue drains as workers free up.
 */
#include "service/simple_download_manager.h"

#include <QDebug>
#include <QFile>
#include <QThread>

#include "service/simple_download_worker.h"
#include "service/thread_manager.h"

namespace service {

namespace {

// Worker counts outside 1 to 5 fall back to 3: initWorkers(8) and initWorkers(0) both build three
// workers.
constexpr int kMinWorkers = 1;
constexpr int kMaxWorkers = 5;
constexpr int kFallbackWorkers = 3;

}  // namespace

SimpleDownloadManager::SimpleDownloadManager(QObject* parent) : QObject(parent) {
  connect(this, &SimpleDownloadManager::download, this, &SimpleDownloadManager::handleDownload);
}

SimpleDownloadManager::~SimpleDownloadManager() {
  for (const WorkerRecord& record : workers_) {
    // The workers live on the thread that created them; a transfer may be running there.
    ThreadManager::deleteObject(record.worker, 0, ThreadManager::HomeThread::KeepRunning);
  }
}

void SimpleDownloadManager::initWorkers(int num_workers) {
  if (inited_) {
    qWarning() << "[SimpleDownloadManager]::initWorkers() already inited!";
    return;
  }
  if (num_workers < kMinWorkers || num_workers > kMaxWorkers) {
    qWarning() << "[SimpleDownloadManager]::initWorkers() invalid num_workers:" << num_workers;
    num_workers = kFallbackWorkers;
  }
  inited_ = true;
  for (int i = 0; i < num_workers; ++i) {
    WorkerRecord record;
    record.worker = new SimpleDownloadWorker();
    connect(record.worker, &SimpleDownloadWorker::onDownloaded, this, &SimpleDownloadManager::handleWorkerDownloaded);
    connect(record.worker, &SimpleDownloadWorker::onError, this, &SimpleDownloadManager::handleWorkerError);
    workers_.append(record);
  }
}

// Reaches only workers that already exist, so it does nothing before initWorkers.
void SimpleDownloadManager::setTransferTimeout(int timeout_ms) {
  for (const WorkerRecord& record : workers_) {
    record.worker->setTransferTimeout(timeout_ms);
  }
}

void SimpleDownloadManager::handleDownload(const QString& url, const QString& filepath) {
  if (!inited_) {
    qWarning() << "[SimpleDownloadManager]::handleDownload() workers are not"
               << "initialized!";
    return;
  }
  // Only a busy worker answers for the pair: an idle one keeps its last path.
  for (const WorkerRecord& record : workers_) {
    if (!record.idle && record.url == url && record.filepath == filepath) {
      return;
    }
  }
  // A pair already waiting is merged, and its single answer serves both requests.
  if (tasks_.contains(qMakePair(url, filepath))) {
    return;
  }
  // An existing target is answered without queueing, whatever its content.
  if (QFile::exists(filepath)) {
    emit onDownloaded(url, filepath);
    return;
  }
  tasks_.append(qMakePair(url, filepath));
  dispatchTasks();
}

void SimpleDownloadManager::dispatchTasks() {
  for (WorkerRecord& record : workers_) {
    if (tasks_.isEmpty()) {
      break;
    }
    if (!record.idle) {
      continue;
    }
    // Tasks leave in arrival order, each going to the first idle record in list order.
    const QPair<QString, QString> task = tasks_.takeFirst();
    // The record is marked busy with its pair before the emit. That way an answer given
    // synchronously from inside the call finds this record in markWorkerIdle.
    record.idle = false;
    record.url = task.first;
    record.filepath = task.second;
    emit record.worker->download(task.first, task.second);
  }
}

bool SimpleDownloadManager::markWorkerIdle(const QString& url, const QString& filepath) {
  for (WorkerRecord& record : workers_) {
    // The first busy record holding the pair is freed. With no match nothing changes and the
    // method returns false.
    if (!record.idle && record.url == url && record.filepath == filepath) {
      record.idle = true;
      record.url.clear();
      return true;
    }
  }
  return false;
}

void SimpleDownloadManager::handleWorkerDownloaded(const QString& url, const QString& filepath) {
  markWorkerIdle(url, filepath);
  emit onDownloaded(url, filepath);
  dispatchTasks();
}

void SimpleDownloadManager::handleWorkerError(const QString& url, const QString& filepath) {
  markWorkerIdle(url, filepath);
  emit onError(url, filepath);
  dispatchTasks();
}

}  // namespace service
