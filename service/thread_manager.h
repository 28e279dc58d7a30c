#pragma once

#include <QObject>

#include <array>

class QThread;

namespace service {

// Owns the five worker threads on which the slow services run, each with its own
// event loop. The wiring place moves each service onto its thread after creating it.
class ThreadManager : public QObject {
  Q_OBJECT

 public:
  ThreadManager();
  ~ThreadManager() override;

  // What becomes of the object's thread when the object is deleted.
  enum class HomeThread {
    // The thread is asked to finish and waited for (at shut-down, for a manager).
    Stop,
    // The thread goes on serving the other objects on it (a helper object).
    KeepRunning,
  };

  // The one way to delete an object that may live on another thread: never while a
  // slot of it runs there. Objects on the calling thread or on a thread that has ended
  // are deleted at once, and so are those on the main thread with Stop. Otherwise:
  // - Stop: the object's thread is asked to finish and waited for (at most timeout_ms),
  //   then the object is deleted here. When the thread does not finish in time the
  //   object is left alone (never deleted under a running slot) and false is returned.
  // - KeepRunning: the object is deleted on its own thread once the slot in hand has
  //   returned, and that is waited for at most timeout_ms (-1: without limit, 0: not
  //   at all); false when the wait ran out, the deletion then happens later there.
  static bool deleteObject(QObject* object, int timeout_ms, HomeThread home = HomeThread::Stop);

  QThread* downloadThread = nullptr;
  QThread* mediaCacheThread = nullptr;
  QThread* backgroundThread = nullptr;
  QThread* storageThread = nullptr;
  QThread* libraryThread = nullptr;

 private:
  QThread* startThread(int priority);
  std::array<QThread**, 5> threadMembers();
};

}  // namespace service
