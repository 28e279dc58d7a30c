#pragma once

#include <QString>
#include <QStringList>

namespace tests {

// Tagged audio files made with sox and lame for the tests: tones long enough for the
// library to count them as music.
class AudioFixture {
 public:
  // Writes an MP3 of `seconds` with the given tags; false when the tools failed.
  static bool makeMp3(const QString& path, double seconds, const QString& title, const QString& artist,
                      const QString& album, int track = 0);
  // Writes text (a lyrics file, ...) as UTF-8.
  static bool writeText(const QString& path, const QString& text);
  // A small JPEG cover made by Qt.
  static bool makeCover(const QString& path, unsigned rgb);
};

}  // namespace tests
