#pragma once

#include <QString>

namespace service {

// Orders texts by the Mandarin pinyin of their Chinese characters: every UTF-16 unit
// that has a reading in ":/misc/pinyin.dict" stands for that reading ("中国" for
// "zhong1guo2"), every other unit for itself, and the results compare unit by unit,
// a prefix first. The readings sit in one process-wide table indexed by the unit,
// loaded once; a comparison walks both texts once and allocates nothing (only text
// that is not valid UTF-8 is decoded the slow way, to keep its exact order).
class PinyinCollation {
 public:
  PinyinCollation() = delete;

  // SQLite collation order of two UTF-8 operands (each cut at its first NUL):
  // negative, zero or positive.
  static int compare(int len1, const void* text1, int len2, const void* text2);
  // The text with every unit that has a reading replaced by the reading.
  static QString convert(const QString& text);
};

}  // namespace service
