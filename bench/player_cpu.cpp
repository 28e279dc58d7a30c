// CPU time per second of position played through the program's player (fades, 40 ms
// position reports, a listener for them) against a bare QMediaPlayer playing the same
// file. Each run is a child process of its own; its CPU time comes from /proc. The two
// sides alternate within each round (which goes first changes from round to round), so
// that a change in the machine's load falls on both; min/median/max over the rounds.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "bench/child_run.h"
#include "service/media_player.h"
#include "service/media_player_cache.h"

namespace {

constexpr int kPlayMs = 20000;
constexpr int kDefaultRounds = 5;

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
  const double start = bench::processCpuSeconds();
  QTimer::singleShot(kPlayMs, &app, &QCoreApplication::quit);
  app.exec();
  const double used = bench::processCpuSeconds() - start;
  std::printf("%f %lld %lld\n", used, static_cast<long long>(player->position()), static_cast<long long>(reports));
  delete player;
  return 0;
}

bool measure(const QString& self, const QString& mode, const QString& file, double* cpu, qint64* position,
             qint64* reports) {
  const QList<QByteArray> parts = bench::childFields(self, {QStringLiteral("--child"), mode, file},
                                                     QProcessEnvironment::systemEnvironment(), kPlayMs * 4);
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
  const int rounds = qEnvironmentVariableIsSet("TG_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TG_BENCH_ROUNDS")
                                                                   : kDefaultRounds;
  // CPU seconds per second of position played, per side, and their ratio per round.
  QVector<double> bare_costs, own_costs, ratios;
  for (int round = 0; round < rounds; ++round) {
    double cost[2] = {0, 0};
    for (int turn = 0; turn < 2; ++turn) {
      const bool own = (turn + round) % 2 == 1;
      double cpu = 0;
      qint64 position = 0;
      qint64 reports = 0;
      if (!measure(self, own ? QStringLiteral("own") : QStringLiteral("bare"), file, &cpu, &position, &reports) ||
          position <= 0) {
        std::fprintf(stderr, "a playback run failed\n");
        return 1;
      }
      cost[own ? 1 : 0] = cpu / (position / 1000.0);
      std::printf("round %d %-5s %.3f s CPU, position %lld ms, %lld reports: %.4f s CPU per s played\n", round + 1,
                  own ? "own" : "bare", cpu, static_cast<long long>(position), static_cast<long long>(reports),
                  cost[own ? 1 : 0]);
    }
    bare_costs.append(cost[0]);
    own_costs.append(cost[1]);
    ratios.append(cost[0] > 0 ? cost[1] / cost[0] : 0.0);
  }
  auto summary = [](QVector<double> values) {
    std::sort(values.begin(), values.end());
    return std::array<double, 3>{values.first(), values.at(values.size() / 2), values.last()};
  };
  const auto bare = summary(bare_costs);
  const auto own = summary(own_costs);
  const auto ratio = summary(ratios);
  std::printf("bare QMediaPlayer CPU per s played (min/median/max): %.4f / %.4f / %.4f\n", bare[0], bare[1], bare[2]);
  std::printf("service::MediaPlayer CPU per s played (min/median/max): %.4f / %.4f / %.4f\n", own[0], own[1], own[2]);
  std::printf("player over bare, per round (min/median/max): %.3f / %.3f / %.3f\n", ratio[0], ratio[1], ratio[2]);
  std::printf("CPU per second played, player over bare (below 1 is better): ratio %.3f\n", ratio[1]);
  return 0;
}
