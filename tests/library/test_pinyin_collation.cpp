/*
 * Checks the pinyin collation against a reference built here from plain Qt calls. The reference
 * decodes UTF-8 with Qt, maps each UTF-16 unit to its reading from the resource dictionary and
 * compares the resulting strings, and the comparators under test must give the same sign on every
 * pair. Fixed rows cover edge cases such as NUL, byte-order marks, invalid and overlong bytes and
 * surrogate units. A random test builds 200,000 pairs from pieces chosen to hit those cases, often
 * deriving the second text from the first. It also checks the ascending comparator, the descending
 * comparator and ConvertToPinyin against the reference.
 */
#include "tests/library/library_test.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstring>

#include "service/pinyin_collation.h"

namespace {

// The collation as it was first written, kept here only as the reference for the
// order: each operand decoded by Qt, converted to its pinyin string through a hash,
// the two strings compared by QString.
class ReferenceCollation {
 public:
  ReferenceCollation() {
    // Each dictionary line is a hexadecimal code unit, a colon and its reading; lines that do not
    // split into exactly two parts are skipped.
    QString content = file_util::ReadTextFileContent(QStringLiteral(":/misc/pinyin.dict"));
    QTextStream stream(&content, QIODevice::ReadOnly);
    QString line;
    while (stream.readLineInto(&line)) {
      const QStringList parts = line.split(QLatin1Char(':'));
      if (parts.size() != 2) {
        continue;
      }
      bool ok = false;
      const uint key = parts[0].toUInt(&ok, 16);
      // A key that fails to parse is stored under 0. Every key is narrowed to 16 bits, matching
      // the single UTF-16 unit lookups in convert.
      readings_.insert(static_cast<ushort>(ok ? key : 0), parts[1]);
    }
  }

  // Lets the tests fail early if the resource was missing or empty, instead of comparing text that
  // was never converted.
  bool loaded() const { return !readings_.isEmpty(); }

  QString convert(const QString& text) const {
    QString result;
    // Iterates UTF-16 units, so a character outside the basic plane is looked up unit by unit.
    // Units without a reading are appended as they are.
    for (const QChar ch : text) {
      const auto found = readings_.constFind(ch.unicode());
      if (found != readings_.constEnd()) {
        result.append(found.value());
      } else {
        result.append(ch);
      }
    }
    return result;
  }

  int compare(const QByteArray& first, const QByteArray& second) const {
    // Case-sensitive QString comparison orders by UTF-16 code unit values, with no locale rules.
    return QString::compare(convert(operand(first)), convert(operand(second)), Qt::CaseSensitive);
  }

 private:
  static QString operand(const QByteArray& bytes) {
    // Text ends at the first NUL byte, so "ab\0c" and "ab\0d" compare equal. The rest is decoded
    // by QString::fromUtf8, and its handling of invalid bytes and byte-order marks becomes the
    // expected behaviour.
    const void* nul = std::memchr(bytes.constData(), '\0', static_cast<size_t>(bytes.size()));
    const int size = nul ? static_cast<int>(static_cast<const char*>(nul) - bytes.constData()) : bytes.size();
    return QString::fromUtf8(bytes.constData(), size);
  }

  QHash<ushort, QString> readings_;
};

// Comparators only promise the sign of their result, so values are reduced to -1, 0 or 1 before
// being compared.
int sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

QByteArray utf8Of(uint code) {
  // Encodes one code point as UTF-8 bytes; for example, 0x4E2D gives the three bytes E4 B8 AD.
  return QString::fromUcs4(&code, 1).toUtf8();
}

// Random text made of the pieces that matter for the order: Chinese characters (of the
// table's ranges and beyond), Latin letters and digits, accented letters, emoji, and
// bytes that are not valid UTF-8 (stray continuation bytes, cut sequences, overlong
// forms, encoded surrogates, code points past U+10FFFF, noncharacters, NUL).
QByteArray randomPiece(QRandomGenerator* random) {
  // Twelve equally likely cases. Cases 0 to 2 together make a quarter of all pieces a character
  // from U+4E00..U+9FFF.
  switch (random->bounded(12)) {
    case 0:
    case 1:
    case 2:
      return utf8Of(0x4E00 + random->bounded(0x9FFF - 0x4E00 + 1));
    case 3:
      // Either a character from U+3400..U+4DBF or one from U+F900..U+FAFF, each with probability
      // one half.
      return utf8Of(random->bounded(2) ? 0x3400 + random->bounded(0x4DBF - 0x3400 + 1)
                                       : 0xF900 + random->bounded(0xFAFF - 0xF900 + 1));
    case 4:
      // One of the 15 characters of the literal, mixing letter cases, digits and separators.
      return QByteArray(1, "aAbBxXzZ019 ._-"[random->bounded(15)]);
    case 5:
      return QByteArray(1, static_cast<char>('a' + random->bounded(26)));
    case 6:
      // Code points U+00C0..U+017F, which take two UTF-8 bytes each.
      return utf8Of(0xC0 + random->bounded(0x17F - 0xC0 + 1));
    case 7:
      // Code points above U+FFFF, which take four UTF-8 bytes and two UTF-16 units each.
      return utf8Of(random->bounded(2) ? 0x1F300 + random->bounded(0x700) : 0x20000 + random->bounded(0x100));
    case 8: {
      static const char* const kBroken[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80",
                                            "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE",
                                            "\xEF\xBF\xBF", "\xEF\xBF\xBE", "\xEF\xB7\x90", "\xF0\x9F\xBF\xBF",
                                            "\xEF\xBB\xBF", "\xC3", "\xE4\xB8", "\xF0\x9F\x98"};
      // The bound is computed from the array itself, so entries can be added without changing it.
      return QByteArray(kBroken[random->bounded(static_cast<int>(sizeof(kBroken) / sizeof(kBroken[0])))]);
    }
    case 9:
      // A single byte from 0x80..0xFF on its own.
      return QByteArray(1, static_cast<char>(0x80 + random->bounded(0x80)));
    case 10:
      return random->bounded(4) == 0 ? QByteArray(1, '\0') : QByteArray("\xE4\xB8\xAD");  // NUL or 中
    default:
      // bounded(95) gives 0x20..0x7E, the printable ASCII range.
      return utf8Of(0x20 + random->bounded(0x7F - 0x20));
  }
}

QByteArray randomText(QRandomGenerator* random) {
  QByteArray text;
  // One text in twenty starts with a byte-order mark.
  if (random->bounded(20) == 0) {
    text += "\xEF\xBB\xBF";  // a byte-order mark in front
  }
  // Zero to eight pieces are added, so empty texts occur too.
  const int pieces = random->bounded(9);
  for (int i = 0; i < pieces; ++i) {
    text += randomPiece(random);
  }
  return text;
}

// The second text of a pair: often the first one changed a little, so that long common
// prefixes, prefixes of each other and equal texts come up.
QByteArray relatedText(const QByteArray& first, QRandomGenerator* random) {
  // Six equally likely cases: an equal text, the text extended by one piece, a prefix, one byte
  // replaced by any value, a prefix plus a piece, or an unrelated text.
  switch (random->bounded(6)) {
    case 0:
      return first;
    case 1:
      return first + randomPiece(random);
    case 2:
      // bounded(size + 1) allows both the empty prefix and the whole text.
      return first.left(random->bounded(first.size() + 1));
    case 3: {
      QByteArray second = first;
      if (!second.isEmpty()) {
        // The replacement byte can be anything, including NUL or a byte that breaks a multi-byte
        // sequence.
        second[random->bounded(second.size())] = static_cast<char>(random->bounded(256));
      }
      return second;
    }
    case 4:
      return first.left(random->bounded(first.size() + 1)) + randomPiece(random);
    default:
      return randomText(random);
  }
}

}  // namespace

void LibraryTest::pinyinSameOrderAsReference_data() {
  QTest::addColumn<QByteArray>("first");
  QTest::addColumn<QByteArray>("second");
  QTest::newRow("reading against Latin") << QByteArray("阿") << QByteArray("apple");
  QTest::newRow("upper case before Chinese") << QByteArray("Zoo") << QByteArray("阿");
  QTest::newRow("tone digit before letter") << QByteArray("西安") << QByteArray("先");
  QTest::newRow("same reading") << QByteArray("西") << QByteArray("希");
  QTest::newRow("prefix") << QByteArray("中") << QByteArray("中国");
  QTest::newRow("empty") << QByteArray() << QByteArray("a");
  // Explicit lengths keep the bytes after the NUL, so the comparator sees them and must still stop
  // at the NUL as the reference does.
  QTest::newRow("cut at NUL") << QByteArray("ab\0c", 4) << QByteArray("ab\0d", 4);
  // A leading mark and a mark after other text are tested separately, since the reference's
  // decoding may treat them differently.
  QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "b") << QByteArray("b");
  QTest::newRow("mark inside kept") << QByteArray("a\xEF\xBB\xBF") << QByteArray("a");
  QTest::newRow("surrogate units") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xEF\xBC\xA1");
  QTest::newRow("invalid bytes") << QByteArray("\xE4\xB8") << QByteArray("\xEF\xBF\xBD");
  QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QByteArray("/");
  QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF") << QByteArray("\xEF\xBF\xBD");
}

void LibraryTest::pinyinSameOrderAsReference() {
  QFETCH(QByteArray, first);
  QFETCH(QByteArray, second);
  const ReferenceCollation reference;
  QVERIFY(reference.loaded());
  const int expected = sign(reference.compare(first, second));
  // Lengths are passed with the pointers, so the comparator does not rely on NUL termination.
  QCOMPARE(sign(service::PinyinCollation::compare(first.size(), first.constData(), second.size(), second.constData())),
           expected);
  // Descending with the operands swapped must give the ascending result.
  QCOMPARE(sign(service::ComparePinyinDesc(nullptr, second.size(), second.constData(), first.size(), first.constData())),
           expected);
}

// The new comparator against the reference on 200,000 random pairs, both orders, and the
// conversion of each text.
void LibraryTest::pinyinSameOrderOnRandomPairs() {
  const ReferenceCollation reference;
  QVERIFY(reference.loaded());
  // The seed comes from the global generator, so each run differs. It is put into every failure
  // message so a failing run can be replayed.
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  for (int i = 0; i < 200000; ++i) {
    const QByteArray first = randomText(&random);
    const QByteArray second = relatedText(first, &random);
    const int expected = sign(reference.compare(first, second));
    const int asc =
        sign(service::ComparePinyinAsc(nullptr, first.size(), first.constData(), second.size(), second.constData()));
    const int desc =
        sign(service::ComparePinyinDesc(nullptr, first.size(), first.constData(), second.size(), second.constData()));
    // For the same operands, descending must be the exact negation of the reference sign.
    if (asc != expected || desc != -expected) {
      QFAIL(qPrintable(QStringLiteral("seed %1, pair %2: \"%3\" against \"%4\": asc %5, desc %6, reference %7")
                           .arg(seed)
                           .arg(i)
                           .arg(QString::fromLatin1(first.toHex(' ')), QString::fromLatin1(second.toHex(' ')))
                           .arg(asc)
                           .arg(desc)
                           .arg(expected)));
    }
    // Conversion is checked on the decoded first text, which may contain replacement characters in
    // place of invalid bytes.
    const QString text = QString::fromUtf8(first);
    if (service::ConvertToPinyin(text) != reference.convert(text)) {
      QFAIL(qPrintable(QStringLiteral("seed %1: conversion of \"%2\"").arg(seed).arg(QString::fromLatin1(first.toHex(' ')))));
    }
  }
}
