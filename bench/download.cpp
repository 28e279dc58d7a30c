// Throughput of one song download through the download manager against curl making the
// same requests to the same local server, side by side in each round (the order of the
// two alternates). The server streams the file from the page cache (sendfile), so that
// neither side waits for it. Each round logs the program's requests at the server and
// curl replays exactly those (same Range headers), into the same file system.
// Every run starts with no dirty data waiting for the disk (sync), so that one side's
// write-back does not slow the other down; the program's flushes of the partial file
// before each resume record (at most once a second) count in its time.
// Prints both rates per round, min/median/max of the ratio, and last the median ratio:
// the program's throughput over curl's (1 is curl's speed, higher is better).
// Usage: bench_download [size in MiB, default 1024] [rounds, default 5]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#include <unistd.h>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "service/download_manager.h"
#include "service/storage_manager.h"

namespace {

double mbPerSecond(qint64 bytes, qint64 ms) {
  return ms > 0 ? (bytes / 1048576.0) / (ms / 1000.0) : 0.0;
}

// The tests' HTTP server with its request log.
class Server {
 public:
  bool start(const QString& root) {
    process_.start(QStringLiteral("python3"), {QStringLiteral(TG_HTTP_SERVER_SCRIPT), QStringLiteral("--root"), root});
    if (!process_.waitForStarted() || !process_.waitForReadyRead(20000)) {
      return false;
    }
    port_ = process_.readLine().trimmed().mid(5).toInt();
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      pending_ += process_.readAllStandardOutput();
      int end;
      while ((end = pending_.indexOf('\n')) >= 0) {
        log_.append(QJsonDocument::fromJson(pending_.left(end)).object());
        pending_.remove(0, end + 1);
      }
    });
    return port_ > 0;
  }
  void stop() {
    process_.closeWriteChannel();
    process_.waitForFinished(5000);
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
  // The Range headers of the logged requests ("" for none), waiting up to 5 s for count.
  QStringList ranges(int count) {
    QElapsedTimer timer;
    timer.start();
    while (log_.size() < count && timer.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QStringList result;
    for (const QJsonObject& entry : qAsConst(log_)) {
      result.append(entry.value(QStringLiteral("range")).toString());
    }
    return result;
  }
  void clearLog() { log_.clear(); }

 private:
  QProcess process_;
  int port_ = 0;
  QByteArray pending_;
  QList<QJsonObject> log_;
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  Application app(argc, argv);
  Managers managers;
  ManagerWiring wiring(managers, nullptr, nullptr);
  QTextStream out(stdout);
  const QStringList args = QCoreApplication::arguments();
  const qint64 file_size = (args.size() > 1 ? args.at(1).toLongLong() : 1024) * 1024 * 1024;
  const int rounds = args.size() > 2 ? args.at(2).toInt() : 5;

  const QString served = home.filePath(QStringLiteral("served"));
  QDir().mkpath(served);
  {
    QFile file(served + QStringLiteral("/big.mp3"));
    if (!file.open(QIODevice::WriteOnly)) {
      return 1;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < file_size; written += block.size()) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      file.write(block);
    }
  }
  Server server;
  if (!server.start(served)) {
    out << "server did not start\n";
    return 1;
  }
  const QString url = server.url(QStringLiteral("/big.mp3"));

  wiring.create({ManagerId::downloadManager});
  const QString downloads = home.filePath(QStringLiteral("downloads"));
  QDir().mkpath(downloads);
  emit managers.storageManager->init(downloads, 1.0);
  while (managers.storageManager->getDownloadDir().absolutePath() != downloads) {
    QThread::msleep(1);
  }

  // One download through the manager; its time in ms and the requests it made, or -1.
  auto runOwn = [&](int round, QStringList* requests) -> qint64 {
    const QString id = QStringLiteral("bench-%1").arg(round);
    const QString target = downloads + QStringLiteral("/big-%1.mp3").arg(round);
    bool done = false;
    bool failed = false;
    QMetaObject::Connection progress = QObject::connect(
        managers.downloadManager, &service::DownloadManager::onProcess, &app,
        [&](const QString& task_id, const QVariantMap& report) {
          done = done || (task_id == id && report.value(QStringLiteral("islast")).toInt() == 1);
        });
    QMetaObject::Connection error = QObject::connect(managers.downloadManager, &service::DownloadManager::onError, &app,
                                                     [&](const QString& task_id) { failed = task_id == id; });
    server.clearLog();
    ::sync();
    QElapsedTimer timer;
    timer.start();
    emit managers.downloadManager->download({{QStringLiteral("id"), id},
                                        {QStringLiteral("url"), url},
                                        {QStringLiteral("rel_path"), QFileInfo(target).fileName()}});
    while (!done && !failed) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    const qint64 ms = timer.elapsed();
    QObject::disconnect(progress);
    QObject::disconnect(error);
    const bool complete = !failed && QFileInfo(target).size() == file_size;
    QFile::remove(target);
    *requests = server.ranges(1);
    return complete ? ms : -1;
  };
  // curl making the given requests one after the other; its time in ms, or -1.
  auto runCurl = [&](const QStringList& requests) -> qint64 {
    server.clearLog();
    const QString target = downloads + QStringLiteral("/curl.out");
    ::sync();
    QElapsedTimer timer;
    timer.start();
    for (const QString& range : requests) {
      QStringList curl_args{QStringLiteral("-s"), QStringLiteral("-o"), target};
      if (!range.isEmpty()) {
        curl_args << QStringLiteral("-H") << QStringLiteral("Range: ") + range;
      }
      if (QProcess::execute(QStringLiteral("curl"), curl_args << url) != 0) {
        return -1;
      }
    }
    const qint64 ms = timer.elapsed();
    const bool complete = QFileInfo(target).size() == file_size;
    QFile::remove(target);
    // Its requests are logged before the next run begins.
    server.ranges(requests.size());
    return complete ? ms : -1;
  };

  // A first download, not counted, learns the requests the program makes and warms the
  // page cache and the connection set-up on both sides.
  QStringList requests;
  if (runOwn(-1, &requests) < 0 || runCurl(requests) < 0) {
    out << "warm-up download failed\n";
    return 1;
  }
  out << "program's requests per download: " << requests.size() << " (Range: "
      << (requests.join(QStringLiteral(", ")).isEmpty() ? QStringLiteral("none") : requests.join(QStringLiteral(", ")))
      << ")\n";

  QList<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    qint64 own_ms = 0;
    qint64 curl_ms = 0;
    QStringList own_requests;
    if (round % 2 == 0) {
      curl_ms = runCurl(requests);
      own_ms = runOwn(round, &own_requests);
    } else {
      own_ms = runOwn(round, &own_requests);
      curl_ms = runCurl(requests);
    }
    if (own_ms < 0 || curl_ms < 0 || own_requests != requests) {
      out << "round " << round << " failed: program " << own_ms << " ms, curl " << curl_ms << " ms, requests "
          << own_requests.join(QLatin1Char('|')) << "\n";
      return 1;
    }
    const double own_rate = mbPerSecond(file_size, own_ms);
    const double curl_rate = mbPerSecond(file_size, curl_ms);
    ratios.append(own_rate / curl_rate);
    out << QString::asprintf("round %d: curl %lld ms (%.0f MB/s), download manager %lld ms (%.0f MB/s), ratio %.2f\n",
                             round, curl_ms, curl_rate, own_ms, own_rate, ratios.last());
    out.flush();
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios.at(ratios.size() / 2);
  out << QString::asprintf("%lld MiB, %d rounds: ratio min %.2f / median %.2f / max %.2f\n", file_size >> 20, rounds,
                           ratios.first(), median, ratios.last());
  out << QString::asprintf("download manager throughput over curl's (higher is better): ratio %.2f\n", median);
  out.flush();

  server.stop();
  wiring.destroy();
  return 0;
}
