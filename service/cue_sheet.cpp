/*
 * Derives a sheet's total length and each track's share of the audio file's bytes, and builds
 * per-track keys that stay unique even when titles repeat or are missing.
 */
#include "service/cue_sheet.h"

#include "base/file_util.h"

namespace service {

void CueSheet::updateTotals() {
  if (tracks.isEmpty()) {
    total = 0;
    return;
  }
  const CueSheetTrack& last = tracks.last();
  const qint64 sum = qint64(last.start) + qint64(last.duration);
  // Clamped into int range; when total ends up zero or less, every byte_share is left as it was.
  total = sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : int(sum));
  if (total <= 0) {
    return;
  }
  for (CueSheetTrack& track : tracks) {
    // A 128-bit product: a duration times a file size can exceed 64 bits.
    const __int128 share = __int128(track.duration) * audio_file_size / total;
    track.byte_share = qint64(share);
  }
}

QString CueSheet::trackId(const CueSheetTrack& track) const {
  int same_title = 0;
  for (const CueSheetTrack& other : tracks) {
    if (other.title == track.title) {
      ++same_title;
    }
  }
  if (!track.title.isEmpty() && same_title <= 1) {
    return file_util::GetStringMd5(audio_path + track.title);
  }
  // A repeated or empty title gets the index appended, e.g. two tracks titled "Intro": track 3
  // hashes audio_path + "Intro#3".
  return file_util::GetStringMd5(audio_path + track.title + QStringLiteral("#%1").arg(track.index));
}

}  // namespace service
