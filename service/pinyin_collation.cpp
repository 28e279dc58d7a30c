#include "service/pinyin_collation.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_util.h"

namespace service {

namespace {

const char kPinyinResource[] = ":/misc/pinyin.dict";
constexpr size_t kUnits = 0x10000;

// The readings by UTF-16 unit: index[unit] is 0 for a unit without a reading, else k + 1
// for the reading whose units are units[offsets[k]] up to units[offsets[k + 1]].
struct Table {
  std::vector<quint32> index = std::vector<quint32>(kUnits, 0);
  std::vector<quint32> offsets{0};
  std::vector<ushort> units;
};

// The one table of the process, shared by every connection on every thread: built once
// under the mutex, only read once published.
struct TableHolder {
  QMutex mutex;
  std::atomic<const Table*> table{nullptr};
  std::unique_ptr<Table> owner;
};

TableHolder& holder() {
  static TableHolder holder;
  return holder;
}

// Each line "0x4e2d:zhong1"; a later line for the same unit replaces the earlier one, and
// a key that is no number counts as 0.
std::unique_ptr<Table> loadTable() {
  QString content = file_util::ReadTextFileContent(QLatin1String(kPinyinResource));
  QTextStream stream(&content, QIODevice::ReadOnly);
  QHash<ushort, QString> readings;
  QString line;
  while (stream.readLineInto(&line)) {
    const QStringList parts = line.split(QLatin1Char(':'));
    if (parts.size() != 2) {
      continue;
    }
    bool ok = false;
    const uint key = parts[0].toUInt(&ok, 16);
    readings.insert(static_cast<ushort>(ok ? key : 0), parts[1]);
  }
  if (readings.isEmpty()) {
    return nullptr;
  }
  auto table = std::make_unique<Table>();
  QHash<QString, quint32> numbers;
  for (auto it = readings.constBegin(); it != readings.constEnd(); ++it) {
    quint32& number = numbers[it.value()];
    if (number == 0) {
      for (const QChar ch : it.value()) {
        table->units.push_back(ch.unicode());
      }
      table->offsets.push_back(static_cast<quint32>(table->units.size()));
      number = static_cast<quint32>(table->offsets.size() - 1);
    }
    table->index[it.key()] = number;
  }
  return table;
}

// The table, loaded on first use; null while the resource cannot be read (every unit then
// stands for itself, and the next use tries again).
const Table* ensureTable() {
  TableHolder& h = holder();
  if (const Table* table = h.table.load(std::memory_order_acquire)) {
    return table;
  }
  QMutexLocker lock(&h.mutex);
  if (!h.table.load(std::memory_order_relaxed)) {
    h.owner = loadTable();
    h.table.store(h.owner.get(), std::memory_order_release);
  }
  return h.table.load(std::memory_order_relaxed);
}

// One well-formed sequence of two to four bytes that decodes to a character as it
// stands: no overlong form, no surrogate, nothing past U+10FFFF and no noncharacter.
bool decodeSequence(const uchar* p, const uchar* end, uint* code, int* length) {
  const uchar lead = p[0];
  int need = 0;
  uint value = 0;
  uint smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return false;
  }
  if (end - p < need) {
    return false;
  }
  for (int i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
      (value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE) {
    return false;
  }
  *code = value;
  *length = need;
  return true;
}

// Walks one operand's pinyin form unit by unit, decoding its UTF-8 on the way. Text
// that is not plain UTF-8 from some point on is decoded from there by Qt, as a whole
// operand always was, so that replacement characters fall exactly where they did.
class Cursor {
 public:
  Cursor(const Table* table, const uchar* begin, const uchar* end) : table_(table), p_(begin), end_(end) {
    // Qt drops a byte-order mark that opens the text.
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
      p_ += 3;
    }
  }

  // The next unit of the pinyin form; false at its end.
  bool next(ushort* unit) {
    while (reading_ == reading_end_) {
      ushort source = 0;
      if (!nextSource(&source)) {
        return false;
      }
      const quint32 number = table_ ? table_->index[source] : 0;
      if (number == 0) {
        *unit = source;
        return true;
      }
      reading_ = table_->units.data() + table_->offsets[number - 1];
      reading_end_ = table_->units.data() + table_->offsets[number];
    }
    *unit = *reading_++;
    return true;
  }

 private:
  // The next UTF-16 unit of the decoded text.
  bool nextSource(ushort* unit) {
    if (low_surrogate_) {
      *unit = low_surrogate_;
      low_surrogate_ = 0;
      return true;
    }
    if (in_fallback_) {
      if (fallback_position_ >= fallback_.size()) {
        return false;
      }
      *unit = fallback_[fallback_position_++].unicode();
      return true;
    }
    if (p_ == end_) {
      return false;
    }
    if (*p_ < 0x80) {
      *unit = *p_++;
      return true;
    }
    uint code = 0;
    int length = 0;
    if (decodeSequence(p_, end_, &code, &length)) {
      p_ += length;
      if (QChar::requiresSurrogates(code)) {
        *unit = QChar::highSurrogate(code);
        low_surrogate_ = QChar::lowSurrogate(code);
      } else {
        *unit = static_cast<ushort>(code);
      }
      return true;
    }
    fallback_ = QString::fromUtf8(reinterpret_cast<const char*>(p_), static_cast<int>(end_ - p_));
    in_fallback_ = true;
    p_ = end_;
    return nextSource(unit);
  }

  const Table* table_;
  const uchar* p_;
  const uchar* end_;
  const ushort* reading_ = nullptr;
  const ushort* reading_end_ = nullptr;
  ushort low_surrogate_ = 0;
  bool in_fallback_ = false;
  QString fallback_;
  int fallback_position_ = 0;
};

// An operand's bytes up to the given length or its first NUL.
size_t operandSize(int len, const void* bytes) {
  if (len <= 0) {
    return 0;
  }
  const void* nul = std::memchr(bytes, '\0', static_cast<size_t>(len));
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - static_cast<const char*>(bytes))
             : static_cast<size_t>(len);
}

}  // namespace

int PinyinCollation::compare(int len1, const void* text1, int len2, const void* text2) {
  const auto* first = static_cast<const uchar*>(text1);
  const auto* second = static_cast<const uchar*>(text2);
  const size_t size1 = operandSize(len1, text1);
  const size_t size2 = operandSize(len2, text2);
  if (size1 == size2 && (size1 == 0 || std::memcmp(first, second, size1) == 0)) {
    return 0;
  }
  const Table* table = ensureTable();
  Cursor one(table, first, first + size1);
  Cursor two(table, second, second + size2);
  for (;;) {
    ushort unit1 = 0;
    ushort unit2 = 0;
    const bool more1 = one.next(&unit1);
    const bool more2 = two.next(&unit2);
    if (!more1 || !more2) {
      return more1 ? 1 : (more2 ? -1 : 0);
    }
    if (unit1 != unit2) {
      return unit1 < unit2 ? -1 : 1;
    }
  }
}

QString PinyinCollation::convert(const QString& text) {
  const Table* table = ensureTable();
  if (!table) {
    return text;
  }
  QString result;
  result.reserve(text.size() * 4);
  for (const QChar ch : text) {
    const quint32 number = table->index[ch.unicode()];
    if (number == 0) {
      result.append(ch);
      continue;
    }
    const ushort* begin = table->units.data() + table->offsets[number - 1];
    const ushort* end = table->units.data() + table->offsets[number];
    result.append(reinterpret_cast<const QChar*>(begin), static_cast<int>(end - begin));
  }
  return result;
}

}  // namespace service
