/*
 * Feeds line-timed and word-timed lyric text to the parser's static entry points and checks the
 * offset, begin times and durations it returns, along with the clamp those times go through. Data
 * rows supply offset strings ranging from ordinary values, through the qint64 limits, to text that
 * does not parse, and each row expects the same two lines shifted by the parsed offset.
 */
#include <QApplication>
#include <QTest>

#include <limits>

#include "service/lrc_parser.h"
#include "tests/common/test_environment.h"

using service::kMaxLyricTimeMs;
using service::LrcParser;
using service::ParsedLyrics;

// The lyrics parser takes text straight from the page: whatever numbers it holds, the
// times it hands out stay within range and nothing overflows.
class TestLrcParser : public QObject {
  Q_OBJECT

 private slots:
  // An offset at either qint64 limit is expected back clamped to plus or minus kMaxLyricTimeMs,
  // while one too long for qint64, or not numeric, reads as 0 and leaves the times unshifted.
  void lineTimedOffsets_data() {
    QTest::addColumn<QString>("offset");
    QTest::addColumn<qint64>("expected_offset");
    QTest::newRow("ordinary") << QStringLiteral("-250") << qint64(-250);
    QTest::newRow("largest qint64") << QStringLiteral("9223372036854775807") << kMaxLyricTimeMs;
    QTest::newRow("smallest qint64") << QStringLiteral("-9223372036854775808") << -kMaxLyricTimeMs;
    QTest::newRow("beyond qint64 reads as nothing") << QStringLiteral("99999999999999999999") << qint64(0);
    QTest::newRow("garbage reads as nothing") << QStringLiteral("soon") << qint64(0);
  }

  void lineTimedOffsets() {
    QFETCH(QString, offset);
    QFETCH(qint64, expected_offset);
    const ParsedLyrics parsed =
        LrcParser::parseLineTimed(QStringLiteral("[offset:%1]\n[00:01.00]one\n[00:02.50]two").arg(offset));
    QCOMPARE(parsed.offset, expected_offset);
    QCOMPARE(parsed.lines.size(), 2);
    // Begin times are the tag times plus the offset, so 00:02.50 gives 2500 and the -250 row turns
    // it into 2250.
    QCOMPARE(parsed.lines.at(0).begin, 1000 + expected_offset);
    QCOMPARE(parsed.lines.at(1).begin, 2500 + expected_offset);
    // A line lasts until the next begins, 2500 - 1000 = 1500 whatever the offset, since both shift
    // alike; the last line has no successor and gets 0.
    QCOMPARE(parsed.lines.at(0).duration, qint64(1500));
    QCOMPARE(parsed.lines.at(1).duration, qint64(0));
  }

  void wordTimedOffsetsAndDurations() {
    // In [1000,900] the first number is the line's begin; each word's second number is its
    // duration, and two of those sit at the qint64 maximum and are clamped one by one.
    const ParsedLyrics parsed = LrcParser::parseWordTimed(
        QStringLiteral("[offset:9223372036854775807]\n"
                       "[1000,900]<0,300,0>a(0,9223372036854775807)b(0,9223372036854775807)c(0,5)"));
    QCOMPARE(parsed.offset, kMaxLyricTimeMs);
    QCOMPARE(parsed.lines.size(), 1);
    const service::LrcElement& line = parsed.lines.at(0);
    QCOMPARE(line.begin, 1000 + kMaxLyricTimeMs);
    QCOMPARE(line.words.size(), 3);
    QCOMPARE(line.words.at(0).duration, kMaxLyricTimeMs);
    QCOMPARE(line.words.at(2).duration, qint64(5));
    // The sum saturates instead of wrapping round to a negative length.
    QCOMPARE(line.wordsDuration, kMaxLyricTimeMs);

    const ParsedLyrics negative =
        LrcParser::parseWordTimed(QStringLiteral("[offset:-9223372036854775808]\n[100,900]a(0,10)"));
    QCOMPARE(negative.lines.at(0).begin, 100 - kMaxLyricTimeMs);
    QCOMPARE(negative.lines.at(0).wordsDuration, qint64(10));
  }

  void clampTime_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("inside") << qint64(-5) << qint64(-5);
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << kMaxLyricTimeMs;
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << -kMaxLyricTimeMs;
  }

  void clampTime() {
    QFETCH(qint64, time);
    QFETCH(qint64, expected);
    QCOMPARE(LrcParser::clampTime(time), expected);
  }

  void untimedAndHeaders() {
    QVERIFY(LrcParser::parseLineTimed(QStringLiteral("just words\nno times")).untimed);
    // The parts here are separated by backslash-n pairs, not newlines, brackets sit inside a title
    // and a lyric, and one lyric carries two time tags; the result must be two lines with the
    // bracketed text kept whole.
    const ParsedLyrics parsed = LrcParser::parseLineTimed(
        QStringLiteral("[ti:Song [live]]\\n[ar:Artist][al:Album]\\n[00:01.00][00:03.00]Song [feat. X]"));
    QVERIFY(!parsed.untimed);
    QCOMPARE(parsed.artist, QStringLiteral("Artist"));
    QCOMPARE(parsed.album, QStringLiteral("Album"));
    QCOMPARE(parsed.lines.size(), 2);
    QCOMPARE(parsed.lines.at(1).begin, qint64(3000));
    QCOMPARE(parsed.lines.at(1).text, QStringLiteral("Song [feat. X]"));
  }
};

TG_TEST_MAIN(TestLrcParser)

#include "test_lrc_parser.moc"
