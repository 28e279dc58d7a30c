#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <taglib/tbytevector.h>

#include "service/audio_tags.h"
#include "service/cue_sheet.h"

namespace service {

class SettingsManager;

// The program's reader and writer of music-file metadata: tags and audio properties
// through TagLib, cue sheets through libcue, and the marked comment tag of the
// program's own downloads. Lives on the background worker thread; page requests arrive
// as its request signals, other services call the reading functions directly on their
// own threads. It keeps no state between requests.
class MediaMetadata : public QObject {
  Q_OBJECT

 public:
  // settings: where the comment cipher's key is read.
  explicit MediaMetadata(const SettingsManager* settings);
  ~MediaMetadata() override;

  // Tags and audio properties of one file. The title falls back to the file's base
  // name. *ok (when given) is false when the file is missing or TagLib cannot read it.
  AudioTags readAudioTags(const QString& filepath, bool* ok = nullptr) const;
  // The same for a file the caller has already found to be a regular file of file_size
  // bytes, without looking at the file system again (a library scan stats each file
  // once). Safe to call on several threads at once.
  AudioTags readFileTags(const QString& filepath, qint64 file_size, bool* ok = nullptr) const;

  // Parses the cue sheet at `filepath`. On failure the record holds only the cue path,
  // the failure is logged and *error (when given) holds the reason; on success *error
  // is cleared. Safe to call from any thread.
  CueSheet readCueInfo(const QString& filepath, QString* error = nullptr) const;

  static int cueFramesToMs(int frames);

  // Write title, album, artist, track, the cover at tags.cover_path and the marked
  // comment made from tags.comment; false when nothing could be written.
  bool writeMpegTags(const QString& media_path, const AudioTags& tags) const;
  bool writeMp4Tags(const QString& media_path, const AudioTags& tags) const;
  bool writeFlacTags(const QString& media_path, const AudioTags& tags) const;

  // The whole content of a file; *ok is false when it cannot be read.
  static TagLib::ByteVector readFileBytes(const QString& path, bool* ok = nullptr);

  // The marked comment: the marker followed by the enciphered text.
  QString encodeComment(const QString& text) const;
  static bool isEncodedComment(const QString& comment);
  static QString stripCommentMarker(const QString& comment);
  QString decodeComment(const QString& comment) const;
  // The comment cipher's key, from the settings.
  QByteArray commentKey() const;

  static const char kCommentMarker[];

 signals:
  void onAddId3(const QString& task_id, int success);
  void onReadCueInfo(const QString& id, int err, const QVariantMap& info, const QString& reason);
  void onReadAudioInfo(const QString& id, const QString& filepath, int err, const QVariantMap& info);
  void readCueInfo(const QString& id, const QString& filepath);
  void readAudioInfo(const QString& id, const QString& filepath);
  void addId3(const QString& task_id, const QString& media_path, const QString& album_cover_path,
              const QString& media_info, const QVariantMap& tag);

 private slots:
  void handleAddId3(const QString& task_id, const QString& media_path, const QString& album_cover_path,
                    const QString& media_info, const QVariantMap& tag);
  void handleReadCueInfo(const QString& id, const QString& filepath);
  void handleReadAudioInfo(const QString& id, const QString& filepath);

 private:
  const SettingsManager* const settings_;
};

}  // namespace service
