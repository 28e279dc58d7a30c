/*
 * Builds test media on disk by running external tools and Qt. makeMp3 runs sox to synthesise a
 * sine tone into a scratch WAV, then lame to encode it with ID3 tags. writeText stores UTF-8 text.
 * makeCover draws a JPEG with QPainter. Each returns false on failure. makeMp3 and writeText first
 * create any missing parent folders; makeCover does not.
 */
#include "tests/webapp/audio_fixture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace tests {

namespace {

// Returns true only when the program finished within two minutes, exited normally and returned 0;
// a program that cannot be started also yields false.
bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool AudioFixture::makeMp3(const QString& path, double seconds, const QString& title, const QString& artist,
                           const QString& album, int track) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QTemporaryDir scratch;
  const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
  // A different pitch per title, so the files differ.
  const int pitch = 300 + static_cast<int>(qHash(title) % 500);
  // Writes an 8 kHz mono sine of the requested length at pitch 300 to 799. The scratch WAV is
  // removed with the temporary folder when the function returns.
  if (!run(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", wav, "synth", QString::number(seconds), "sine",
                                   QString::number(pitch), "vol", "0.3"})) {
    return false;
  }
  QStringList lame{"--quiet", "-b", "32", "--tt", title, "--ta", artist, "--tl", album};
  // A track number of 0 or less leaves out the track tag entirely.
  if (track > 0) {
    lame << "--tn" << QString::number(track);
  }
  lame << wav << path;
  return run(QStringLiteral("lame"), lame);
}

bool AudioFixture::writeText(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

bool AudioFixture::makeCover(const QString& path, unsigned rgb) {
  // Draws a 240x240 fill in the given colour with a white circle of radius 60 at its centre.
  QImage image(240, 240, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  QPainter painter(&image);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPoint(120, 120), 60, 60);
  painter.end();
  return image.save(path, "JPEG");
}

}  // namespace tests
