// Feeds arbitrary bytes to the cue sheet parser as the content of a sheet.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "service/cue_sheet_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray content(reinterpret_cast<const char*>(data), int(size));
  QString error;
  // An audio file of ten minutes closes the last track.
  const service::CueSheet sheet = service::CueSheetParser::parse(
      content, QStringLiteral("/nonexistent/fuzz/sheet.cue"), &error, [](const QString&) { return 600000; });
  // A failed parse carries a reason and nothing but the cue path.
  if (!error.isEmpty() && (!sheet.tracks.isEmpty() || !sheet.audio_path.isEmpty())) {
    abort();
  }
  for (const service::CueSheetTrack& track : sheet.tracks) {
    if (track.duration < 0 || track.start < 0 || track.byte_share < 0) {
      abort();
    }
    sheet.trackId(track);
  }
  return 0;
}
