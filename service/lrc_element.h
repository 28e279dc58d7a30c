#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "service/lrc_word_element.h"

namespace service {

// One timed lyric line, copied by value to the lyric windows. The default value is the
// empty line that the look-ups answer when there is no line.
struct LrcElement {
  // Start in milliseconds of play position.
  qint64 begin = 0;
  // The third number of a word-timed line's time tag.
  int extra = 0;
  // Milliseconds: to the next line's start for line-timed text (0 for the last line),
  // the time tag's own length for word-timed text.
  qint64 duration = 0;
  QString text;
  // The sum of the words' durations; filled for word-timed text with an offset tag.
  qint64 wordsDuration = 0;
  QList<LrcWordElement> words;
  // A second text for the line (word-timed text only); not shown by the renderer.
  QString subText;
};

}  // namespace service
