#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the main thread (self-pipe), so that the
// program shuts down through its ordinary path.
class UnixSignalWatcher : public QObject {
  Q_OBJECT

 public:
  explicit UnixSignalWatcher(QObject* parent = nullptr);
  ~UnixSignalWatcher() override;

 signals:
  void terminationRequested(int signal_number);

 private:
  void readSignal();

  QSocketNotifier* notifier_ = nullptr;
};
