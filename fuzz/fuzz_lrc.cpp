// Feeds arbitrary bytes to both lyrics parsers: the page hands lyrics text straight to
// them. Run with the undefined-behaviour sanitizer, an overflow in any time ends the run.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "service/lrc_parser.h"

namespace {

void check(const service::ParsedLyrics& parsed) {
  for (const service::LrcElement& line : parsed.lines) {
    // Times stay within twice the limit: a clamped time plus a clamped offset.
    if (line.begin > 2 * service::kMaxLyricTimeMs || line.begin < -2 * service::kMaxLyricTimeMs ||
        line.wordsDuration < 0 || line.wordsDuration > service::kMaxLyricTimeMs) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  check(service::LrcParser::parseLineTimed(text));
  check(service::LrcParser::parseWordTimed(text));
  return 0;
}
