#pragma once

#include <QString>

namespace service {

// One song as the local library stores it in a row of `track`.
struct MediaRecord {
  QString file;
  // The library key, as the page gave it.
  QString dir;
  QString title;
  // ",a,b," (see LocalMusicManager::normalizeArtists).
  QString artist;
  QString album;
  int duration = 0;  // ms
  // Last modification, seconds since 1970.
  uint timestamp = 0;
  int bitrate = 0;
  qint64 filesize = 0;
  // Lower-case hex MD5 of the file path (of the audio path and title for cue tracks).
  QString id;
  QString parentdir;
  QString librarypath;
  int tracknumber = 0;
};

}  // namespace service
