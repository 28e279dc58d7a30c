/*
 * Turns lyric text into sorted timed lines and header tags, keeping no state between calls. Both
 * parsers split the text into non-empty lines and read each line's leading bracket tags with
 * readLeadingTags. They then sort the resulting lines stably by start and shift them by the offset
 * tag. Line-timed text yields one line per time tag, each sharing the text after the tags;
 * word-timed text yields one line per text line, its words cut at the "(start,duration)" marks.
 * Times are kept within kMaxLyricTimeMs, so later sums and differences stay inside qint64.
 */
#include "service/lrc_parser.h"

#include <QDebug>
#include <QPair>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace service {

namespace {

const QRegularExpression& tagPattern() {
  // Captures the content between '[' and the next ']'; an empty "[]" matches as well.
  static const QRegularExpression pattern(QStringLiteral("\\[([^\\]]*)\\]"));
  return pattern;
}

const QRegularExpression& wordPattern() {
  // Matches a word mark such as "(120, 350)": two unsigned numbers in parentheses, spaces allowed
  // around the comma.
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
    // The anchored match must start exactly at position: "[00:01.00]hi [x]" reads one tag and
    // stops before "hi".
    const QRegularExpressionMatch match =
        tagPattern().match(line, position, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
    if (!match.hasMatch()) {
      break;
    }
    // A match is at least "[]", two characters, so the position always advances and the loop ends.
    position += match.capturedLength();
    on_tag(match.captured(1));
  }
  return position;
}

// Stores the value of a header tag whose prefix (case-insensitive) matches; false for
// any other content.
bool readHeaderTag(const QString& content, const QList<QPair<QString, QString*>>& headers) {
  for (const auto& header : headers) {
    // Prefixes are tried in list order, and the first match takes the tag.
    if (content.startsWith(header.first, Qt::CaseInsensitive)) {
      *header.second = content.mid(header.first.size());
      return true;
    }
  }
  return false;
}

// Reads an "offset:" tag; false for any other content.
bool readOffsetTag(const QString& content, qint64* offset) {
  static const QString prefix = QStringLiteral("offset:");
  if (!content.startsWith(prefix, Qt::CaseInsensitive)) {
    return false;
  }
  // A value beyond qint64 reads as 0, like any other unreadable number.
  *offset = LrcParser::clampTime(content.mid(prefix.size()).toLongLong());
  return true;
}

bool lessByBegin(const LrcElement& a, const LrcElement& b) {
  return a.begin < b.begin;
}

}  // namespace

qint64 LrcParser::clampTime(qint64 time_ms) {
  return std::clamp(time_ms, -kMaxLyricTimeMs, kMaxLyricTimeMs);
}

QStringList LrcParser::splitLines(const QString& text) {
  QString normalised = text;
  // A written-out backslash-n is turned into a real break first: "a\nb" as five characters gives
  // the lines "a" and "b".
  normalised.replace(QLatin1String("\\n"), QLatin1String("\n"));
  QStringList result;
  for (const QString& line : normalised.split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
    if (!line.isEmpty()) {
      result.append(line);
    }
  }
  return result;
}

ParsedLyrics LrcParser::parseLineTimed(const QString& text) {
  ParsedLyrics parsed;
  const QStringList text_lines = splitLines(text);
  // The whole text is searched for "[00:", so a text whose times all start at minute 1 or later,
  // or are written "[0:", counts as untimed.
  if (!text.contains(QLatin1String("[00:"))) {
    parsed.untimed = true;
    return parsed;
  }
  const QList<QPair<QString, QString*>> headers = {
      {QStringLiteral("al:"), &parsed.album}, {QStringLiteral("ar:"), &parsed.artist},
      {QStringLiteral("by:"), &parsed.by},    {QStringLiteral("co:"), &parsed.co},
      {QStringLiteral("cr:"), &parsed.cr},
  };
  const QString title_prefix = QStringLiteral("ti:");

  for (const QString& line : text_lines) {
    QList<qint64> times;
    bool line_ok = true;
    const int position = readLeadingTags(line, [&](const QString& content) {
      if (readHeaderTag(content, headers) || readOffsetTag(content, &parsed.offset) ||
          readHeaderTag(content, {{title_prefix, &parsed.title}})) {
        return;
      }
      const int colon = content.indexOf(QLatin1Char(':'));
      // A tag with no colon, or with one at its start, is neither header nor time; it is skipped
      // and the line can still be used.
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
      // Example: "01:02.50" gives minutes 1 and seconds 2.5, so 2.5 * 1000 + 1 * 60000 = 62500 ms.
      const double time = static_cast<double>(seconds) * 1000.0 + minutes * 60000.0;
      // A time no clock can reach is as unreadable as garbage.
      if (!(std::fabs(time) < static_cast<double>(kMaxLyricTimeMs))) {
        line_ok = false;
        return;
      }
      // The cast drops any fraction of a millisecond.
      times.append(static_cast<qint64>(time));
    });
    // A line is kept only when text follows its tags and a time was read: a header-only line such
    // as "[ar:x]" or a time tag with no text is dropped.
    if (position >= line.size() || !line_ok || times.isEmpty()) {
      continue;
    }
    const QString line_text = line.mid(position);
    // A line with several times, as in "[00:10.00][01:20.00]chorus", becomes one element per time,
    // all with the same text.
    for (qint64 time : times) {
      LrcElement element;
      element.begin = time;
      element.text = line_text;
      parsed.lines.append(element);
    }
  }

  // Stable, so lines with equal starts keep their order from the text.
  std::stable_sort(parsed.lines.begin(), parsed.lines.end(), lessByBegin);
  for (int i = 0; i < parsed.lines.size(); ++i) {
    // Durations are gaps between sorted starts, taken before the offset, which moves every start
    // alike. Example: starts 1000 and 4000 give durations 3000 and 0.
    parsed.lines[i].duration = i + 1 < parsed.lines.size() ? parsed.lines[i + 1].begin - parsed.lines[i].begin : 0;
  }
  for (LrcElement& element : parsed.lines) {
    // Each time and the offset are below kMaxLyricTimeMs in size, so the sum cannot overflow.
    element.begin += parsed.offset;
  }
  return parsed;
}

ParsedLyrics LrcParser::parseWordTimed(const QString& text) {
  ParsedLyrics parsed;
  const QString sub_text_prefix = QStringLiteral("[-dd]");
  const QString re_prefix = QStringLiteral("re:");
  const QList<QPair<QString, QString*>> headers = {
      {QStringLiteral("al:"), &parsed.album}, {QStringLiteral("ar:"), &parsed.artist},
      {QStringLiteral("by:"), &parsed.by},    {QStringLiteral("co:"), &parsed.co},
      {QStringLiteral("cr:"), &parsed.cr},    {QStringLiteral("dt:"), &parsed.dt},
  };
  const QString title_prefix = QStringLiteral("ti:");
  const QString hash_prefix = QStringLiteral("#:");

  for (const QString& line : splitLines(text)) {
    // A "[-dd]" line sets the second text of the line appended last; one before any line is
    // dropped.
    if (line.startsWith(sub_text_prefix)) {
      if (!parsed.lines.isEmpty()) {
        parsed.lines.last().subText = line.mid(sub_text_prefix.size());
      }
      continue;
    }
    int start = 0;
    int duration = 0;
    int extra = 0;
    bool line_ok = true;
    const int position = readLeadingTags(line, [&](const QString& content) {
      if (readHeaderTag(content, headers) || readOffsetTag(content, &parsed.offset)) {
        return;
      }
      if (content.startsWith(re_prefix, Qt::CaseInsensitive)) {
        // An unreadable "re:" value reads as 0.
        parsed.re = content.mid(re_prefix.size()).toInt();
        return;
      }
      if (readHeaderTag(content, {{title_prefix, &parsed.title}})) {
        return;
      }
      if (content.startsWith(hash_prefix)) {
        parsed.hash = content.mid(hash_prefix.size());
        return;
      }
      // A time tag holds start, duration and an optional third number, e.g. "1000,2500,0"; a tag
      // without a comma is skipped.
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
    // Lines with nothing after their tags are skipped; a line of plain text with no time tag is
    // kept and starts at 0.
    if (position >= line.size() || !line_ok) {
      continue;
    }

    const QString rest = line.mid(position);
    LrcElement element;
    QString line_text;
    int search = 0;
    // Each word is the text from the end of its mark to the next mark or the line's end:
    // "(0,300)Hel(300,200)lo" gives "Hel" for 300 ms and "lo" for 200 ms.
    QRegularExpressionMatch match = wordPattern().match(rest, search);
    while (match.hasMatch()) {
      search = match.capturedEnd();
      const QRegularExpressionMatch next = wordPattern().match(rest, search);
      const int word_end = next.hasMatch() ? next.capturedStart() : rest.size();
      LrcWordElement word;
      word.text = rest.mid(search, word_end - search);
      // One-character words join without spaces, while each longer word, the first included, gets
      // a space before it.
      if (word.text.size() > 1) {
        line_text += QLatin1Char(' ');
      }
      line_text += word.text;
      bool duration_ok = false;
      word.duration = match.captured(2).toLongLong(&duration_ok, 10);
      if (duration_ok) {
        word.duration = clampTime(word.duration);
        element.words.append(word);
      } else {
        qWarning() << "invalid word_element: " << word.text;
      }
      match = next;
    }
    element.begin = start;
    element.duration = duration;
    element.extra = extra;
    element.text = line_text;
    parsed.lines.append(element);
  }

  std::stable_sort(parsed.lines.begin(), parsed.lines.end(), lessByBegin);
  if (parsed.offset != 0) {
    for (LrcElement& element : parsed.lines) {
      element.begin += parsed.offset;
      element.wordsDuration = 0;
      // Each word is within the limit, so a sum kept within it cannot overflow.
      for (const LrcWordElement& word : element.words) {
        // Example: words of 300 and 200 ms give a wordsDuration of 500.
        element.wordsDuration = std::min(element.wordsDuration + word.duration, kMaxLyricTimeMs);
      }
    }
  }
  return parsed;
}

}  // namespace service
