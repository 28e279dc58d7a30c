// Scans 2,000 generated tagged MP3 files into the local music library and compares the
// rate with a bare TagLib read loop over the same files (the floor).
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/fileref.h>

#include <cstdio>

#include "app/application.h"
#include "app/manager_wiring.h"
#include "service/local_music_manager.h"

namespace {

constexpr int kFileCount = 2000;
constexpr int kDistinctFiles = 20;

bool run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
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
  const QString music = work.filePath("music");
  QDir().mkpath(music);

  // A handful of distinct tagged songs, copied into 2,000 files across 20 folders.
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
  QStringList files;
  for (int i = 0; i < kFileCount; ++i) {
    const QString folder = music + QStringLiteral("/d%1").arg(i % 20);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/%1.mp3").arg(i);
    QFile::copy(sources[i % kDistinctFiles], path);
    files << path;
  }

  // The floor: read tags and properties of every file, nothing else.
  QElapsedTimer timer;
  timer.start();
  qint64 checksum = 0;
  for (const QString& path : files) {
    TagLib::FileRef ref(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!ref.isNull() && ref.audioProperties()) {
      checksum += ref.audioProperties()->lengthInSeconds() + ref.tag()->title().size();
    }
  }
  const double floor_s = timer.nsecsElapsed() / 1e9;

  wiring.create({ManagerId::localMusicManager});
  service::LocalMusicManager* library = managers.localMusicManager;
  QEventLoop loop;
  QObject::connect(library, &service::LocalMusicManager::onAddEnd, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  timer.restart();
  emit library->addLibrary(music, 100);
  loop.exec();
  const double scan_s = timer.nsecsElapsed() / 1e9;

  const double floor_rate = kFileCount / floor_s;
  const double scan_rate = kFileCount / scan_s;
  std::printf("library scan: %d files in %.3f s = %.0f files/s\n", kFileCount, scan_s, scan_rate);
  std::printf("taglib floor: %d files in %.3f s = %.0f files/s (checksum %lld)\n", kFileCount, floor_s, floor_rate,
              static_cast<long long>(checksum));
  std::printf("ratio scan/floor: %.3f\n", scan_rate / floor_rate);

  wiring.destroy();
  return 0;
}
