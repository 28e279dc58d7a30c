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

}  // namespace channel
