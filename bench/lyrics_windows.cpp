// CPU time of the desktop lyrics window and the mini player repainting at the player's
// 40 ms position rate, against bare widgets drawing the same texts with QPainter at the
// same rate. Each run is a child process of its own on an X display (a private Xvfb
// when DISPLAY is not set); its CPU time comes from /proc and is given per minute.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

#include "app/application.h"
#include "bench/child_run.h"
#include "app/manager_wiring.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/mini_player.h"

namespace {

// The measured span; 20 s of CPU time is scaled by 60000 / 20000 = 3 to give seconds per minute.
constexpr int kRunMs = 20000;
// The report interval, so a full span holds about 20000 / 40 = 500 reports.
constexpr int kTickMs = 40;

// Word-timed lines of four seconds each, so the sung part moves on every report.
QString lyrics() {
  // Line i starts at i * 4000 ms and lasts 4000 ms, with four words of 1000 ms each, so the 20
  // lines cover 80 s, more than the 20 s span plus start-up reaches.
  QString text;
  for (int i = 0; i < 20; ++i) {
    text += QStringLiteral("[%1,4000](0,1000)Moonlight(1000,1000)over(2000,1000)the(3000,1000)garden%2\n")
                .arg(i * 4000)
                .arg(i);
  }
  return text;
}

QString lineText(qint64 position) {
  // Dividing by the 4000 ms line length picks the same line index the lyrics use; for example,
  // position 8040 gives "garden2", so the text changes every 100 reports.
  return QStringLiteral(" Moonlight over the garden%1").arg(position / 4000);
}

// The floor: a widget that paints the current line's text with QPainter on every report.
class BareLine : public QWidget {
 public:
  BareLine(int point_size, const QSize& size) : font_(QStringLiteral("Sans Serif"), point_size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    resize(size);
  }
  void setText(const QString& text) {
    text_ = text;
    // update() only schedules a repaint, so the window is painted in a later paint event, not
    // inside this call.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font_);
    painter.setPen(Qt::blue);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QFont font_;
  QString text_;
};

int runChild(int argc, char** argv, const QString& mode) {
  // The global must exist before the wiring and the services below, which are reached through it.
  g_app = new Application(argc, argv);
  qint64 position = 0;
  QTimer ticker;
  ticker.setInterval(kTickMs);
  // A precise timer keeps both modes close to the same 40 ms spacing, so their report counts can
  // be compared.
  ticker.setTimerType(Qt::PreciseTimer);
  QList<QWidget*> windows;
  service::MediaPlayer* player = nullptr;
  if (mode == QLatin1String("bare")) {
    auto* lyrics_line = new BareLine(32, QSize(700, 150));
    auto* mini_line = new BareLine(10, QSize(200, 48));
    lyrics_line->move(100, 100);
    mini_line->move(100, 300);
    windows << lyrics_line << mini_line;
    // The lambda captures locals by reference; they stay alive because exec() returns before
    // runChild does.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      position += kTickMs;
      lyrics_line->setText(lineText(position));
      mini_line->setText(lineText(position));
    });
  } else {
    // The two windows and their services, made by the program's own wiring place.
    ManagerWiring(*g_app, g_app, nullptr).create({ManagerId::desktopLyrics, ManagerId::miniPlayer});
    player = g_app->mediaPlayer;
    g_app->skinManager->changeSkin(QStringLiteral("default"), QStringLiteral("default"), QColor());
    ui::DesktopLyrics* desktop = g_app->desktopLyrics;
    windows << desktop << g_app->miniPlayer;
    emit g_app->lrcManager->setLyrics(QString(), lyrics());
    // As the page sets them at start: the font, two lines, the colours.
    emit g_app->signalManager->onSetLrcFont(QStringLiteral("32"), QString(), QStringLiteral("Sans Serif"));
    emit g_app->signalManager->onSetLrcLineMode(false);
    emit g_app->signalManager->onSetLrcColor(QStringLiteral("ff0000"), QStringLiteral("ff8800"),
                                             QStringLiteral("0000ff"), QStringLiteral("00ffff"));
    // Only the width is set, to the bare lyrics widget's 700 px; the height is kept.
    desktop->resize(700, desktop->height());
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      position += kTickMs;
      // The windows get the position through the player's own signal, not by direct calls.
      emit player->mediaPositionChanged(position);
    });
  }
  for (QWidget* window : windows) {
    window->show();
  }
  if (player) {
    emit player->stateChanged(QMediaPlayer::PlayingState);
  }
  // Let the windows come up before the measured span.
  QTimer::singleShot(1000, [&] {
    ticker.start();
    const double start = bench::processCpuSeconds();
    // `start` is captured by value because it is a local of the outer lambda, which has returned
    // by the time this fires.
    QTimer::singleShot(kRunMs, [&, start] {
      const double used = bench::processCpuSeconds() - start;
      // Two space-separated fields, CPU seconds and the last position, which measure() parses.
      std::printf("%f %lld\n", used, static_cast<long long>(position));
      g_app->quit();
    });
  });
  const int result = g_app->exec();
  if (mode == QLatin1String("bare")) {
    // Only the bare mode made its widgets here with no parent, so only those are deleted here.
    qDeleteAll(windows);
  }
  delete g_app;
  return result;
}

bool measure(const QString& self, const QString& mode, const QProcessEnvironment& environment, double* cpu,
             qint64* position) {
  // The child gets 120 s, six times the span, to cover start-up, the one-second delay and exit.
  const QList<QByteArray> parts = bench::childFields(self, {QStringLiteral("--child"), mode}, environment, kRunMs * 6);
  // Any output other than exactly two fields counts as a failed run.
  if (parts.size() != 2) {
    return false;
  }
  *cpu = parts.at(0).toDouble();
  *position = parts.at(1).toLongLong();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A child run is recognised by exactly two arguments, "--child" and the mode.
  if (argc == 3 && QByteArray(argv[1]) == "--child") {
    return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
  }
  QCoreApplication app(argc, argv);
  // Each child gets a fresh temporary HOME, so its settings start from nothing.
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // GStreamer's fakesink drops the audio; sync=true keeps it paced to the clock.
  environment.insert(QStringLiteral("QT_GSTREAMER_PLAYBIN_AUDIOSINK"), QStringLiteral("fakesink sync=true"));
  QProcess xvfb;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1, Xvfb picks a free display and writes its number on standard output, which
    // is read below once output is ready.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(30000) || !xvfb.waitForReadyRead(30000)) {
      std::fprintf(stderr, "could not start Xvfb\n");
      return 1;
    }
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed());
  }
  const QString self = QCoreApplication::applicationFilePath();
  double bare_cpu = 0;
  double own_cpu = 0;
  qint64 bare_position = 0;
  qint64 own_position = 0;
  // The && short-circuits, so the program's windows are not run when the bare run fails.
  const bool ok = measure(self, QStringLiteral("bare"), environment, &bare_cpu, &bare_position) &&
                  measure(self, QStringLiteral("own"), environment, &own_cpu, &own_position);
  // Xvfb is only running when it was started above.
  if (xvfb.state() != QProcess::NotRunning) {
    xvfb.terminate();
    xvfb.waitForFinished(10000);
  }
  if (!ok) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double per_minute = 60000.0 / kRunMs;
  std::printf("bare QWidgets drawing the lines: %.3f s CPU per minute (%lld ms of reports)\n", bare_cpu * per_minute,
              static_cast<long long>(bare_position));
  std::printf("desktop lyrics + mini player: %.3f s CPU per minute (%lld ms of reports)\n", own_cpu * per_minute,
              static_cast<long long>(own_position));
  // A bare CPU time of zero gives a ratio of 0 instead of a division by zero.
  std::printf("windows / bare: ratio %.3f\n", bare_cpu > 0 ? own_cpu / bare_cpu : 0.0);
  return 0;
}
