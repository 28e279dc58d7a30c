#pragma once

#include <QString>

#include "service/audio_tags.h"
#include "service/cue_sheet.h"

namespace service {

// One file that a library scan found: what a single stat told about it, and what its
// tags or cue sheet gave once read.
struct ScannedFile {
  enum class Kind { Other, Music, Cue };

  QString path;
  // A regular file this process may read; nothing else below is filled otherwise.
  bool readable = false;
  Kind kind = Kind::Other;
  qint64 size = 0;
  // Last modification, seconds since 1970.
  uint mtime = 0;
  // A music file's row id (the MD5 of its path).
  QString id;

  AudioTags tags;
  CueSheet sheet;
};

}  // namespace service
