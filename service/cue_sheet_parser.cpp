/*
 * Turns cue sheet bytes into a CueSheet: decodeText picks UTF-8 or GB18030, the text is re-encoded
 * as UTF-8 for libcue, and parse walks libcue's disc and track records, with the parse call itself
 * under a process-wide lock. Frame positions become milliseconds in 64 bits, and one that does not
 * fit an int fails the whole parse through failed, which also fills the caller's error. After the
 * tracks, the last one may take its duration from the audio file, and then updateTotals derives
 * the total and the byte shares.
 */
#include "service/cue_sheet_parser.h"

#include <libcue.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>

#include <climits>
#include <memory>

#include "base/file_util.h"

namespace service {

namespace {

// libcue's scanner and parser work on global variables: one parse at a time.
QMutex& libcueMutex() {
  // A function-local static, so the mutex is built on first use by whichever thread parses first.
  static QMutex mutex;
  return mutex;
}

struct CdDeleter {
  void operator()(Cd* cd) const { cd_delete(cd); }
};

QString libcueText(const char* text) {
  return text ? QString::fromUtf8(text) : QString();
}

// Frames to milliseconds in 64 bits; false when the result does not fit an int.
bool framesToMs64(long frames, int* ms) {
  const qint64 f = frames;
  // Same arithmetic as framesToMs; e.g. 4605 frames: 1 minute, 61 % 60 = 1 second, 30 frames * 40
  // / 3 = 400, giving 61400 ms.
  const qint64 value = (f / 4500 * 60 + (f / 75) % 60) * 1000 + (f % 75) * 40 / 3;
  if (value > INT_MAX || value < INT_MIN) {
    return false;
  }
  *ms = int(value);
  return true;
}

// Every failure path returns a sheet holding only cue_path, so callers can still tell which file
// it was.
CueSheet failed(const QString& cue_path, const QString& reason, QString* error) {
  CueSheet sheet;
  sheet.cue_path = cue_path;
  if (error) {
    *error = reason;
  }
  return sheet;
}

}  // namespace

int CueSheetParser::framesToMs(int frames) {
  const int m = frames / 4500;
  const int s = (frames / 75) % 60;
  const int f = frames % 75;
  return (m * 60 + s) * 1000 + (f * 40) / 3;
}

QString CueSheetParser::decodeText(const QByteArray& content) {
  static const char kBom[] = "\xEF\xBB\xBF";
  // A BOM settles the encoding; its three bytes are dropped so the text does not begin with
  // U+FEFF.
  if (content.startsWith(kBom)) {
    return QString::fromUtf8(content.constData() + 3, content.size() - 3);
  }
  QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
  QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
  const QString as_utf8 = utf8->toUnicode(content.constData(), content.size(), &state);
  // remainingChars catches a multibyte sequence cut off at the end, which invalidChars alone would
  // not count.
  if (state.invalidChars == 0 && state.remainingChars == 0) {
    return as_utf8;
  }
  QTextCodec* gb = QTextCodec::codecForName("GB18030");
  // Without a GB18030 codec, the local 8-bit encoding is the last resort.
  return gb ? gb->toUnicode(content) : QString::fromLocal8Bit(content);
}

CueSheet CueSheetParser::parse(const QByteArray& content, const QString& cue_path, QString* error,
                               const AudioLength& audio_length) {
  // libcue reads a C string: everything after a NUL is not part of the sheet.
  const QByteArray utf8 = decodeText(content).toUtf8();
  std::unique_ptr<Cd, CdDeleter> cd;
  {
    QMutexLocker lock(&libcueMutex());
    cd.reset(cue_parse_string(utf8.constData()));
  }
  if (!cd) {
    return failed(cue_path, QStringLiteral("not a cue sheet"), error);
  }

  CueSheet sheet;
  sheet.cue_path = cue_path;
  const QDir cue_dir = QFileInfo(cue_path).absoluteDir();

  if (Cdtext* cdtext = cd_get_cdtext(cd.get())) {
    sheet.title = libcueText(cdtext_get(PTI_TITLE, cdtext));
    sheet.performer = libcueText(cdtext_get(PTI_PERFORMER, cdtext));
    sheet.genre = libcueText(cdtext_get(PTI_GENRE, cdtext));
  }
  if (Rem* rem = cd_get_rem(cd.get())) {
    sheet.date = libcueText(rem_get(REM_DATE, rem));
  }

  const int count = cd_get_ntrack(cd.get());
  bool last_in_audio_file = false;
  // libcue numbers tracks from 1.
  for (int i = 1; i <= count; ++i) {
    Track* track = cd_get_track(cd.get(), i);
    if (!track) {
      continue;
    }
    const QString track_file = libcueText(track_get_filename(track));
    // Only the first track that names a file sets file_name, audio_path and the size; later file
    // names are used only to judge last_in_audio_file.
    if (sheet.file_name.isEmpty()) {
      sheet.file_name = track_file;
      if (!sheet.file_name.isEmpty()) {
        sheet.audio_path = QDir::cleanPath(cue_dir.absoluteFilePath(sheet.file_name));
        sheet.audio_file_size = file_util::GetFileSize(sheet.audio_path);
      }
    }
    CueSheetTrack entry;
    // index keeps libcue's number, so skipped tracks leave gaps rather than renumbering.
    entry.index = i;
    const long start = track_get_start(track);
    const long length = track_get_length(track);
    if (start < 0) {
      // No INDEX 01: the track has no place in the file to play from.
      continue;
    }
    if (!framesToMs64(start, &entry.start)) {
      return failed(cue_path, QStringLiteral("track %1 has an impossible start").arg(i), error);
    }
    // A length the sheet does not give (or a negative one, from tracks out of order)
    // is unknown: no duration rather than a negative one.
    if (length < 0) {
      entry.length = -1;
    } else if (length > INT_MAX || !framesToMs64(length, &entry.duration)) {
      return failed(cue_path, QStringLiteral("track %1 has an impossible length").arg(i), error);
    } else {
      entry.length = int(length);
    }
    if (Cdtext* cdtext = track_get_cdtext(track)) {
      entry.performer = libcueText(cdtext_get(PTI_PERFORMER, cdtext));
      entry.title = libcueText(cdtext_get(PTI_TITLE, cdtext));
    }
    // Set only for tracks that get appended, so after the loop it describes the last kept track.
    last_in_audio_file = !track_file.isEmpty() && track_file == sheet.file_name;
    sheet.tracks.append(entry);
  }
  if (sheet.tracks.isEmpty()) {
    return failed(cue_path, QStringLiteral("no tracks"), error);
  }
  CueSheetTrack& last = sheet.tracks.last();
  if (last.length < 0 && last_in_audio_file && audio_length) {
    const int audio_ms = audio_length(sheet.audio_path);
    // An audio file shorter than the last track's start gives duration 0, never a negative one.
    last.duration = audio_ms > last.start ? audio_ms - last.start : 0;
  }
  sheet.updateTotals();
  if (error) {
    error->clear();
  }
  return sheet;
}

}  // namespace service
