#pragma once

#include <QList>
#include <QString>

namespace service {

// One track of a cue sheet.
struct CueSheetTrack {
  // The track's number in the sheet (1 for the first track).
  int index = 0;
  QString title;
  QString performer;
  // Milliseconds from the start of the audio file.
  int start = 0;
  // CD frames (75 per second) as the parser reports them; -1 when the sheet does not
  // say (the last track of a file).
  int length = 0;
  // Milliseconds; for the last track, taken from the audio file when the sheet does
  // not give its length.
  int duration = 0;
  // Estimated bytes of the audio file that belong to the track.
  qint64 byte_share = 0;
  QString text;
};

// A parsed cue sheet: disc texts, the audio file it names and its tracks.
struct CueSheet {
  QString title;
  QString performer;
  QString genre;
  // The FILE name as written in the sheet (of the first track that names one).
  QString file_name;
  QString cue_path;
  // file_name resolved against the sheet's folder.
  QString audio_path;
  QString date;
  QList<CueSheetTrack> tracks;
  qint64 audio_file_size = 0;
  // Milliseconds: start plus duration of the last track.
  int total = 0;
  int bitrate = 0;

  // Recomputes total and every track's byte share from the track times and the audio
  // file size.
  void updateTotals();

  // A key for a track that is unique within the sheet: the MD5 of the audio path and
  // the title, as older library rows have it, while the title is not empty and no
  // other track of the sheet carries it; otherwise the track's index joins the text.
  QString trackId(const CueSheetTrack& track) const;
};

}  // namespace service
