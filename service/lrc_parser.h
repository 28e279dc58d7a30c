#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "service/lrc_element.h"

namespace service {

// What one lyrics text holds: its timed lines, sorted by start with the offset tag
// applied, and its header tags (empty where the text has none).
struct ParsedLyrics {
  // The text has no "[00:" time at all (line-timed text only): nothing else is filled.
  bool untimed = false;
  QList<LrcElement> lines;
  QString album;
  QString artist;
  QString by;
  QString co;
  QString cr;
  QString dt;
  QString title;
  QString hash;
  int re = 0;
  // The "offset:" tag, clamped to kMaxLyricTimeMs either way.
  qint64 offset = 0;
};

// Far beyond any song and far inside qint64: every time the parser hands out, and every
// offset it applies, stays within this many milliseconds either way, so that sums and
// differences of them cannot overflow.
constexpr qint64 kMaxLyricTimeMs = 1000000000000000LL;

// Parses lyric texts that the page hands over: line-timed LRC and word-timed text. A
// pure function of its input, so it can be fuzzed and tested on its own.
class LrcParser {
 public:
  static ParsedLyrics parseLineTimed(const QString& text);
  static ParsedLyrics parseWordTimed(const QString& text);
  // The text's non-empty lines; a written-out "\n" counts as a line break.
  static QStringList splitLines(const QString& text);
  // A time or offset brought within kMaxLyricTimeMs.
  static qint64 clampTime(qint64 time_ms);
};

}  // namespace service
