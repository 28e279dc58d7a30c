#pragma once

#include <QString>

namespace service {

// What the tag reader finds in a music file and what the tag writers put into one.
// Copied by value across threads.
struct AudioTags {
  QString title;
  QString album;
  QString artist;
  // Read: the stored comment. Written: the plain text that becomes the marked comment.
  QString comment;
  // Picture file to embed; only the writers use it.
  QString cover_path;
  qint64 file_size = 0;
  // Milliseconds, whole seconds only.
  int duration = 0;
  // kbit/s as the audio properties give it.
  int bitrate = 0;
  int sample_rate = 0;
  // Only the writers use it; the reader leaves 0.
  int track = 0;
};

}  // namespace service
