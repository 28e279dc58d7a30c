#pragma once

#include <QObject>

class QThread;

namespace service {

// Owns the five worker threads on which the slow services run, each with its own
// event loop. Services move themselves onto them in their constructors.
class ThreadManager : public QObject {
  Q_OBJECT

 public:
  ThreadManager();
  ~ThreadManager() override;

  // Asks every worker thread to finish and waits for each, at most timeout_ms.
  // Called before the managers living on them are deleted, so that no slot of theirs
  // is running then; idempotent.
  void stopThreads(int timeout_ms);

  QThread* downloadThread = nullptr;
  QThread* mediaCacheThread = nullptr;
  QThread* backgroundThread = nullptr;
  QThread* storageThread = nullptr;
  QThread* libraryThread = nullptr;

 private:
  QThread* startThread(int priority);
};

}  // namespace service
