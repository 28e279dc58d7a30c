// Scans libraries of 2,000 and 6,000 generated tagged MP3 files and compares each scan's
// rate with a bare TagLib read loop over the same files (the floor). The ratio is the
// scan's throughput over the floor's (above 1 is better); it must not fall as the
// library grows. The 6,000-file library is scanned into a table that already holds
// the 2,000 rows of the first, as a user's second library would be. Floor and scan
// take turns several times per size (the library's rows are removed between scans),
// and the median of the rounds' ratios counts, so that a busy machine in one moment
// does not decide the figure.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <taglib/fileref.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "service/local_music_manager.h"
#include "service/tag_read_queue.h"

namespace {

constexpr int kDistinctFiles = 20;
constexpr int kRounds = 5;
constexpr int kFilesPerFolder = 100;

bool run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// count copies of the sources, 100 to a folder, under root.
QStringList makeLibrary(const QString& root, const QStringList& sources, int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QString folder = root + QStringLiteral("/d%1").arg(i / kFilesPerFolder);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/%1.mp3").arg(i);
    QFile::copy(sources[i % sources.size()], path);
    files << path;
  }
  return files;
}

// The floor: read tags and properties of every file, nothing else.
double floorSeconds(const QStringList& files, qint64* checksum) {
  QElapsedTimer timer;
  timer.start();
  for (const QString& path : files) {
    TagLib::FileRef ref(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!ref.isNull() && ref.audioProperties()) {
      *checksum += ref.audioProperties()->lengthInSeconds() + ref.tag()->title().size();
    }
  }
  return timer.nsecsElapsed() / 1e9;
}

void removeLibrary(service::LocalMusicManager* library, const QString& root) {
  QEventLoop loop;
  QObject::connect(library, &service::LocalMusicManager::onRemoveLibrary, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  emit library->removeLibrary(root);
  loop.exec();
}

double scanSeconds(service::LocalMusicManager* library, const QString& root) {
  QEventLoop loop;
  QObject::connect(library, &service::LocalMusicManager::onAddEnd, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  QElapsedTimer timer;
  timer.start();
  emit library->addLibrary(root, 100);
  loop.exec();
  return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir work;
  if (!work.isValid()) {
    return 1;
  }
  // The library's database goes to a private config root.
  qputenv("HOME", QFile::encodeName(work.filePath("home")));
  QDir().mkpath(work.filePath("home"));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qSetMessagePattern("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}");

  Application app(argc, argv);
  Managers managers;
  ManagerWiring wiring(managers, nullptr, nullptr);

  // A handful of distinct tagged songs, copied into the libraries.
  const QString wav = work.filePath("tone.wav");
  if (!run("sox", {"-n", "-r", "8000", "-c", "1", wav, "synth", "35", "sine", "440"})) {
    std::fprintf(stderr, "sox failed\n");
    return 1;
  }
  QStringList sources;
  for (int i = 0; i < kDistinctFiles; ++i) {
    const QString mp3 = work.filePath(QStringLiteral("src%1.mp3").arg(i));
    if (!run("lame", {"--quiet", "-b", "32", "--tt", QStringLiteral("Song %1").arg(i), "--ta",
                      QStringLiteral("Artist %1 / Guest").arg(i % 7), "--tl", QStringLiteral("Album %1").arg(i % 5), wav,
                      mp3})) {
      std::fprintf(stderr, "lame failed\n");
      return 1;
    }
    sources << mp3;
  }

  wiring.create({ManagerId::localMusicManager});
  service::LocalMusicManager* library = managers.localMusicManager;
  std::printf("tag reading threads: %d of %d cores\n", service::TagReadQueue::threadCount(),
              QThread::idealThreadCount());

  double worst = 0;
  bool first = true;
  for (const int count : {2000, 6000}) {
    const QString root = work.filePath(QStringLiteral("music%1").arg(count));
    const QStringList files = makeLibrary(root, sources, count);
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      if (round > 0) {
        removeLibrary(library, root);
      }
      qint64 checksum = 0;
      const double floor_s = floorSeconds(files, &checksum);
      const double scan_s = scanSeconds(library, root);
      ratios.push_back(floor_s / scan_s);
      std::printf("%d files, round %d: library scan %.3f s = %.0f files/s, taglib floor %.3f s = %.0f files/s "
                  "(checksum %lld), ratio %.3f\n",
                  count, round + 1, scan_s, count / scan_s, floor_s, count / floor_s,
                  static_cast<long long>(checksum), ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    std::printf("%d files: ratio min %.3f, median %.3f, max %.3f\n", count, ratios.front(), ratio, ratios.back());
    worst = first ? ratio : std::min(worst, ratio);
    first = false;
  }
  std::printf("scan throughput over floor throughput, lower median of both sizes (above 1 is better): ratio %.3f\n",
              worst);

  wiring.destroy();
  return 0;
}
