/*
 * Reads and writes music-file metadata with TagLib and Qt. Reading opens a file through a TagLib
 * FileRef and takes title, artist, album and comment from the combined tag. Each field is decoded
 * as UTF-8, or through the GB18030 codec when it looks like legacy bytes held in a single-byte ID3
 * field; audio properties fill in duration, bitrate and sample rate. Writing picks a per-format
 * writer by file suffix, which sets the texts, an optional JPEG cover and an enciphered comment
 * prefixed with kCommentMarker, keyed from the settings manager. Request signals are connected to
 * handler slots that answer through result signals carrying QVariantMaps.
 */
#include "service/media_metadata.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QVariantList>

#include <vector>

#include "base/comment_cipher.h"
#include "base/required_peer.h"
#include "base/file_util.h"
#include "service/cue_sheet_parser.h"
#include "service/settings_manager.h"

namespace service {

// A comment counts as enciphered only when it starts with exactly these characters;
// stripCommentMarker takes the marker's length with sizeof, which needs this complete array
// definition in this file.
const char MediaMetadata::kCommentMarker[] = "482 key(Don't modify):";

namespace {

// 4 * 1024 * 1024 = 4,194,304 bytes; readCueInfo refuses anything larger before reading it.
constexpr qint64 kMaxCueSheetBytes = 4 * 1024 * 1024;
// Settings group and key under which commentKey finds the cipher key, both in the settings manager
// and in the bundled default ini.
const char kCommentKeyGroup[] = "ServiceStorage";
const char kCommentKeyName[] = "comment-key";

enum class Field { Title, Artist, Album, Comment };

// Returns the raw TagLib string of one field from a single tag; the trailing return only covers a
// value outside the enum.
TagLib::String fieldOf(const TagLib::Tag* tag, Field field) {
  switch (field) {
    case Field::Title:
      return tag->title();
    case Field::Artist:
      return tag->artist();
    case Field::Album:
      return tag->album();
    case Field::Comment:
      return tag->comment();
  }
  return TagLib::String();
}

// The tags of a file in the order in which TagLib's combined tag takes a field from
// them; formats whose tags are all Unicode give their one tag.
std::vector<TagLib::Tag*> tagsInPriority(TagLib::File* file) {
  // Dynamic casts pick the concrete format; tag accessors called without a create flag may give
  // null for a missing tag, and storedAsBytes skips those nulls.
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    return {mpeg->ID3v2Tag(), mpeg->APETag(), mpeg->ID3v1Tag()};
  }
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    return {flac->xiphComment(), flac->ID3v2Tag(), flac->ID3v1Tag()};
  }
  if (auto* tta = dynamic_cast<TagLib::TrueAudio::File*>(file)) {
    return {tta->ID3v2Tag(), tta->ID3v1Tag()};
  }
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    return {wav->ID3v2Tag(), wav->InfoTag()};
  }
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    return {aiff->tag()};
  }
  // Any other format, MP4 and Ogg among them, contributes only its own tag, which storedAsBytes
  // then treats as not byte-stored.
  return {file->tag()};
}

// Decides the encoding of the one ID3v2 frame that supplies the field. For the comment, the first
// COMM frame with an empty description wins, else the first COMM frame; for the text fields, the
// first TIT2, TPE1 or TALB frame. A missing frame or a frame of another class counts as not
// Latin-1.
bool frameIsLatin1(const TagLib::ID3v2::Tag* tag, Field field) {
  if (field == Field::Comment) {
    const TagLib::ID3v2::FrameList& comments = tag->frameListMap()["COMM"];
    if (comments.isEmpty()) {
      return false;
    }
    // The frame TagLib takes the comment from: the first without a description.
    const TagLib::ID3v2::CommentsFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* frame : comments) {
      auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
      if (comment && comment->description().isEmpty()) {
        chosen = comment;
        break;
      }
    }
    if (!chosen) {
      chosen = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(comments.front());
    }
    return chosen && chosen->textEncoding() == TagLib::String::Latin1;
  }
  const char* id = field == Field::Title ? "TIT2" : (field == Field::Artist ? "TPE1" : "TALB");
  const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[id];
  if (frames.isEmpty()) {
    return false;
  }
  auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
  return text && text->textEncoding() == TagLib::String::Latin1;
}

// Whether the field's value comes from an ID3 tag that stores it as single bytes: an
// ID3v1 tag, or an ID3v2 frame in Latin-1. Only those can hold legacy Chinese bytes.
bool storedAsBytes(const std::vector<TagLib::Tag*>& tags, Field field) {
  // The first tag in priority order with a non-empty value decides, as that is the tag the
  // combined value came from. E.g. an MP3 with an empty ID3v2 title and a filled ID3v1 title skips
  // the ID3v2 tag and returns true at the ID3v1 one.
  for (TagLib::Tag* tag : tags) {
    if (!tag || fieldOf(tag, field).isEmpty()) {
      continue;
    }
    if (dynamic_cast<TagLib::ID3v1::Tag*>(tag)) {
      return true;
    }
    if (auto* id3v2 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
      return frameIsLatin1(id3v2, field);
    }
    // Any other tag class, such as a Xiph comment, APE or RIFF info tag, keeps its value as
    // Unicode text, so it is not legacy bytes.
    return false;
  }
  return false;
}

QString fromUtf8(const TagLib::String& value) {
  // toCString(true) yields UTF-8 bytes, which Qt decodes back into the same characters.
  return QString::fromUtf8(value.toCString(true));
}

// Whether every byte from 0x80 up pairs into a GB2312 two-byte character (both bytes
// 0xA1-0xFE). Western Latin-1 text ("Café", "Motörhead") almost never does, so it is
// left as the Latin-1 it is.
bool pairsIntoGb2312(const QByteArray& bytes) {
  // Example: bytes 0xC4 0xE3 form a pair and pass; a lone 0xE9 at the end, or 0xE9 followed by a
  // byte below 0xA1, fails at once. Pure ASCII passes.
  auto in_range = [](char byte) { return uchar(byte) >= 0xA1 && uchar(byte) <= 0xFE; };
  for (int i = 0; i < bytes.size(); ++i) {
    if (uchar(bytes.at(i)) < 0x80) {
      continue;
    }
    if (i + 1 >= bytes.size() || !in_range(bytes.at(i)) || !in_range(bytes.at(i + 1))) {
      return false;
    }
    // Skips the trail byte just checked so the next lead byte is read after it.
    ++i;
  }
  return true;
}

QString fromLegacyBytes(const TagLib::String& value) {
  // Latin-1 characters are the stored bytes; decoded up to the first NUL.
  const QByteArray bytes(value.toCString(false));
  // GB18030 contains GB2312, so the pairs that passed pairsIntoGb2312 decode; when the codec is
  // unavailable the bytes stay Latin-1.
  QTextCodec* codec = QTextCodec::codecForName("GB18030");
  return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

TagLib::String toTagString(const QString& text) {
  // Goes through UTF-8 so TagLib receives the full Unicode text of the QString.
  return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}


// ID3v2.3 keeps text either as Latin-1 or as UTF-16. Text outside ASCII goes out as
// UTF-16, so that the reader never takes accented Latin-1 of ours for legacy bytes.
void useUnicodeForNonAscii(TagLib::ID3v2::Tag* tag, const char* frame_id) {
  // Checks every character of each text frame; one code point above 0x7F switches the whole frame
  // to UTF-16. Frames of another class under the same id are left alone.
  const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[frame_id];
  for (TagLib::ID3v2::Frame* frame : frames) {
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
    if (!text) {
      continue;
    }
    const TagLib::String value = text->toString();
    bool ascii = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (*it > 0x7F) {
        ascii = false;
        break;
      }
    }
    if (!ascii) {
      text->setTextEncoding(TagLib::String::UTF16);
    }
  }
}

// Sets the texts, the marked comment and the track number, in the writers' order.
void setTexts(TagLib::Tag* tag, const AudioTags& tags, const QString& marked_comment) {
  tag->setAlbum(toTagString(tags.album));
  tag->setArtist(toTagString(tags.artist));
  tag->setTitle(toTagString(tags.title));
  tag->setComment(toTagString(marked_comment));
  // Track numbers of zero or below are written as 0.
  tag->setTrack(tags.track > 0 ? static_cast<unsigned int>(tags.track) : 0);
}

// The cover to embed: *wanted is false when none is asked for or none exists; false is
// returned when one exists but cannot be read.
bool loadCover(const AudioTags& tags, bool* wanted, TagLib::ByteVector* bytes) {
  *wanted = !tags.cover_path.isEmpty() && QFileInfo(tags.cover_path).isFile();
  // No cover path, or a path that is not a regular file, is not an error: the writer goes on
  // without a cover.
  if (!*wanted) {
    return true;
  }
  bool ok = false;
  *bytes = MediaMetadata::readFileBytes(tags.cover_path, &ok);
  // A cover that exists but cannot be read makes the writer return false before it changes
  // anything in the media file.
  if (!ok) {
    qWarning() << "[MediaMetadata]::addId3() cannot read cover:" << tags.cover_path;
  }
  return ok;
}

// Map sent with onReadAudioInfo; duration is in milliseconds as readFileTags stores it, and index
// is fixed at 0 for a plain audio file.
QVariantMap audioInfoMap(const AudioTags& tags) {
  QVariantMap info;
  info.insert(QStringLiteral("title"), tags.title);
  info.insert(QStringLiteral("album"), tags.album);
  info.insert(QStringLiteral("artist"), tags.artist);
  info.insert(QStringLiteral("bitrate"), tags.bitrate);
  info.insert(QStringLiteral("filesize"), tags.file_size);
  info.insert(QStringLiteral("duration"), qint64(tags.duration));
  info.insert(QStringLiteral("index"), 0);
  return info;
}

// Map sent with onReadCueInfo: one entry per parsed track under "tracks", with its byte share sent
// as "filesize", plus the sheet's paths, title, performer and bitrate.
QVariantMap cueInfoMap(const CueSheet& sheet) {
  QVariantList tracks;
  for (const CueSheetTrack& track : sheet.tracks) {
    QVariantMap entry;
    entry.insert(QStringLiteral("start"), qint64(track.start));
    entry.insert(QStringLiteral("title"), track.title);
    entry.insert(QStringLiteral("filesize"), track.byte_share);
    entry.insert(QStringLiteral("duration"), qint64(track.duration));
    entry.insert(QStringLiteral("index"), track.index);
    tracks.append(entry);
  }
  QVariantMap info;
  info.insert(QStringLiteral("audiopath"), sheet.audio_path);
  info.insert(QStringLiteral("cuepath"), sheet.cue_path);
  info.insert(QStringLiteral("title"), sheet.title);
  info.insert(QStringLiteral("performer"), sheet.performer);
  info.insert(QStringLiteral("bitrate"), sheet.bitrate);
  info.insert(QStringLiteral("tracks"), tracks);
  return info;
}

// TagLib accepts some files that hold no audio at all (an MPEG file without one valid
// frame is still "valid"): a file counts as audio only when a sample rate was found.
bool hasAudio(const TagLib::AudioProperties* properties) {
  // A null properties pointer counts as no audio.
  return properties && properties->sampleRate() > 0;
}

// The audio length in milliseconds, 0 when the file cannot be read.
int audioLengthMs(const QString& path) {
  // Handed to CueSheetParser::parse as its way to learn a referenced audio file's length; a
  // missing file or unreadable audio yields 0 rather than an error.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    return 0;
  }
  TagLib::FileRef ref(path.toUtf8().constData(), true, TagLib::AudioProperties::Average);
  if (ref.isNull() || !hasAudio(ref.audioProperties())) {
    return 0;
  }
  return ref.audioProperties()->lengthInMilliseconds();
}

}  // namespace

// Each request signal is connected to its handler on this object; with Qt's automatic connection,
// an emission from another thread runs the handler on the thread this object lives on. QOverload
// is needed because readCueInfo names both a signal and a const method.
MediaMetadata::MediaMetadata(const SettingsManager* settings) : settings_(settings) {
  setObjectName(QStringLiteral("media_metadata"));
  // The result is ignored: construction goes on without a settings manager, and commentKey checks
  // again and falls back to the bundled defaults.
  base::HasPeer(settings_, "MediaMetadata", "settings manager");
  connect(this, &MediaMetadata::addId3, this, &MediaMetadata::handleAddId3);
  connect(this, &MediaMetadata::readAudioInfo, this, &MediaMetadata::handleReadAudioInfo);
  connect(this, QOverload<const QString&, const QString&>::of(&MediaMetadata::readCueInfo), this,
          &MediaMetadata::handleReadCueInfo);
}

MediaMetadata::~MediaMetadata() = default;

// A path that is not a regular file still yields a record: the size QFileInfo reports, the base
// name as title, and *ok false.
AudioTags MediaMetadata::readAudioTags(const QString& filepath, bool* ok) const {
  const QFileInfo info(filepath);
  if (info.isFile()) {
    return readFileTags(filepath, info.size(), ok);
  }
  AudioTags tags;
  tags.file_size = info.size();
  tags.title = file_util::GetFileBaseName(filepath);
  if (ok) {
    *ok = false;
  }
  return tags;
}

AudioTags MediaMetadata::readFileTags(const QString& filepath, qint64 file_size, bool* ok) const {
  AudioTags tags;
  tags.file_size = file_size;
  bool read = false;
  {
    // The block limits the FileRef's lifetime, so TagLib releases the file before the title
    // fallback and the return.
    TagLib::FileRef ref(filepath.toUtf8().constData(), true,
                        TagLib::AudioProperties::Average);
    const bool opened = !ref.isNull();
    // A file can open and give tags while *ok stays false, when TagLib finds no sample rate.
    read = opened && hasAudio(ref.audioProperties());
    if (opened && ref.tag()) {
      const TagLib::Tag* tag = ref.tag();
      const TagLib::String title = tag->title();
      const TagLib::String artist = tag->artist();
      const TagLib::String album = tag->album();
      const TagLib::String comment = tag->comment();
      // Old tools wrote Chinese text as raw GB18030 bytes into single-byte ID3 text,
      // which TagLib hands back as Latin-1 characters. Only when no field of the tag
      // shows real Unicode are such fields taken for legacy bytes.
      const bool legacy = title.isLatin1() && artist.isLatin1() && album.isLatin1();
      const std::vector<TagLib::Tag*> sources = tagsInPriority(ref.file());
      // A field is decoded as GB18030 only when all three tests hold: the tag shows no real
      // Unicode, the field's source stores single bytes, and its high bytes pair up. E.g. an ID3v1
      // title with bytes 0xC4 0xE3 passes all three; the same value from a FLAC Xiph comment fails
      // the second test and is read as UTF-8.
      auto decode = [&](const TagLib::String& value, Field field) {
        const bool legacy_bytes =
            legacy && storedAsBytes(sources, field) && pairsIntoGb2312(QByteArray(value.toCString(false)));
        return legacy_bytes ? fromLegacyBytes(value) : fromUtf8(value);
      };
      tags.title = decode(title, Field::Title);
      tags.album = decode(album, Field::Album);
      tags.artist = decode(artist, Field::Artist);
      tags.comment = decode(comment, Field::Comment);
    }
    if (read) {
      const TagLib::AudioProperties* properties = ref.audioProperties();
      // lengthInSeconds drops the fraction before scaling, so 215.7 s of audio gives 215000 ms.
      tags.duration = properties->lengthInSeconds() * 1000;
      tags.bitrate = properties->bitrate();
      tags.sample_rate = properties->sampleRate();
    }
  }
  // An empty title falls back to the base name, also when the file did not open at all.
  if (tags.title.isEmpty()) {
    tags.title = file_util::GetFileBaseName(filepath);
  }
  if (ok) {
    *ok = read;
  }
  return tags;
}

CueSheet MediaMetadata::readCueInfo(const QString& filepath, QString* error) const {
  QString reason;
  CueSheet sheet;
  QFile file(filepath);
  // Both failure branches keep only the cue path in the sheet and set a reason; a non-empty reason
  // is what tells callers the read failed.
  if (!QFileInfo(filepath).isFile() || !file.open(QIODevice::ReadOnly)) {
    sheet.cue_path = filepath;
    reason = QStringLiteral("cannot read the cue sheet");
  } else if (file.size() > kMaxCueSheetBytes) {
    // Real sheets are a few kilobytes; a huge file is not one and is not loaded.
    sheet.cue_path = filepath;
    reason = QStringLiteral("file too large for a cue sheet");
  } else {
    // audioLengthMs lets the parser measure the audio file the sheet refers to.
    sheet = CueSheetParser::parse(file.readAll(), filepath, &reason, audioLengthMs);
  }
  if (!reason.isEmpty()) {
    qCritical() << "[MediaMetadata]::readCueInfo failed:" << filepath << reason;
  }
  if (error) {
    *error = reason;
  }
  return sheet;
}

int MediaMetadata::cueFramesToMs(int frames) {
  return CueSheetParser::framesToMs(frames);
}

// *ok is false when the file cannot be opened, or when readAll left an error on the device; in the
// second case the bytes read so far are still returned.
TagLib::ByteVector MediaMetadata::readFileBytes(const QString& path, bool* ok) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (ok) {
      *ok = false;
    }
    return TagLib::ByteVector();
  }
  const QByteArray bytes = file.readAll();
  if (ok) {
    *ok = file.error() == QFileDevice::NoError;
  }
  return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

bool MediaMetadata::writeMpegTags(const QString& media_path, const AudioTags& tags) const {
  TagLib::MPEG::File file(media_path.toUtf8().constData(), true, TagLib::AudioProperties::Average);
  if (!file.isValid() || !hasAudio(file.audioProperties())) {
    return false;
  }
  // ID3v2Tag(true) creates an ID3v2 tag when the file has none.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  if (!tag) {
    return false;
  }
  bool wanted = false;
  TagLib::ByteVector cover;
  if (!loadCover(tags, &wanted, &cover)) {
    return false;
  }
  // Existing APIC frames are removed even when no new cover is wanted, so writing without a cover
  // leaves the MP3 with no picture; the MP4 and FLAC writers keep their old cover in that case.
  tag->removeFrames("APIC");
  if (wanted) {
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    // The picture is labelled JPEG whatever the file at cover_path holds.
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setDescription(TagLib::String());
    picture->setPicture(cover);
    tag->addFrame(picture);
  }
  setTexts(tag, tags, encodeComment(tags.comment));
  // Runs after setTexts, which creates or replaces these frames; the comment frame is not among
  // them.
  for (const char* id : {"TALB", "TPE1", "TIT2"}) {
    useUnicodeForNonAscii(tag, id);
  }
  // StripOthers drops the file's ID3v1 and APE tags, leaving an ID3v2.3 tag as its only tag.
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
}

bool MediaMetadata::writeMp4Tags(const QString& media_path, const AudioTags& tags) const {
  TagLib::MP4::File file(media_path.toUtf8().constData(), true, TagLib::AudioProperties::Average);
  if (!file.isValid() || !hasAudio(file.audioProperties())) {
    return false;
  }
  TagLib::MP4::Tag* tag = file.tag();
  if (!tag) {
    return false;
  }
  bool wanted = false;
  TagLib::ByteVector cover;
  if (!loadCover(tags, &wanted, &cover)) {
    return false;
  }
  setTexts(tag, tags, encodeComment(tags.comment));
  // Only a non-empty new cover replaces the covr item; without one the existing cover stays.
  if (wanted && !cover.isEmpty()) {
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, cover));
    tag->setItem("covr", TagLib::MP4::Item(covers));
  }
  return file.save();
}

bool MediaMetadata::writeFlacTags(const QString& media_path, const AudioTags& tags) const {
  TagLib::FLAC::File file(media_path.toUtf8().constData(), true, TagLib::AudioProperties::Average);
  if (!file.isValid() || !hasAudio(file.audioProperties())) {
    return false;
  }
  // xiphComment(true) creates the Vorbis comment block when missing; the texts go there, not into
  // any ID3 tag the FLAC file may carry.
  TagLib::Ogg::XiphComment* tag = file.xiphComment(true);
  if (!tag) {
    return false;
  }
  bool wanted = false;
  TagLib::ByteVector cover;
  if (!loadCover(tags, &wanted, &cover)) {
    return false;
  }
  // Old pictures are removed only when a new one is added.
  if (wanted && !cover.isEmpty()) {
    file.removePictures();
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(cover);
    file.addPicture(picture);
  }
  setTexts(tag, tags, encodeComment(tags.comment));
  return file.save();
}

// Reads the key on every call, so a change in the settings applies to the next encode or decode.
// The key text is used as its UTF-8 bytes.
QByteArray MediaMetadata::commentKey() const {
  if (base::HasPeer(settings_, "MediaMetadata", "settings manager")) {
    return settings_->value(QLatin1String(kCommentKeyGroup), QLatin1String(kCommentKeyName))
        .toString()
        .toUtf8();
  }
  // Without the settings manager the compiled-in default applies.
  QSettings defaults(QStringLiteral(":/misc/default-settings.ini"), QSettings::IniFormat);
  return defaults.value(QStringLiteral("%1/%2").arg(QLatin1String(kCommentKeyGroup), QLatin1String(kCommentKeyName)))
      .toString()
      .toUtf8();
}

// The cipher output is hex text, so after the marker the comment is plain ASCII.
QString MediaMetadata::encodeComment(const QString& text) const {
  return QLatin1String(kCommentMarker) + base::AesEncryptToHex(text, commentKey());
}

// Case-sensitive prefix test; a comment that holds the marker further in does not count.
bool MediaMetadata::isEncodedComment(const QString& comment) {
  return comment.startsWith(QLatin1String(kCommentMarker), Qt::CaseSensitive);
}

QString MediaMetadata::stripCommentMarker(const QString& comment) {
  if (isEncodedComment(comment)) {
    // sizeof counts the array's terminating NUL, hence the minus one to get the marker's length.
    return comment.mid(int(sizeof(kCommentMarker)) - 1);
  }
  return comment;
}

QString MediaMetadata::decodeComment(const QString& comment) const {
  // A comment without the marker is passed to the cipher whole.
  return base::AesDecryptFromHex(stripCommentMarker(comment), commentKey());
}

// tit2, talb and tpe1 map to title, album and artist; trck must parse as a whole positive integer,
// so "5" gives 5 while "5/12", "" or "-1" give 0. media_info becomes the comment that the writers
// encipher.
void MediaMetadata::handleAddId3(const QString& task_id, const QString& media_path, const QString& album_cover_path,
                                 const QString& media_info, const QVariantMap& tag) {
  AudioTags tags;
  tags.title = tag.value(QStringLiteral("tit2")).toString();
  tags.album = tag.value(QStringLiteral("talb")).toString();
  tags.artist = tag.value(QStringLiteral("tpe1")).toString();
  bool is_number = false;
  const int track = tag.value(QStringLiteral("trck")).toString().toInt(&is_number);
  tags.track = is_number && track > 0 ? track : 0;
  tags.comment = media_info;
  tags.cover_path = album_cover_path;

  // A missing file answers with success 0 before any writer runs.
  if (!QFileInfo(media_path).isFile()) {
    qWarning() << "[MediaMetadata]::handleAddId3() file not found:" << media_path;
    emit onAddId3(task_id, 0);
    return;
  }
  // The suffix alone chooses the writer, compared case-insensitively; mp4 and aac share the MP4
  // writer, and any other suffix reports 0 without opening the file.
  const QString suffix = file_util::GetFileSuffix(media_path);
  bool written = false;
  if (suffix.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0) {
    written = writeMpegTags(media_path, tags);
  } else if (suffix.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0 ||
             suffix.compare(QLatin1String("aac"), Qt::CaseInsensitive) == 0) {
    written = writeMp4Tags(media_path, tags);
  } else if (suffix.compare(QLatin1String("flac"), Qt::CaseInsensitive) == 0) {
    written = writeFlacTags(media_path, tags);
  } else {
    qWarning() << "[MediaMetadata]::addId3() unsupported media type:" << media_path;
  }
  emit onAddId3(task_id, written ? 1 : 0);
}

void MediaMetadata::handleReadCueInfo(const QString& id, const QString& filepath) {
  QString reason;
  const CueSheet sheet = readCueInfo(filepath, &reason);
  // err is 0 when readCueInfo left no reason and 1 otherwise; the reason text goes along with the
  // map.
  emit onReadCueInfo(id, reason.isEmpty() ? 0 : 1, cueInfoMap(sheet), reason);
}

void MediaMetadata::handleReadAudioInfo(const QString& id, const QString& filepath) {
  bool ok = false;
  const AudioTags tags = readAudioTags(filepath, &ok);
  // err is 0 when readAudioTags found the file readable; the map is sent either way.
  emit onReadAudioInfo(id, filepath, ok ? 0 : 1, audioInfoMap(tags));
}

}  // namespace service
