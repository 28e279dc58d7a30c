#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "service/cue_sheet.h"

namespace service {

// Turns the bytes of a cue sheet into a CueSheet with libcue. libcue keeps its parser
// state in globals, so parses are serialised by one lock for the whole process.
class CueSheetParser {
 public:
  // Answers the length in milliseconds of the audio file at a path, 0 when unknown.
  using AudioLength = std::function<int(const QString& audio_path)>;

  // Parses `content`, the bytes of the sheet at `cue_path` (the path resolves the
  // audio file and is kept in the record). On failure returns a record holding only
  // the cue path and sets *error (when given) to the reason; on success clears it.
  // The sheet does not say where its last track ends; when that track lies in the
  // sheet's audio file, `audio_length` (when given) supplies the file's end.
  static CueSheet parse(const QByteArray& content, const QString& cue_path, QString* error = nullptr,
                        const AudioLength& audio_length = AudioLength());

  // The sheet's text: UTF-8 when it starts with a byte-order mark or is valid UTF-8,
  // else GB18030 (what Chinese sheets are usually saved in).
  static QString decodeText(const QByteArray& content);

  // CD frames (75 per second) to milliseconds, truncating.
  static int framesToMs(int frames);
};

}  // namespace service
