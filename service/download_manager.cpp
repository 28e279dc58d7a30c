#include "service/download_manager.h"

#include <QDebug>
#include <QDir>
#include <QMetaType>
#include <QThread>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "service/download_task.h"
#include "service/download_worker.h"
#include "service/storage_manager.h"

namespace service {

namespace {

// The absolute path of rel_path inside the download folder, or an empty text when the
// path would leave that folder, once cleaned or through a link. A leading "/" counts as relative: the
// workers report renamed downloads in that form.
QString resolveInDownloadDir(const QDir& download_dir, const QString& rel_path) {
  return file_util::ResolveInsideFolder(download_dir.absolutePath(), rel_path, false);
}

}  // namespace

DownloadManager::DownloadManager() {
  qRegisterMetaType<DownloadTask>("DownloadTask");
  setObjectName(QStringLiteral("download_manager"));
  connect(this, &DownloadManager::download, this, &DownloadManager::handleDownload);
}

void DownloadManager::setStorageManager(StorageManager* storage) {
  storage_ = storage;
}

DownloadManager::~DownloadManager() {
  deleteWorkers();
}

int DownloadManager::workerCount() const {
  return workers_.size();
}

void DownloadManager::setTransferTimeout(int timeout_ms) {
  transfer_timeout_ms_ = timeout_ms;
  // The workers live on the download thread: the change reaches them there.
  QMetaObject::invokeMethod(this, [this, timeout_ms] {
    for (DownloadWorker* worker : qAsConst(workers_)) {
      worker->setTransferTimeout(timeout_ms);
    }
  });
}

void DownloadManager::deleteWorkers() {
  qDeleteAll(workers_);
  workers_.clear();
}

void DownloadManager::handleDownload(QVariantMap task_info) {
  qRegisterMetaType<DownloadTask>("DownloadTask");
  DownloadTask task;
  task.id = task_info.value(QStringLiteral("id")).toString();
  task.url = task_info.value(QStringLiteral("url")).toString();
  task.rel_path = task_info.value(QStringLiteral("rel_path")).toString();
  task.pre_path = task_info.value(QStringLiteral("pre_path")).toString();
  task.md5 = task_info.value(QStringLiteral("md5")).toString();

  StorageManager* storage = storage_;
  if (!base::HasPeer(storage, "DownloadManager", "storage manager")) {
    qCritical() << "[DownloadManager]::download() no storage manager for task:" << task.id;
    emit onError(task.id);
    return;
  }
  // Both paths must stay inside the download folder; a task that names a place
  // outside it is refused before anything is created on disk.
  bool paths_ok = true;
  if (!task.rel_path.isEmpty()) {
    task.file_path = resolveInDownloadDir(storage->getDownloadDir(), task.rel_path);
    paths_ok = !task.file_path.isEmpty();
  }
  if (!task.pre_path.isEmpty()) {
    task.pre_file_path = resolveInDownloadDir(storage->getDownloadDir(), task.pre_path);
    paths_ok = paths_ok && !task.pre_file_path.isEmpty();
  }
  if (task.id.isEmpty() || task.url.isEmpty() || task.rel_path.isEmpty() || !paths_ok) {
    qCritical() << "[DownloadManager]::download() invalid task:" << task.id;
    emit onError(task.id);
    return;
  }
  file_util::EnsureParentDir(task.file_path);
  task.temp_path = storage->getTempFilepath(task.file_path);

  for (DownloadWorker* worker : qAsConst(workers_)) {
    if (worker->isIdle()) {
      emit worker->start(task);
      return;
    }
  }

  auto* worker = new DownloadWorker();
  if (transfer_timeout_ms_ >= 0) {
    worker->setTransferTimeout(transfer_timeout_ms_);
  }
  workers_.append(worker);
  emit worker->init();
  connect(worker, &DownloadWorker::onCanceled, this, &DownloadManager::onCanceled);
  connect(worker, &DownloadWorker::onDownloaded, this, &DownloadManager::onDownloaded);
  connect(worker, &DownloadWorker::onError, this, &DownloadManager::onError);
  connect(worker, &DownloadWorker::onProcess, this, &DownloadManager::onProcess);
  connect(this, &DownloadManager::cancel, worker, &DownloadWorker::cancel);
  connect(this, &DownloadManager::pause, worker, &DownloadWorker::pause);
  emit worker->start(task);
}

}  // namespace service
