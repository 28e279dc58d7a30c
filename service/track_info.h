#pragma once

#include <QString>
#include <QtGlobal>

// The media player's current track. The field names are the keys of the page's track
// maps; the player owns one record and changes it in place.
struct TrackInfo {
  QString artistName;
  QString albumId;
  QString albumName;
  QString bitrate;
  // Microseconds.
  qint64 duration = 0;
  QString fileSize;
  QString format;
  QString md5;
  QString musicurl;
  QString path;
  QString playbrt;
  QString playId;
  QString songId;
  QString songName;
  QString songType;
  QString starttime;
  // 0 local file, 4 online track; other values are kept but load nothing.
  int type = 0;
  QString url;
  QString volumeDelta;
};
