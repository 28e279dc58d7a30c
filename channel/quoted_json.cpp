#include "channel/quoted_json.h"

#include <QDebug>
#include <QJsonDocument>

namespace channel {

namespace {

int hexDigit(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

void appendUnicodeEscape(QString* out, ushort unit) {
  out->append(QStringLiteral("\\u"));
  out->append(QString::number(unit, 16).rightJustified(4, QLatin1Char('0')).toUpper());
}

// Qt's debug quoting writes a non-printable character outside the 16-bit range as
// \UXXXXXXXX; rewrite each such escape as the surrogate pair's two \u escapes and keep
// every other character. Escapes come in pairs of a backslash and one character (a
// literal backslash is already doubled), so walking them pairwise never misreads one.
QString rewriteLongEscapes(const QString& quoted) {
  if (!quoted.contains(QLatin1String("\\U"))) {
    return quoted;
  }
  QString out;
  out.reserve(quoted.size() + 8);
  const int size = quoted.size();
  for (int i = 0; i < size; ++i) {
    const QChar c = quoted.at(i);
    if (c != QLatin1Char('\\') || i + 1 >= size) {
      out.append(c);
      continue;
    }
    const QChar next = quoted.at(i + 1);
    if (next == QLatin1Char('U') && i + 9 < size) {
      uint code = 0;
      bool valid = true;
      for (int k = 2; valid && k < 10; ++k) {
        const int digit = hexDigit(quoted.at(i + k));
        valid = digit >= 0;
        code = code * 16 + uint(digit);
      }
      if (valid && QChar::requiresSurrogates(code) && code <= 0x10FFFF) {
        appendUnicodeEscape(&out, QChar::highSurrogate(code));
        appendUnicodeEscape(&out, QChar::lowSurrogate(code));
        i += 9;
        continue;
      }
    }
    out.append(c);
    out.append(next);
    ++i;
  }
  return out;
}

}  // namespace

QString toQuotedJson(const QJsonArray& array) {
  const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
  const QString text = QString::fromUtf8(json.constData());
  QString result;
  {
    QDebug stream(&result);
    stream << text;
  }
  return rewriteLongEscapes(result);
}

std::optional<QString> fromQuotedJson(const QString& payload) {
  const int size = payload.size();
  if (size < 2 || payload.at(0) != QLatin1Char('"')) {
    return std::nullopt;
  }
  QString text;
  text.reserve(size);
  int i = 1;
  // Copies runs without escapes in one go: most payloads have few of them.
  while (i < size) {
    int run = i;
    while (run < size && payload.at(run) != QLatin1Char('"') && payload.at(run) != QLatin1Char('\\') &&
           payload.at(run) != QLatin1Char('\n') && payload.at(run) != QLatin1Char('\r')) {
      ++run;
    }
    text.append(payload.constData() + i, run - i);
    i = run;
    if (i >= size || payload.at(i) != QLatin1Char('\\')) {
      break;
    }
    if (++i >= size) {
      return std::nullopt;
    }
    const QChar c = payload.at(i++);
    switch (c.unicode()) {
      case 'b': text.append(QChar(0x08)); break;
      case 'f': text.append(QChar(0x0C)); break;
      case 'n': text.append(QChar(0x0A)); break;
      case 'r': text.append(QChar(0x0D)); break;
      case 't': text.append(QChar(0x09)); break;
      case 'v': text.append(QChar(0x0B)); break;
      case '0':
        // Only a lone \0 is a character; \0 followed by a digit is an octal escape,
        // which the encoder never writes.
        if (i < size && hexDigit(payload.at(i)) >= 0 && hexDigit(payload.at(i)) < 10) {
          return std::nullopt;
        }
        text.append(QChar(0));
        break;
      case 'x':
      case 'u': {
        const int digits = c == QLatin1Char('x') ? 2 : 4;
        if (i + digits > size) {
          return std::nullopt;
        }
        ushort unit = 0;
        for (int k = 0; k < digits; ++k) {
          const int digit = hexDigit(payload.at(i + k));
          if (digit < 0) {
            return std::nullopt;
          }
          unit = ushort(unit * 16 + digit);
        }
        text.append(QChar(unit));
        i += digits;
        break;
      }
      case '\r':
        // A line continuation adds nothing.
        if (i < size && payload.at(i) == QLatin1Char('\n')) {
          ++i;
        }
        break;
      case '\n':
      case 0x2028:
      case 0x2029:
        break;
      default:
        if (c.unicode() >= '1' && c.unicode() <= '9') {
          return std::nullopt;
        }
        // Any other escaped character stands for itself.
        text.append(c);
    }
  }
  if (i >= size || payload.at(i) != QLatin1Char('"')) {
    return std::nullopt;
  }
  for (++i; i < size; ++i) {
    if (!payload.at(i).isSpace()) {
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace channel
