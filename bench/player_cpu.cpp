// CPU time of 30 s of playback through the program's player (fades, 40 ms position
// reports, a listener for them) against a bare QMediaPlayer playing the same file.
// Each run is a child process of its own; its CPU time comes from /proc.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "service/media_player.h"
#include "service/media_player_cache.h"

namespace {

constexpr int kPlayMs = 30000;

// User plus system time of this process, all threads, in seconds.
double processCpuSeconds() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) {
    return -1;
  }
  const QByteArray line = stat.readAll();
  // The fields after the command name, which is in parentheses and may hold blanks.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int runChild(const QString& mode, const QString& file) {
  int argc = 1;
  char name[] = "bench_player_cpu";
  char* argv[] = {name, nullptr};
  QTemporaryDir home;
  QCoreApplication app(argc, argv);
  std::unique_ptr<service::MediaPlayerCache> cache;
  qint64 reports = 0;
  QMediaPlayer* player = nullptr;
  if (mode == QLatin1String("bare")) {
    player = new QMediaPlayer;
    player->setMedia(QUrl::fromLocalFile(file));
    player->play();
  } else {
    // The player's song cache (not used for a local file) keeps its folder in a private home.
    qputenv("HOME", QFile::encodeName(home.path()));
    cache = std::make_unique<service::MediaPlayerCache>();
    auto* own = new service::MediaPlayer(cache.get());
    QObject::connect(own, &service::MediaPlayer::mediaPositionChanged, [&reports](qlonglong) { ++reports; });
    own->load({{"type", 0}, {"path", file}});
    own->playWithFade();
    player = own;
  }
  const double start = processCpuSeconds();
  QTimer::singleShot(kPlayMs, &app, &QCoreApplication::quit);
  app.exec();
  const double used = processCpuSeconds() - start;
  std::printf("%f %lld %lld\n", used, static_cast<long long>(player->position()), static_cast<long long>(reports));
  delete player;
  return 0;
}

bool measure(const QString& self, const QString& mode, const QString& file, double* cpu, qint64* position,
             qint64* reports) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(self, {QStringLiteral("--child"), mode, file});
  if (!child.waitForFinished(kPlayMs * 4)) {
    return false;
  }
  const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
  if (parts.size() != 3) {
    return false;
  }
  *cpu = parts.at(0).toDouble();
  *position = parts.at(1).toLongLong();
  *reports = parts.at(2).toLongLong();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_GSTREAMER_PLAYBIN_AUDIOSINK")) {
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink sync=true");
  }
  if (argc == 4 && QByteArray(argv[1]) == "--child") {
    return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bench.mp3"));
  QProcess make;
  make.start(QStringLiteral("bash"),
             {QStringLiteral("-c"),
              QStringLiteral("sox -n -r 44100 -c 2 -t wav - synth 40 sine 440 | lame --quiet -b 192 - '%1'").arg(file)});
  if (!make.waitForFinished(120000) || make.exitCode() != 0) {
    std::fprintf(stderr, "could not make the test file with sox and lame\n");
    return 1;
  }
  const QString self = QCoreApplication::applicationFilePath();
  double bare_cpu = 0;
  double own_cpu = 0;
  qint64 bare_position = 0;
  qint64 own_position = 0;
  qint64 bare_reports = 0;
  qint64 own_reports = 0;
  if (!measure(self, QStringLiteral("bare"), file, &bare_cpu, &bare_position, &bare_reports) ||
      !measure(self, QStringLiteral("own"), file, &own_cpu, &own_position, &own_reports)) {
    std::fprintf(stderr, "a playback run failed\n");
    return 1;
  }
  std::printf("bare QMediaPlayer: %.3f s CPU over %d s, position %lld ms\n", bare_cpu, kPlayMs / 1000,
              static_cast<long long>(bare_position));
  std::printf("service::MediaPlayer: %.3f s CPU over %d s, position %lld ms, %lld position reports\n", own_cpu,
              kPlayMs / 1000, static_cast<long long>(own_position), static_cast<long long>(own_reports));
  std::printf("ratio (player / bare): %.3f\n", bare_cpu > 0 ? own_cpu / bare_cpu : 0.0);
  return 0;
}
