#pragma once

#include <QObject>

#include <array>

class QThread;

namespace service {

// Owns the five worker threads on which the slow services run, each with its own
// event loop. Services move themselves onto them in their constructors.
class ThreadManager : public QObject {
  Q_OBJECT

 public:
  ThreadManager();
  ~ThreadManager() override;

  // Deletes an object that may live on a worker thread. The object's thread is asked to
  // finish and waited for (at most timeout_ms) first, so that no slot of the object is
  // running while it is deleted. When the thread does not finish in time the object is
  // left alone (never deleted under a running slot) and false is returned.
  static bool deleteObject(QObject* object, int timeout_ms);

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
