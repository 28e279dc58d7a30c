// The whole program's memory as the system sees it: RSS and PSS summed over a process and
// all its descendants (the web engine's zygote, renderer and GPU processes), read from
// /proc/<pid>/smaps_rollup.
//
// Each round starts the program's own start-up path in a child with a private HOME, waits
// until the entry page has started and settled, and measures; then has the library scan a
// folder of 6,000 generated tagged MP3 files and measures again. The floor is a bare
// QWebEngineView in a child that loads the same entry page from the same scheme handler,
// measured the same way. Program and floor alternate. Run under an X server.
//
//   bench_memory_footprint            (TG_BENCH_ROUNDS sets the number of rounds, 3)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "app/application.h"
#include "bench/web_child.h"
#include "app/browser_start.h"
#include "app/unix_signal_watcher.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/common/xutils.h"
#include "qtcef/qcef_webview.h"
#include "service/audio_tags.h"
#include "service/local_music_manager.h"
#include "service/media_metadata.h"
#include "service/settings_manager.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace {

const char kEntryPage[] = "vireola://vireola/pub/checkdata.html";
constexpr int kFileCount = 6000;
constexpr int kFolders = 60;
// The batch size the page asks the library for.
constexpr int kSongLimit = 20;
// How long a page or scan is left alone before it is measured.
constexpr int kSettleMs = 5000;
constexpr int kReadyTimeoutMs = 120000;
constexpr int kScanTimeoutMs = 300000;
constexpr int kExitTimeoutMs = 30000;

// ---- The children ------------------------------------------------------------------

void say(const QByteArray& line) {
  std::printf("%s\n", line.constData());
  std::fflush(stdout);
}

// Polls the page until its start-up mark is set, then says "ready" (or "failed ..." when
// the page gave up). `accept_failed`: the bare view has no bridge, so its page's start
// ends in the "failed" mark; that still counts as the page having run.
void reportWhenStarted(QWebEnginePage* page, bool accept_failed) {
  auto* poll = new QTimer(page);
  poll->setInterval(200);
  QObject::connect(poll, &QTimer::timeout, page, [page, poll, accept_failed] {
    page->runJavaScript(QStringLiteral("document.body ? (document.body.dataset.ready || '') : ''"),
                        [poll, accept_failed](const QVariant& value) {
                          const QString mark = value.toString();
                          if (!poll->isActive() || mark.isEmpty()) {
                            return;
                          }
                          poll->stop();
                          if (mark == QLatin1String("true") || accept_failed) {
                            say("ready");
                          } else {
                            say("failed: the page's start-up mark is " + mark.toUtf8());
                          }
                        });
  });
  poll->start();
}

// Reads the parent's commands, one a line, from standard input.
class CommandReader : public QObject {
 public:
  explicit CommandReader(std::function<void(const QByteArray&)> handler)
      : notifier_(STDIN_FILENO, QSocketNotifier::Read, this), handler_(std::move(handler)) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
  }

 private:
  void readCommands() {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof(chunk));
    if (got <= 0) {
      // The parent is gone: nothing more will be asked.
      notifier_.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    buffer_.append(chunk, int(got));
    int end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
      const QByteArray line = buffer_.left(end);
      buffer_.remove(0, end + 1);
      handler_(line);
    }
  }

  QSocketNotifier notifier_;
  std::function<void(const QByteArray&)> handler_;
  QByteArray buffer_;
};

// The program's own start-up, as main does it; then scans a folder when told to.
int runProgram(int argc, char** argv) {
  BrowserStart start(argc, argv);
  start.createApplication();
  int result = 0;
  {
    UnixSignalWatcher signal_watcher;
    QObject::connect(&signal_watcher, &UnixSignalWatcher::terminationRequested, g_app, &Application::quit);
    g_app->initManagers();
    g_app->windowManager->initMainWindow();
    reportWhenStarted(g_app->windowManager->windows().first()->webview()->browser()->page(), false);

    // The scan is asked for as the page asks for it, through the request signal; the
    // songs found are counted from the progress signals, which all come before the end.
    service::LocalMusicManager* library = g_app->localMusicManager;
    int songs_found = 0;
    QElapsedTimer scan_timer;
    QObject::connect(library, &service::LocalMusicManager::onAddProgress, g_app,
                     [&songs_found](const QString&, int count, const QString&) { songs_found += count; });
    QObject::connect(library, &service::LocalMusicManager::onAddEnd, g_app,
                     [&songs_found, &scan_timer](const QVariantMap&, int error, const QString& reason) {
                       say(QByteArray("scanned ") + QByteArray::number(songs_found) + ' ' +
                           QByteArray::number(scan_timer.nsecsElapsed() / 1e9, 'f', 2) + ' ' +
                           QByteArray::number(error) + ' ' + reason.toUtf8());
                     });
    CommandReader commands([library, &songs_found, &scan_timer](const QByteArray& line) {
      if (line.startsWith("scan ")) {
        songs_found = 0;
        scan_timer.start();
        emit library->addLibrary(QString::fromUtf8(line.mid(5)), kSongLimit);
      }
    });
    result = g_app->exec();
  }
  delete g_app;
  g_app = nullptr;
  return result;
}

// The floor: a bare view on the same page, served by the same scheme handler.
int runBare(int argc, char** argv) {
  qtcef::RegisterCustomSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(&app));
  QWebEngineView view;
  view.load(QUrl(QString::fromLatin1(kEntryPage)));
  view.resize(800, 600);
  view.show();
  reportWhenStarted(view.page(), true);
  CommandReader commands([](const QByteArray&) {});
  return app.exec();
}

// ---- Measuring ---------------------------------------------------------------------

struct Footprint {
  double rss_mb = 0;
  double pss_mb = 0;
  int processes = 0;
};

// Parent of each process, from /proc/<pid>/stat; `states` (when given) gets each one's
// state letter ('Z' for a zombie).
QHash<pid_t, pid_t> processParents(QHash<pid_t, char>* states = nullptr) {
  QHash<pid_t, pid_t> parents;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const pid_t pid = entry.toInt(&numeric);
    if (!numeric) {
      continue;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
      continue;
    }
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 2) {
      continue;
    }
    parents.insert(pid, pid_t(fields.at(1).toInt()));
    if (states) {
      states->insert(pid, fields.at(0).isEmpty() ? '?' : fields.at(0).at(0));
    }
  }
  return parents;
}

// Every descendant of `root`, not `root` itself.
QVector<pid_t> descendantsOf(pid_t root, QHash<pid_t, char>* states = nullptr) {
  const QHash<pid_t, pid_t> parents = processParents(states);
  QVector<pid_t> found;
  QVector<pid_t> frontier{root};
  while (!frontier.isEmpty()) {
    const pid_t parent = frontier.takeLast();
    for (auto it = parents.constBegin(); it != parents.constEnd(); ++it) {
      if (it.value() == parent) {
        found.append(it.key());
        frontier.append(it.key());
      }
    }
  }
  return found;
}

// Sums RSS and PSS over every process below this one. This process is a child
// subreaper, so a process that leaves its parent (a double fork) is still counted.
Footprint measureDescendants() {
  Footprint footprint;
  for (const pid_t pid : descendantsOf(::getpid())) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) {
      continue;
    }
    bool counted = false;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
      const bool rss = line.startsWith("Rss:");
      const bool pss = line.startsWith("Pss:");
      if (rss || pss) {
        const double mb = line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
        (rss ? footprint.rss_mb : footprint.pss_mb) += mb;
        counted = true;
      }
    }
    footprint.processes += counted ? 1 : 0;
  }
  return footprint;
}

// ---- Driving a child ---------------------------------------------------------------

class Child {
 public:
  Child(const QString& mode, const QString& home, const QString& log_path) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Every per-user folder follows the private HOME.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR"}) {
      environment.remove(QString::fromLatin1(name));
    }
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(log_path);
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bench-child=") + mode});
  }

  ~Child() { stop(); }

  // Waits for a line from the child that starts with `prefix`; false (and a message)
  // when the child ends or the time runs out first.
  bool waitForLine(const QByteArray& prefix, int timeout_ms, QByteArray* line, const char* what) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      int end;
      while ((end = buffer_.indexOf('\n')) >= 0) {
        const QByteArray next = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (next.startsWith(prefix)) {
          *line = next;
          return true;
        }
        if (next.startsWith("failed")) {
          std::printf("%s: the child reported %s\n", what, next.constData());
          return false;
        }
      }
      const qint64 left = timeout_ms - timer.elapsed();
      if (left <= 0) {
        std::printf("%s: no answer within %d s\n", what, timeout_ms / 1000);
        return false;
      }
      if (process_.state() == QProcess::NotRunning) {
        std::printf("%s: the child ended first (exit code %d)\n", what, process_.exitCode());
        return false;
      }
      process_.waitForReadyRead(int(std::min<qint64>(left, 500)));
      buffer_.append(process_.readAllStandardOutput());
    }
  }

  // Lets the child run for `ms` while its output is kept drained.
  void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(ms - timer.elapsed(), 200))));
      buffer_.append(process_.readAllStandardOutput());
    }
  }

  bool running() const { return process_.state() != QProcess::NotRunning; }

  void send(const QByteArray& command) {
    process_.write(command + '\n');
    process_.waitForBytesWritten(kExitTimeoutMs);
  }

  // Ends the child as the system would (SIGTERM), the hard way when it does not leave,
  // and waits until no process of its tree is left.
  void stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(kExitTimeoutMs)) {
        std::printf("the child did not leave within %d s of SIGTERM; killed\n", kExitTimeoutMs / 1000);
        process_.kill();
        process_.waitForFinished(kExitTimeoutMs);
      }
    }
    reapLeftovers();
  }

 private:
  // Processes of the child's tree that outlived it were handed to this process (the
  // subreaper): give them time to leave, reap them, and kill the ones that stay.
  void reapLeftovers() {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      QHash<pid_t, char> states;
      const QVector<pid_t> left = descendantsOf(::getpid(), &states);
      for (const pid_t pid : left) {
        if (states.value(pid) == 'Z') {
          ::waitpid(pid, nullptr, WNOHANG);
        }
      }
      if (left.isEmpty()) {
        return;
      }
      if (timer.elapsed() > kExitTimeoutMs) {
        std::printf("%d process(es) of the child still ran %d s after it left; killed\n", int(left.size()),
                    kExitTimeoutMs / 1000);
        for (const pid_t pid : left) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, nullptr, 0);
        }
        return;
      }
      QThread::msleep(100);
    }
  }

  QProcess process_;
  QByteArray buffer_;
};

// ---- The library folder ------------------------------------------------------------

bool runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::printf("%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return false;
  }
  return true;
}

// 6,000 copies of one tone in 60 folders (31 s at 8 kbit/s, about 32 KB: the library
// leaves out songs shorter than 30 s), each copy with its own title, artist and
// album (600 artists, 500 albums, a fifth of them with Chinese names) written by the
// program's own tag writer on a few threads.
bool makeLibrary(const QString& work, const QString& music) {
  const QString wav = work + QStringLiteral("/tone.wav");
  const QString mp3 = work + QStringLiteral("/tone.mp3");
  if (!runTool(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", wav, "synth", "31", "sine", "440"}) ||
      !runTool(QStringLiteral("lame"), {"--quiet", "-b", "8", wav, mp3})) {
    return false;
  }
  QStringList files;
  for (int i = 0; i < kFileCount; ++i) {
    const QString folder = music + QStringLiteral("/%1").arg(i % kFolders, 2, 10, QLatin1Char('0'));
    if (i < kFolders && !QDir().mkpath(folder)) {
      std::printf("cannot make %s\n", qPrintable(folder));
      return false;
    }
    files << folder + QStringLiteral("/%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
    if (!QFile::copy(mp3, files.last())) {
      std::printf("cannot copy the tone to %s\n", qPrintable(files.last()));
      return false;
    }
  }
  const service::SettingsManager settings;
  const service::MediaMetadata metadata(&settings);
  const QStringList words{QString::fromUtf8("青花瓷"), QStringLiteral("River"), QStringLiteral("Morning"),
                          QString::fromUtf8("月亮"), QStringLiteral("Summer")};
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  auto tagFiles = [&] {
    for (int i = next++; i < kFileCount; i = next++) {
      service::AudioTags tags;
      tags.title = QStringLiteral("%1 %2").arg(words.at(i % words.size())).arg(i);
      tags.artist = QStringLiteral("%1 Artist %2").arg(words.at(i / 10 % words.size())).arg(i / 10);
      tags.album = QStringLiteral("%1 Album %2").arg(words.at(i / 12 % words.size())).arg(i / 12);
      tags.track = i % 12 + 1;
      failed += metadata.writeMpegTags(files.at(i), tags) ? 0 : 1;
    }
  };
  std::vector<std::thread> threads;
  const int thread_count = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back(tagFiles);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (failed > 0) {
    std::printf("%d files could not be tagged\n", failed.load());
    return false;
  }
  return true;
}

// ---- Figures -----------------------------------------------------------------------

QString spread(QVector<double> values) {
  std::sort(values.begin(), values.end());
  return QStringLiteral("%1 / %2 / %3")
      .arg(values.first(), 6, 'f', 1)
      .arg(values.at(values.size() / 2), 6, 'f', 1)
      .arg(values.last(), 6, 'f', 1);
}

double median(QVector<double> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

struct Series {
  QVector<double> rss;
  QVector<double> pss;
  QVector<double> processes;

  void add(const Footprint& footprint) {
    rss.append(footprint.rss_mb);
    pss.append(footprint.pss_mb);
    processes.append(footprint.processes);
  }

  void print(const char* label) const {
    std::printf("  %-32s RSS %s   PSS %s   (%g processes)\n", label, qPrintable(spread(rss)), qPrintable(spread(pss)),
                median(processes));
  }
};

// One program child: start-up, settle, measure; scan, settle, measure.
bool measureProgram(const QString& home, const QString& log, const QString& music, Series* startup, Series* scanned,
                    QVector<double>* scan_seconds) {
  Child child(QStringLiteral("program"), home, log);
  QByteArray line;
  if (!child.waitForLine("ready", kReadyTimeoutMs, &line, "program: the entry page's start")) {
    return false;
  }
  child.settle(kSettleMs);
  startup->add(measureDescendants());
  child.send("scan " + music.toUtf8());
  if (!child.waitForLine("scanned", kScanTimeoutMs, &line, "program: the library scan")) {
    return false;
  }
  const QList<QByteArray> fields = line.split(' ');
  const int songs = fields.value(1).toInt();
  if (songs != kFileCount || fields.value(3) != "0") {
    std::printf("program: the scan found %d of %d songs (%s)\n", songs, kFileCount, line.constData());
    return false;
  }
  scan_seconds->append(fields.value(2).toDouble());
  child.settle(kSettleMs);
  if (!child.running()) {
    std::printf("program: the child ended after the scan\n");
    return false;
  }
  scanned->add(measureDescendants());
  return true;
}

bool measureBare(const QString& home, const QString& log, Series* floor) {
  Child child(QStringLiteral("bare"), home, log);
  QByteArray line;
  if (!child.waitForLine("ready", kReadyTimeoutMs, &line, "bare view: the entry page's start")) {
    return false;
  }
  child.settle(kSettleMs);
  floor->add(measureDescendants());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int child_result = 0;
  if (bench::runWebChild(argc, argv, runProgram, runBare, &child_result)) {
    return child_result;
  }

  // Processes that leave the children's trees are handed to this one and still counted.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  QTemporaryDir work;
  if (!work.isValid()) {
    std::printf("no temporary folder\n");
    return 1;
  }
  // The tag writer reads its settings from this private HOME.
  qputenv("HOME", QFile::encodeName(work.filePath(QStringLiteral("home-tags"))));
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    qunsetenv(name);
  }
  QCoreApplication app(argc, argv);
  const int rounds =
      std::max(1, qEnvironmentVariableIsSet("TG_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TG_BENCH_ROUNDS") : 3);

  const QString music = work.filePath(QStringLiteral("music"));
  QElapsedTimer timer;
  timer.start();
  if (!makeLibrary(work.path(), music)) {
    return 1;
  }
  std::printf("made %d tagged MP3 files in %.1f s\n", kFileCount, timer.nsecsElapsed() / 1e9);
  std::fflush(stdout);

  Series startup;
  Series scanned;
  Series floor;
  QVector<double> scan_seconds;
  for (int round = 0; round < rounds; ++round) {
    // A fresh HOME for every child: each program starts with an empty library.
    const QString tag = QString::number(round);
    const QString program_home = work.filePath(QStringLiteral("home-program-") + tag);
    const QString bare_home = work.filePath(QStringLiteral("home-bare-") + tag);
    QDir().mkpath(program_home);
    QDir().mkpath(bare_home);
    if (!measureProgram(program_home, work.filePath(QStringLiteral("program-%1.log").arg(round)), music, &startup,
                        &scanned, &scan_seconds) ||
        !measureBare(bare_home, work.filePath(QStringLiteral("bare-%1.log").arg(round)), &floor)) {
      work.setAutoRemove(false);
      std::printf("round %d failed; the children's logs are kept in %s\n", round + 1, qPrintable(work.path()));
      return 1;
    }
    std::printf("round %d: program %.1f / %.1f MB PSS (start-up / after scan, scan %.2f s), bare view %.1f MB PSS\n",
                round + 1, startup.pss.last(), scanned.pss.last(), scan_seconds.last(), floor.pss.last());
    std::fflush(stdout);
  }

  std::printf("memory in MB, summed over each process and its descendants, min / median / max of %d round(s),\n"
              "measured %d s after the entry page started (and %d s after the scan ended)\n",
              rounds, kSettleMs / 1000, kSettleMs / 1000);
  startup.print("program after start-up:");
  scanned.print("program after a 6,000-file scan:");
  floor.print("bare web view (floor):");
  const double floor_pss = median(floor.pss);
  std::printf("after the scan, PSS over the floor's (medians): %.2f; over start-up: %.2f\n",
              median(scanned.pss) / floor_pss, median(scanned.pss) / median(startup.pss));
  std::printf("after start-up, RSS over the floor's (medians): %.2f\n", median(startup.rss) / median(floor.rss));
  std::printf("after start-up, program PSS over the bare web view's PSS (medians; below 1 is better): ratio %.3f\n",
              median(startup.pss) / floor_pss);
  return 0;
}
