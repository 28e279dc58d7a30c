// Throughput of one 200 MB song download through the download manager (with its
// resume record rewritten for every chunk) against curl fetching the same URL from the
// same local server in the same run. Prints both rates and their ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "service/download_manager.h"
#include "service/storage_manager.h"

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
constexpr int kRounds = 2;

double mbPerSecond(qint64 bytes, qint64 ms) {
  return ms > 0 ? (bytes / 1048576.0) / (ms / 1000.0) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  Application app(argc, argv);
  Managers managers;
  ManagerWiring wiring(managers, nullptr, nullptr);
  QTextStream out(stdout);

  const QString served = home.filePath(QStringLiteral("served"));
  QDir().mkpath(served);
  {
    QFile file(served + QStringLiteral("/big.mp3"));
    if (!file.open(QIODevice::WriteOnly)) {
      return 1;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < kFileSize; written += block.size()) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      file.write(block);
    }
  }

  QProcess server;
  server.start(QStringLiteral("python3"), {QStringLiteral(TG_HTTP_SERVER_SCRIPT), QStringLiteral("--root"), served});
  if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
    out << "server did not start\n";
    return 1;
  }
  const QByteArray first = server.readLine().trimmed();
  const QString url = QStringLiteral("http://127.0.0.1:%1/big.mp3").arg(QString::fromLatin1(first.mid(5)));
  // The server logs each request on stdout; nothing here needs it.
  QObject::connect(&server, &QProcess::readyReadStandardOutput, [&server] { server.readAllStandardOutput(); });

  wiring.create({ManagerId::downloadManager});
  const QString downloads = home.filePath(QStringLiteral("downloads"));
  QDir().mkpath(downloads);
  emit managers.storageManager->init(downloads, 1.0);
  while (managers.storageManager->getDownloadDir().absolutePath() != downloads) {
    QThread::msleep(1);
  }

  qint64 best_curl_ms = 0;
  qint64 best_own_ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    const QString curl_target = home.filePath(QStringLiteral("curl.out"));
    QElapsedTimer timer;
    timer.start();
    const int curl_result = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"),
                                                                     curl_target, url});
    const qint64 curl_ms = timer.elapsed();
    QFile::remove(curl_target);
    if (curl_result != 0) {
      out << "curl failed\n";
      return 1;
    }

    const QString id = QStringLiteral("bench-%1").arg(round);
    bool done = false;
    bool failed = false;
    QMetaObject::Connection progress = QObject::connect(
        managers.downloadManager, &service::DownloadManager::onProcess, &app,
        [&](const QString& task_id, const QVariantMap& report) {
          if (task_id == id && report.value(QStringLiteral("islast")).toInt() == 1) {
            done = true;
          }
        });
    QMetaObject::Connection error = QObject::connect(managers.downloadManager, &service::DownloadManager::onError, &app,
                                                     [&](const QString& task_id) { failed = task_id == id; });
    timer.restart();
    emit managers.downloadManager->download({{QStringLiteral("id"), id},
                                        {QStringLiteral("url"), url},
                                        {QStringLiteral("rel_path"), QStringLiteral("big-%1.mp3").arg(round)}});
    while (!done && !failed) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    const qint64 own_ms = timer.elapsed();
    QObject::disconnect(progress);
    QObject::disconnect(error);
    if (failed || QFileInfo(downloads + QStringLiteral("/big-%1.mp3").arg(round)).size() != kFileSize) {
      out << "download failed\n";
      return 1;
    }
    QFile::remove(downloads + QStringLiteral("/big-%1.mp3").arg(round));
    if (round == 0 || curl_ms < best_curl_ms) best_curl_ms = curl_ms;
    if (round == 0 || own_ms < best_own_ms) best_own_ms = own_ms;
    out << "round " << round << ": curl " << curl_ms << " ms, download manager " << own_ms << " ms\n";
  }

  const double curl_rate = mbPerSecond(kFileSize, best_curl_ms);
  const double own_rate = mbPerSecond(kFileSize, best_own_ms);
  out << QString::asprintf("curl: %.1f MB/s, download manager: %.1f MB/s, ratio (ours / curl): %.2f\n", curl_rate,
                           own_rate, curl_rate > 0 ? own_rate / curl_rate : 0.0);
  out.flush();

  server.closeWriteChannel();
  server.waitForFinished(5000);
  wiring.destroy();
  return 0;
}
