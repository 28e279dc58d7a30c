/*
 * Holds the current track's lyrics for the native windows. Requests arrive as signals connected to
 * handlers on this object. Each handler resets the state, sets the flag and, for lyric text,
 * parses it with LrcParser before emitting onLrcUpdated. Header tags the text lacks are filled
 * from the player's track record, and a placeholder line showing title and artist is put in front
 * of the lines. lineAt searches the sorted lines by start to choose the current line, and
 * currentLine and nextLine read around that index.
 */
#include "service/lrc_manager.h"

#include <QDebug>

#include <algorithm>

#include "base/required_peer.h"
#include "service/lrc_parser.h"
#include "service/media_player.h"

namespace service {

LrcManager::LrcManager(const MediaPlayer* player) : player_(player) {
  setObjectName(QStringLiteral("lrc_manager"));
  connect(this, &LrcManager::setLyrics, this, &LrcManager::handleSetLyrics);
  connect(this, &LrcManager::setLrcEmpty, this, &LrcManager::handleSetLrcEmpty);
  connect(this, &LrcManager::setIsDj, this, &LrcManager::handleSetIsDj);
  connect(this, &LrcManager::setIsLightMusic, this, &LrcManager::handleSetIsLightMusic);
  connect(this, &LrcManager::setOffset, this, &LrcManager::handleSetOffset);
  // When HasPeer refuses the player, track changes are not followed and updateMetadata returns
  // without filling anything.
  if (base::HasPeer(player_, "LrcManager", "media player")) {
    connect(player_, &MediaPlayer::trackInfoChanged, this, &LrcManager::handleMediaInfoChanged);
  }
}

LrcManager::~LrcManager() = default;

bool LrcManager::isWordTimed() const {
  return flags == LyricFlags::WordTimed;
}

bool LrcManager::isLineTimed() const {
  return flags == LyricFlags::LineTimed;
}

bool LrcManager::isUntimed() const {
  return flags == LyricFlags::Untimed;
}

bool LrcManager::hasNoTimedLines() const {
  return flags == LyricFlags::Empty || flags == LyricFlags::Dj || flags == LyricFlags::LightMusic ||
         flags == LyricFlags::Untimed;
}

void LrcManager::handleSetLyrics(const QString& lrc, const QString& krc) {
  // Word-timed text wins when both are given. With both empty nothing is reset: the previous
  // lyrics stay, yet onLrcUpdated still fires.
  if (!krc.isEmpty()) {
    reset();
    rawText = krc;
    flags = LyricFlags::WordTimed;
    parseKrc();
  } else if (!lrc.isEmpty()) {
    reset();
    rawText = lrc;
    flags = LyricFlags::LineTimed;
    parseLrc();
  } else {
    qWarning() << "[LrcManager]::setLyrics() lyrics is empty";
  }
  emit onLrcUpdated();
}

void LrcManager::handleSetLrcEmpty() {
  reset();
  flags = LyricFlags::Empty;
  updateMetadata();
  emit onLrcUpdated();
}

void LrcManager::handleSetIsDj() {
  reset();
  flags = LyricFlags::Dj;
  updateMetadata();
  emit onLrcUpdated();
}

void LrcManager::handleSetIsLightMusic() {
  reset();
  flags = LyricFlags::LightMusic;
  updateMetadata();
  emit onLrcUpdated();
}

void LrcManager::handleSetOffset(qlonglong offset) {
  // Kept within the lyric times' range, so that the look-up cannot overflow.
  playerOffset = LrcParser::clampTime(offset);
}

void LrcManager::handleMediaInfoChanged() {
  updateMetadata();
}

void LrcManager::reset() {
  qDebug() << "[LrcManager]::reset()";
  flags = LyricFlags::Empty;
  rawText = QLatin1String("");
  re = 0;
  tagOffset = 0;
  album.clear();
  artist.clear();
  co.clear();
  cr.clear();
  dt.clear();
  by.clear();
  title.clear();
  hash.clear();
  lines.clear();
  // -1 means no current line, so currentLine answers the empty line until lineAt finds one.
  currentIndex = -1;
}

void LrcManager::updateMetadata() {
  qDebug() << "[LrcManager]::updateMetadata()";
  if (!base::HasPeer(player_, "LrcManager", "media player")) {
    return;
  }
  const TrackInfo* info = player_->trackInfo();
  // Only empty fields are filled, so tags read from the lyric text take precedence over the track
  // record.
  if (album.isEmpty()) {
    album = info->albumName;
  }
  if (title.isEmpty()) {
    title = info->songName;
  }
  if (artist.isEmpty()) {
    artist = info->artistName;
  }
}

QString LrcManager::placeholderText() const {
  // Example: title "Song" and artist "Band" give "Song - Band"; with no artist the title stands
  // alone.
  return artist.isEmpty() ? title : title + QStringLiteral(" - ") + artist;
}

void LrcManager::takeParsed(const ParsedLyrics& parsed) {
  album = parsed.album;
  artist = parsed.artist;
  by = parsed.by;
  co = parsed.co;
  cr = parsed.cr;
  dt = parsed.dt;
  title = parsed.title;
  hash = parsed.hash;
  re = parsed.re;
  tagOffset = parsed.offset;
  lines = parsed.lines;
}

void LrcManager::parseLrc() {
  const ParsedLyrics parsed = LrcParser::parseLineTimed(rawText);
  // Text with no time keeps only rawText: lines stay empty, no header tag is taken and the track
  // record is not read.
  if (parsed.untimed) {
    flags = LyricFlags::Untimed;
    return;
  }
  takeParsed(parsed);
  updateMetadata();

  LrcElement placeholder;
  placeholder.text = placeholderText();
  // The placeholder's begin is 0, so when the first timed line starts later, lineAt answers the
  // placeholder until it does.
  lines.prepend(placeholder);
}

void LrcManager::parseKrc() {
  takeParsed(LrcParser::parseWordTimed(rawText));
  updateMetadata();

  LrcElement placeholder;
  placeholder.text = placeholderText();
  // One word per character, sharing the time before the first line. Without lines or
  // text there is nothing to share out.
  if (!lines.isEmpty() && !placeholder.text.isEmpty()) {
    // Example: a first line at 3000 ms and the 11-character text "Song - Band" give each character
    // 3000 / 11 = 272 ms.
    const qint64 per_character = lines.first().begin / placeholder.text.size();
    for (const QChar character : placeholder.text) {
      placeholder.words.append({per_character, QString(character)});
    }
  }
  lines.prepend(placeholder);
}

LrcElement LrcManager::lineAt(qint64 position) {
  if (hasNoTimedLines()) {
    return LrcElement();
  }
  // The player offset shifts the look-up: with offset 500, position 10500 searches for key 10000.
  const qint64 key = position - playerOffset;
  // upper_bound finds the first line starting after the key, so the line before it is the last one
  // started. Starts 0, 3000, 8000 with key 5000 give index 2, so currentIndex is 1; a key before
  // every start gives -1 and the empty line.
  const auto upper = std::upper_bound(lines.cbegin(), lines.cend(), key,
                                      [](qint64 value, const LrcElement& element) { return value < element.begin; });
  currentIndex = static_cast<int>(upper - lines.cbegin()) - 1;
  if (currentIndex >= 0 && currentIndex < lines.size()) {
    return lines.at(currentIndex);
  }
  return LrcElement();
}

LrcElement LrcManager::currentLine() const {
  if (!lines.isEmpty() && currentIndex >= 0 && currentIndex < lines.size()) {
    return lines.at(currentIndex);
  }
  return LrcElement();
}

LrcElement LrcManager::nextLine() const {
  // Right after a reset currentIndex is -1, so nextLine answers the first line.
  const int next = currentIndex + 1;
  if (!lines.isEmpty() && next >= 0 && next < lines.size()) {
    return lines.at(next);
  }
  return LrcElement();
}

LrcElement LrcManager::placeholderLine() {
  // An empty title makes the track record be read again before the placeholder text is built.
  if (title.isEmpty()) {
    updateMetadata();
  }
  LrcElement line;
  line.text = placeholderText();
  return line;
}

}  // namespace service
