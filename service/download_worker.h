#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>

#include "service/download_song_info.h"
#include "service/download_task.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace service {

// Downloads one song at a time into a partial file in the temporary-files folder,
// keeps a resume record beside it, reports progress every second and moves the file
// to its final name when it is complete. Created and driven by DownloadManager on its
// thread.
class DownloadWorker : public QObject {
  Q_OBJECT

 public:
  enum State {
    kStateCancel = 0,
    kStateDownloading = 1,
    kStatePause = 2,
    kStateIdle = 3,
    kStateError = 4,
  };

  DownloadWorker();
  ~DownloadWorker() override;

  bool isIdle() const;
  // A transfer (or size probe) that receives nothing for this long is given up, keeping
  // what arrived for a resume; 60 s unless set. Any thread.
  void setTransferTimeout(int timeout_ms);

 signals:
  void onCanceled(QString task_id);
  void onError(QString id);
  void onProcess(QString id, QVariantMap result);
  // Declared for the manager's forwarding; a worker reports completion through the
  // last progress report instead.
  void onDownloaded(QString id);

  void cancel(QString task_id);
  void init();
  void pause(QString task_id);
  void start(DownloadTask task);

 private slots:
  void handleCancel(QString task_id);
  void handleFinished();
  void handleInit();
  void handlePause(QString task_id);
  void handleReadyRead();
  void handleRequestRemoteFileSize();
  void handleDownload(DownloadTask task);
  void handleTimeout();

 private:
  void doStartDownload(const DownloadTask& task);
  void requestRemoteFileSize();
  void prepareDownload(qint64 size, bool probe_has_whole_file);
  bool keepRecordedPart();
  void startDownload(bool reuse_probe);
  bool checkTransferStatus();
  void readAvailable();
  void consumeData(const char* data, qint64 count);
  void saveRecordIfDue();
  void saveRecord();
  void endTransfer();
  void reportProgress(bool force);
  bool finishDownload();
  void stopTransfer(bool save_record);
  void dropReply();
  void errorExit();

  int state_ = kStateIdle;
  DownloadTask task_;
  DownloadSongInfo song_info_;
  QFile* data_file_ = nullptr;
  QNetworkAccessManager* network_manager_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  QNetworkRequest* request_ = nullptr;
  QTimer* timer_ = nullptr;
  qint64 bytes_since_report_ = 0;
  // True while reply_ is the size probe rather than the transfer.
  bool probing_ = false;
  // True once the transfer's answer has been checked against the range asked for.
  bool transfer_checked_ = false;
  // The downloaded size the record file holds now (-1: none written for this part),
  // and the time since it was written.
  qint64 recorded_size_ = -1;
  QElapsedTimer record_clock_;
  // Counts the replies ended, so that a flush finishing late knows its transfer is over.
  quint64 transfer_serial_ = 0;
  bool flush_running_ = false;
  QByteArray copy_buffer_;
  std::atomic<int> transfer_timeout_ms_;
};

}  // namespace service
