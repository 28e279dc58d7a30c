#include "service/lrc_manager.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "base/required_peer.h"
#include "service/media_player.h"

namespace service {

namespace {

// Far beyond any song, well inside qint64.
constexpr double kMaxTimeMs = 1e15;

const QRegularExpression& tagPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\[([^\\]]*)\\]"));
  return pattern;
}

const QRegularExpression& wordPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\((\\d+)\\s*,\\s*(\\d+)\\)"));
  return pattern;
}

// Reads the tags that stand one after another at the start of the line, handing each
// tag's content to on_tag, and returns the position right after the last of them. Only
// a tag at the running position counts, so brackets inside the lyric text stay text.
template <typename OnTag>
int readLeadingTags(const QString& line, OnTag on_tag) {
  int position = 0;
  while (true) {
    const QRegularExpressionMatch match =
        tagPattern().match(line, position, QRegularExpression::NormalMatch,
                           QRegularExpression::AnchoredMatchOption);
    if (!match.hasMatch()) {
      break;
    }
    position += match.capturedLength();
    on_tag(match.captured(1));
  }
  return position;
}

// Stores the value of a header tag whose prefix (case-insensitive) matches; false for
// any other content.
bool readHeaderTag(const QString& content, const QList<QPair<QString, QString*>>& headers) {
  for (const auto& header : headers) {
    if (content.startsWith(header.first, Qt::CaseInsensitive)) {
      *header.second = content.mid(header.first.size());
      return true;
    }
  }
  return false;
}

bool lessByBegin(const LrcElement& a, const LrcElement& b) {
  return a.begin < b.begin;
}

}  // namespace

LrcManager::LrcManager(const MediaPlayer* player) : player_(player) {
  setObjectName(QStringLiteral("lrc_manager"));
  connect(this, &LrcManager::setLyrics, this, &LrcManager::handleSetLyrics);
  connect(this, &LrcManager::setLrcEmpty, this, &LrcManager::handleSetLrcEmpty);
  connect(this, &LrcManager::setIsDj, this, &LrcManager::handleSetIsDj);
  connect(this, &LrcManager::setIsLightMusic, this, &LrcManager::handleSetIsLightMusic);
  connect(this, &LrcManager::setOffset, this, &LrcManager::handleSetOffset);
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
  playerOffset = offset;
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
  currentIndex = -1;
}

void LrcManager::updateMetadata() {
  qDebug() << "[LrcManager]::updateMetadata()";
  if (!base::HasPeer(player_, "LrcManager", "media player")) {
    return;
  }
  const TrackInfo* info = player_->trackInfo();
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

QStringList LrcManager::splitRawText() {
  rawText.replace(QLatin1String("\\n"), QLatin1String("\n"));
  QStringList result;
  for (const QString& line : rawText.split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
    if (!line.isEmpty()) {
      result.append(line);
    }
  }
  return result;
}

QString LrcManager::placeholderText() const {
  return artist.isEmpty() ? title : title + QStringLiteral(" - ") + artist;
}

void LrcManager::parseLrc() {
  const QStringList text_lines = splitRawText();
  if (!rawText.contains(QLatin1String("[00:"))) {
    flags = LyricFlags::Untimed;
    return;
  }
  const QList<QPair<QString, QString*>> headers = {
      {QStringLiteral("al:"), &album}, {QStringLiteral("ar:"), &artist}, {QStringLiteral("by:"), &by},
      {QStringLiteral("co:"), &co},    {QStringLiteral("cr:"), &cr},
  };
  const QString offset_prefix = QStringLiteral("offset:");
  const QString title_prefix = QStringLiteral("ti:");

  for (const QString& line : text_lines) {
    QList<qint64> times;
    bool line_ok = true;
    const int position = readLeadingTags(line, [&](const QString& content) {
      if (readHeaderTag(content, headers)) {
        return;
      }
      if (content.startsWith(offset_prefix, Qt::CaseInsensitive)) {
        tagOffset = content.mid(offset_prefix.size()).toLongLong();
        return;
      }
      if (readHeaderTag(content, {{title_prefix, &title}})) {
        return;
      }
      const int colon = content.indexOf(QLatin1Char(':'));
      if (colon <= 0) {
        return;
      }
      const int minutes = content.left(colon).toInt(&line_ok, 10);
      if (!line_ok) {
        return;
      }
      const float seconds = content.mid(colon + 1).toFloat(&line_ok);
      if (!line_ok) {
        return;
      }
      const double time = static_cast<double>(seconds) * 1000.0 + minutes * 60000.0;
      // A time no clock can reach is as unreadable as garbage.
      if (!(std::fabs(time) < kMaxTimeMs)) {
        line_ok = false;
        return;
      }
      times.append(static_cast<qint64>(time));
    });
    if (position >= line.size() || !line_ok || times.isEmpty()) {
      continue;
    }
    const QString text = line.mid(position);
    for (qint64 time : times) {
      LrcElement element;
      element.begin = time;
      element.text = text;
      lines.append(element);
    }
  }

  std::stable_sort(lines.begin(), lines.end(), lessByBegin);
  for (int i = 0; i < lines.size(); ++i) {
    lines[i].duration = i + 1 < lines.size() ? lines[i + 1].begin - lines[i].begin : 0;
  }
  if (tagOffset != 0) {
    for (LrcElement& element : lines) {
      element.begin += tagOffset;
    }
  }
  updateMetadata();

  LrcElement placeholder;
  placeholder.text = placeholderText();
  lines.prepend(placeholder);
}

void LrcManager::parseKrc() {
  const QStringList text_lines = splitRawText();
  const QString sub_text_prefix = QStringLiteral("[-dd]");
  const QString offset_prefix = QStringLiteral("offset:");
  const QString re_prefix = QStringLiteral("re:");
  const QList<QPair<QString, QString*>> headers = {
      {QStringLiteral("al:"), &album}, {QStringLiteral("ar:"), &artist}, {QStringLiteral("by:"), &by},
      {QStringLiteral("co:"), &co},    {QStringLiteral("cr:"), &cr},     {QStringLiteral("dt:"), &dt},
  };
  const QString title_prefix = QStringLiteral("ti:");
  const QString hash_prefix = QStringLiteral("#:");

  for (const QString& line : text_lines) {
    if (line.startsWith(sub_text_prefix)) {
      if (!lines.isEmpty()) {
        lines.last().subText = line.mid(sub_text_prefix.size());
      }
      continue;
    }
    int start = 0;
    int duration = 0;
    int extra = 0;
    bool line_ok = true;
    const int position = readLeadingTags(line, [&](const QString& content) {
      if (readHeaderTag(content, headers)) {
        return;
      }
      if (content.startsWith(offset_prefix, Qt::CaseInsensitive)) {
        tagOffset = content.mid(offset_prefix.size()).toLongLong();
        return;
      }
      if (content.startsWith(re_prefix, Qt::CaseInsensitive)) {
        re = content.mid(re_prefix.size()).toInt();
        return;
      }
      if (readHeaderTag(content, {{title_prefix, &title}})) {
        return;
      }
      if (content.startsWith(hash_prefix)) {
        hash = content.mid(hash_prefix.size());
        return;
      }
      const QStringList parts = content.split(QLatin1Char(','), Qt::KeepEmptyParts);
      if (parts.size() <= 1) {
        return;
      }
      start = parts.at(0).toInt(&line_ok, 10);
      if (!line_ok) {
        return;
      }
      duration = parts.at(1).toInt(&line_ok, 10);
      if (!line_ok) {
        return;
      }
      if (parts.size() == 3) {
        extra = parts.at(2).toInt(&line_ok, 10);
      }
    });
    if (position >= line.size() || !line_ok) {
      continue;
    }

    const QString rest = line.mid(position);
    LrcElement element;
    QString text;
    int search = 0;
    QRegularExpressionMatch match = wordPattern().match(rest, search);
    while (match.hasMatch()) {
      search = match.capturedEnd();
      const QRegularExpressionMatch next = wordPattern().match(rest, search);
      const int word_end = next.hasMatch() ? next.capturedStart() : rest.size();
      LrcWordElement word;
      word.text = rest.mid(search, word_end - search);
      if (word.text.size() > 1) {
        text += QLatin1Char(' ');
      }
      text += word.text;
      bool duration_ok = false;
      word.duration = match.captured(2).toLongLong(&duration_ok, 10);
      if (duration_ok) {
        element.words.append(word);
      } else {
        qWarning() << "invalid word_element: " << word.text;
      }
      match = next;
    }
    element.begin = start;
    element.duration = duration;
    element.extra = extra;
    element.text = text;
    lines.append(element);
  }

  std::stable_sort(lines.begin(), lines.end(), lessByBegin);
  if (tagOffset != 0) {
    for (LrcElement& element : lines) {
      element.begin += tagOffset;
      element.wordsDuration = 0;
      for (const LrcWordElement& word : element.words) {
        element.wordsDuration += word.duration;
      }
    }
  }
  updateMetadata();

  LrcElement placeholder;
  placeholder.text = placeholderText();
  // One word per character, sharing the time before the first line. Without lines or
  // text there is nothing to share out.
  if (!lines.isEmpty() && !placeholder.text.isEmpty()) {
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
  const qint64 key = position - playerOffset;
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
  const int next = currentIndex + 1;
  if (!lines.isEmpty() && next >= 0 && next < lines.size()) {
    return lines.at(next);
  }
  return LrcElement();
}

LrcElement LrcManager::placeholderLine() {
  if (title.isEmpty()) {
    updateMetadata();
  }
  LrcElement line;
  line.text = placeholderText();
  return line;
}

}  // namespace service
