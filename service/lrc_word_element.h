#pragma once

#include <QString>
#include <QtGlobal>

namespace service {

// One timed word of a lyric line.
struct LrcWordElement {
  // Milliseconds the word lasts.
  qint64 duration = 0;
  QString text;
};

}  // namespace service
