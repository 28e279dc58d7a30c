#pragma once

#include <QString>

namespace service {

// One row of the mini player's play queue, as the page describes a song.
struct SongInfo {
  QString album;
  QString alias;
  QString artist;
  int cloud = 0;
  QString from;
  QString mv;
  // Key of the row.
  QString play_id;
  // Above 0: a radio programme.
  int program = 0;
  QString title;
  int track_id = 0;
  // Computed by the playlist when it shows the row: 0 current and playing, 1 current
  // and not playing, 2 any other row.
  int play_state = 2;
};

}  // namespace service
