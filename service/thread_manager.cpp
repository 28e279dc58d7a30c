#include "service/thread_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace service {

namespace {
// How long the destructor waits for a worker thread that is still busy.
constexpr int kStopTimeoutMs = 5000;
}

ThreadManager::ThreadManager() {
  setObjectName(QStringLiteral("thread_manager"));
  downloadThread = startThread(QThread::NormalPriority);
  mediaCacheThread = startThread(QThread::LowPriority);
  backgroundThread = startThread(QThread::LowestPriority);
  storageThread = startThread(QThread::NormalPriority);
  libraryThread = startThread(QThread::NormalPriority);
}

ThreadManager::~ThreadManager() {
  // Every worker is asked to finish first, so that they wind down together.
  for (QThread** thread : threadMembers()) {
    if (*thread) {
      (*thread)->quit();
    }
  }
  for (QThread** thread : threadMembers()) {
    if (!*thread) {
      continue;
    }
    if ((*thread)->wait(static_cast<unsigned long>(kStopTimeoutMs))) {
      delete *thread;
    } else {
      // Deleting a running thread would abort the process; leave it to the OS.
      qCritical() << "[ThreadManager]::~ThreadManager() worker thread did not stop in time";
    }
    *thread = nullptr;
  }
}

std::array<QThread**, 5> ThreadManager::threadMembers() {
  return {&downloadThread, &mediaCacheThread, &backgroundThread, &storageThread, &libraryThread};
}

bool ThreadManager::deleteObject(QObject* object, int timeout_ms, HomeThread home_policy) {
  if (!object) {
    return true;
  }
  QThread* home = object->thread();
  // The main thread's loop is never stopped from here: with Stop, an object on it is
  // deleted at once.
  const QThread* main_thread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
  const bool main_thread_kept = home == main_thread && home_policy == HomeThread::Stop;
  if (!home || home == QThread::currentThread() || main_thread_kept || !home->isRunning()) {
    delete object;
    return true;
  }
  if (home_policy == HomeThread::KeepRunning) {
    // Deleted by its own thread's loop, after the slot in hand; the semaphore outlives
    // this call when the wait runs out.
    auto done = std::make_shared<QSemaphore>();
    QObject::connect(object, &QObject::destroyed, [done] { done->release(); });
    object->deleteLater();
    if (timeout_ms == 0) {
      return false;
    }
    if (timeout_ms < 0) {
      done->acquire();
      return true;
    }
    return done->tryAcquire(1, timeout_ms);
  }
  home->quit();
  if (!home->wait(static_cast<unsigned long>(timeout_ms))) {
    qCritical() << "[ThreadManager]::deleteObject() thread still busy, not deleting" << object->objectName();
    return false;
  }
  delete object;
  return true;
}

QThread* ThreadManager::startThread(int priority) {
  auto* thread = new QThread();
  thread->start(static_cast<QThread::Priority>(priority));
  return thread;
}

}  // namespace service
