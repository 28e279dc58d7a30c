// Song-cache look-up and trimming with 5,000 cached files, against the floor of the
// file-system calls they cannot avoid: one stat for a look-up, one folder listing for a
// trimming pass.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "base/file_util.h"
#include "service/media_player_cache.h"
#include "service/settings_manager.h"
#include "service/storage_manager.h"

namespace {

constexpr int kFiles = 5000;
constexpr int kLookups = 2000;
constexpr qint64 kFileBytes = 1024;

template <typename F>
double averageMicroseconds(int runs, F work) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < runs; ++i) {
    work(i);
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / runs;
}

void trim(service::MediaPlayerCache* cache) {
  QMetaObject::invokeMethod(cache, "handleCacheSongDownloaded", Qt::DirectConnection, Q_ARG(QString, QString()),
                            Q_ARG(QString, QString()));
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  Managers managers;
  ManagerWiring wiring(managers, nullptr, nullptr);
  wiring.create({ManagerId::storageManager});
  // A cache of its own on this thread, trimmed directly.
  auto* cache = new service::MediaPlayerCache;
  cache->setStorageManager(managers.storageManager);
  const QDir dir(file_util::GetCacheDir().filePath(QStringLiteral("CachedSongs")));

  const QByteArray body(kFileBytes, 'x');
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < kFiles; ++i) {
    const QString format = i % 5 == 0 ? QStringLiteral("flac") : QStringLiteral("mp3");
    QFile file(dir.filePath(QStringLiteral("%1-320000-%2.%3").arg(i).arg(file_util::GetStringMd5(QString::number(i)), format)));
    file.open(QIODevice::WriteOnly);
    file.write(body);
    file.flush();
    file.setFileTime(QDateTime::fromSecsSinceEpoch(now - kFiles + i), QFileDevice::FileModificationTime);
  }

  auto md5 = [](int i) { return file_util::GetStringMd5(QString::number(i)); };
  const double stat_floor = averageMicroseconds(kLookups, [&](int i) {
    QFileInfo(dir.filePath(QStringLiteral("%1-320000-%2.mp3").arg(i + 1).arg(md5(i + 1)))).isFile();
  });
  // Every fifth song is a flac copy; the others are mp3 copies.
  auto mp3_index = [](int i) { return (i % (kFiles / 5 * 4)) / 4 * 5 + 1 + i % 4; };
  const double mp3_hit = averageMicroseconds(kLookups, [&](int i) {
    cache->getCachedSongPath(QString::number(mp3_index(i)), QStringLiteral("320000"), md5(mp3_index(i)));
  });
  const double flac_hit = averageMicroseconds(kLookups, [&](int i) {
    const int song = (i * 5) % kFiles;
    cache->getCachedSongPath(QString::number(song), QStringLiteral("320000"), md5(song), QStringLiteral("flac"));
  });
  const double miss = averageMicroseconds(kLookups, [&](int i) {
    cache->getCachedSongPath(QString::number(kFiles + i), QStringLiteral("320000"), md5(i), QStringLiteral("flac"));
  });

  const double list_floor = averageMicroseconds(20, [&](int) {
    dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  });
  // Below the capacity: a pass lists, sizes and dates every file and deletes nothing.
  const double trim_keep = averageMicroseconds(20, [&](int) { trim(cache); });
  // Capacity for all but 500 files: the pass sorts them and deletes the 500 oldest.
  managers.settingsManager->setValue(QStringLiteral("ServiceStorage"), QStringLiteral("cache-capacity"),
                                   QString::number(double((kFiles - 500) * kFileBytes) / 1073741824.0, 'g', 17));
  QElapsedTimer timer;
  timer.start();
  trim(cache);
  const double trim_delete = static_cast<double>(timer.nsecsElapsed()) / 1000.0;
  const int left = dir.entryList(QDir::Files).size();

  std::printf("look-up, mp3 copy present: %.1f us (stat floor %.1f us, ratio %.2f)\n", mp3_hit, stat_floor,
              mp3_hit / stat_floor);
  std::printf("look-up, flac copy present: %.1f us (ratio %.2f)\n", flac_hit, flac_hit / stat_floor);
  std::printf("look-up, no copy (flac, then mp3): %.1f us (ratio %.2f)\n", miss, miss / stat_floor);
  std::printf("trim pass, %d files below capacity: %.1f us (listing floor %.1f us, ratio %.2f)\n", kFiles, trim_keep,
              list_floor, trim_keep / list_floor);
  std::printf("trim pass deleting the 500 oldest: %.1f us (%d files left)\n", trim_delete, left);
  std::printf("trim pass deleting, cost over the listing floor: %.2f\n", trim_delete / list_floor);
  // The figure a user meets most: finding a song's cached copy before it plays.
  std::printf("look-up with the copy present, cost over one stat (below 1 is better): ratio %.2f\n",
              mp3_hit / stat_floor);

  delete cache;
  wiring.destroy();
  return 0;
}
