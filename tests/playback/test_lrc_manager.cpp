/*
 * Checks how the lyrics manager turns line-timed and word-timed lyric text into a sorted list of
 * timed lines, and how it looks up a line for a play position. Each test feeds text through the
 * setLyrics signal and reads back the public lines, flags and tag fields. The two helpers flatten
 * lines into "begin+duration text" strings and words into "text:duration" strings, so one list
 * comparison checks timing and text together. The first line is always a placeholder at 0 built
 * from the title and artist, which is why several tests skip index 0 or start their comparisons at
 * index 1.
 */
#include "tests/playback/playback_test.h"

namespace {

// Renders each line as "begin+duration text", so "[00:01.50]one" followed by a line at 3000
// becomes "1500+1500 one".
QStringList describe(const QList<service::LrcElement>& lines) {
  QStringList out;
  for (const service::LrcElement& line : lines) {
    out << QStringLiteral("%1+%2 %3").arg(line.begin).arg(line.duration).arg(line.text);
  }
  return out;
}

// Renders only the word list of one line, for word-timed lyrics; a line with no words gives an
// empty list.
QStringList describeWords(const service::LrcElement& line) {
  QStringList out;
  for (const service::LrcWordElement& word : line.words) {
    out << QStringLiteral("%1:%2").arg(word.text).arg(word.duration);
  }
  return out;
}

}  // namespace

// Each row pairs raw lyric text with the rendered lines expected after parsing, placeholder first.
void PlaybackTest::lrcParse_data() {
  QTest::addColumn<QString>("lrc");
  QTest::addColumn<QStringList>("lines");
  // Two time tags in front of one text give two lines with that text, at 3000 and at 7250.
  const QString four = "[ti:Song]\n[ar:Singer]\n[00:01.50]one\n[00:03.00][00:07.25]two";
  // Each duration runs to the next line's begin, so 3000 ends at 7250 for 4250, and the last line
  // gets 0.
  const QStringList expected{"0+0 Song - Singer", "1500+1500 one", "3000+4250 two", "7250+0 two"};
  QTest::newRow("four lines") << four << expected;
  // Literal backslash-n sequences split lines the same way real line breaks do.
  QTest::newRow("escaped line breaks") << QString(four).replace("\n", "\\n") << expected;
  // The trailing carriage return is kept in the text, and with no ar tag the placeholder takes the
  // player's artist name "Player".
  QTest::newRow("carriage returns stay")
      << "[ti:Song]\r\n[00:01.00]one\r\n[00:02.00]two\r\n"
      << QStringList{"0+0 Song - Player", "1000+1000 one\r", "2000+0 two\r"};
  // The offset tag is added to every begin: 1000 + 500 = 1500, and durations are unchanged at
  // 1000.
  QTest::newRow("offset tag") << "[ti:T]\n[offset:500]\n[00:01.00]a\n[00:02.00]b"
                              << QStringList{"0+0 T - Player", "1500+1000 a", "2500+0 b"};
  // "[00:30.5]" reads as 30500 ms, so early lasts 30500 - 2000 = 28500 and mid lasts 60000 - 30500
  // = 29500.
  QTest::newRow("unsorted input") << "[ti:T]\n[01:00.00]late\n[00:02.00]early\n[00:30.5]mid"
                                  << QStringList{"0+0 T - Player", "2000+28500 early", "30500+29500 mid", "60000+0 late"};
  // A time tag with no text and a line whose tag is not a time both yield no line.
  QTest::newRow("tag-only and unknown lines add nothing")
      << "[ti:T]\n[00:10.00]\n[ab:cd]text\n[00:11.00]x" << QStringList{"0+0 T - Player", "11000+0 x"};
  // Only the last tag before the text decides, so a trailing garbage tag drops the line while a
  // leading one does not.
  QTest::newRow("last time tag garbage drops the line")
      << "[ti:T]\n[00:01.00][aa:1]bad\n[aa:1][00:02.00]good" << QStringList{"0+0 T - Player", "2000+0 good"};
  // Once the text has started, later brackets are not read as tags.
  QTest::newRow("brackets inside the text stay text")
      << "[ti:T]\n[00:01.00]Song [feat. X] (live)" << QStringList{"0+0 T - Player", "1000+0 Song [feat. X] (live)"};
  // Header tag names match in any case, and 12 minutes is 720000 ms, so a lasts 720000 - 100 =
  // 719900.
  QTest::newRow("header case and minutes") << "[TI:Up]\n[Ar:A]\n[00:00.10]a\n[12:00.00]b"
                                           << QStringList{"0+0 Up - A", "100+719900 a", "720000+0 b"};
}

// Parses LRC text with no word-timed text and checks that exactly one update is signalled and the
// result counts as line-timed.
void PlaybackTest::lrcParse() {
  QFETCH(QString, lrc);
  QFETCH(QStringList, lines);
  service::LrcManager* lyrics = wired_->lrcManager;
  // Sets track info first so the placeholder has an artist to fall back on when no ar tag is
  // given.
  wired_->mediaPlayer->setInfo({{"songName", "Track"}, {"artistName", "Player"}});
  QSignalSpy updated(lyrics, &service::LrcManager::onLrcUpdated);
  emit lyrics->setLyrics(lrc, QString());
  QCOMPARE(updated.count(), 1);
  QVERIFY(lyrics->isLineTimed());
  QCOMPARE(describe(lyrics->lines), lines);
  // LRC lines carry no word timing, so even the placeholder's word list stays empty.
  QVERIFY(lyrics->lines.first().words.isEmpty());
}

// Word-timed rows give "[begin,duration]" line tags followed by "(offset,duration)word" pairs.
void PlaybackTest::krcParse_data() {
  QTest::addColumn<QString>("krc");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QStringList>("words");  // of the first lyric line
  // Single-character words join with no separator, so H and i make "Hi".
  QTest::newRow("one-character words") << "[ti:K]\n[1000,2000](0,300)H(300,200)i" << QStringList{"0+0 K", "1000+2000 Hi"}
                                       << QStringList{"H:300", "i:200"};
  // A word longer than one character adds a space before it in the line text, giving " One  two",
  // while the word itself keeps its own trailing space.
  QTest::newRow("longer words get a space") << "[ti:K]\n[0,900](0,300)One (300,300)two"
                                            << QStringList{"0+0 K", "0+900  One  two"}
                                            << QStringList{"One :300", "two:300"};
  // A third number in the line tag is ignored, text before the first pair is dropped, and spaces
  // inside a pair are allowed.
  QTest::newRow("extra and spaces in pairs") << "[ti:K]\n[5,10,7]text before(0 , 40)ab"
                                             << QStringList{"0+0 K", "5+10  ab"} << QStringList{"ab:40"};
  // Lines are sorted by begin, and a line tag whose begin is not a number drops the whole line.
  QTest::newRow("sorted, bad tag dropped") << "[ti:K]\n[3000,10](0,1)b\n[x,10](0,1)bad\n[1000,10](0,1)a"
                                           << QStringList{"0+0 K", "1000+10 a", "3000+10 b"} << QStringList{"a:1"};
  // Text with no word pairs yields a timed line with empty text and no words.
  QTest::newRow("line without words") << "[ti:K]\n[1000,500]plain" << QStringList{"0+0 K", "1000+500 "}
                                      << QStringList{};
}

// Passes LRC text as well, to check that word-timed text wins when both are given.
void PlaybackTest::krcParse() {
  QFETCH(QString, krc);
  QFETCH(QStringList, lines);
  QFETCH(QStringList, words);
  service::LrcManager* lyrics = wired_->lrcManager;
  emit lyrics->setLyrics(QStringLiteral("[00:01.00]ignored"), krc);
  QVERIFY(lyrics->isWordTimed());
  // Index 0 is the placeholder, so only the parsed lines are compared.
  QCOMPARE(describe(lyrics->lines).mid(1), lines.mid(1));
  QCOMPARE(describeWords(lyrics->lines.at(1)), words);
}

// Checks header tags, the negative offset and sub-text lines in word-timed lyrics.
void PlaybackTest::krcSubTextAndOffset() {
  service::LrcManager* lyrics = wired_->lrcManager;
  // A "[-dd]" line before any timed line is dropped, and one after a timed line becomes that
  // line's sub-text.
  emit lyrics->setLyrics(QString(),
                         "[-dd]orphan\n[ti:T]\n[ar:A]\n[al:B]\n[re:7]\n[#:h1]\n[dt:d]\n[offset:-100]\n"
                         "[1000,600](0,100)a(100,200)b\n[-dd]second\n[2000,100](0,50)c");
  // The -100 offset moves 1000 to 900 and 2000 to 1900, and the word texts a and b join to "ab".
  QCOMPARE(describe(lyrics->lines), (QStringList{"0+0 T - A", "900+600 ab", "1900+100 c"}));
  QCOMPARE(lyrics->lines.at(1).subText, QStringLiteral("second"));
  // Adds up the word durations, 100 + 200 = 300.
  QCOMPARE(lyrics->lines.at(1).wordsDuration, Q_INT64_C(300));
  QCOMPARE(lyrics->lines.at(2).subText, QString());
  QCOMPARE(lyrics->re, 7);
  QCOMPARE(lyrics->hash, QStringLiteral("h1"));
  QCOMPARE(lyrics->album, QStringLiteral("B"));
  QCOMPARE(lyrics->dt, QStringLiteral("d"));
  QCOMPARE(lyrics->tagOffset, Q_INT64_C(-100));
}

// The placeholder gets one word per character of "title - artist", sharing out the time before the
// first timed line.
void PlaybackTest::placeholderWords_data() {
  QTest::addColumn<QString>("krc");
  QTest::addColumn<bool>("withTrack");
  QTest::addColumn<QStringList>("words");
  // "Ab - Z" has 6 characters and the first line starts at 1200, so each word gets 1200 / 6 = 200.
  QTest::newRow("time before the first line shared out")
      << "[ti:Ab]\n[ar:Z]\n[1200,10](0,1)x" << true << QStringList{"A:200", "b:200", " :200", "-:200", " :200", "Z:200"};
  // "Abc - Z" has 7 characters, and 1000 / 7 = 142.86 becomes 142 for each word.
  QTest::newRow("rounded down") << "[ti:Abc]\n[ar:Z]\n[1000,10](0,1)x" << true
                                << QStringList{"A:142", "b:142", "c:142", " :142", "-:142", " :142", "Z:142"};
  // With no title tag and no player there is no text to share out, so the placeholder has no
  // words.
  QTest::newRow("no text") << "[1000,10](0,1)x" << false << QStringList{};
  // Without a timed line there is no time to share, so no words are made.
  QTest::newRow("no timed line") << "[ti:Song]\n[ar:Singer]" << false << QStringList{};
}

// Builds its own manager so that it can run without a player.
void PlaybackTest::placeholderWords() {
  QFETCH(QString, krc);
  QFETCH(bool, withTrack);
  QFETCH(QStringList, words);
  // Without a player there is no track record to take a title from.
  service::LrcManager lyrics(withTrack ? wired_->mediaPlayer : nullptr);
  emit lyrics.setLyrics(QString(), krc);
  QVERIFY(lyrics.isWordTimed());
  QVERIFY(!lyrics.lines.isEmpty());
  QCOMPARE(describeWords(lyrics.lines.first()), words);
  // Position 0 falls on the placeholder, so index 0 becomes current.
  lyrics.lineAt(0);
  QCOMPARE(lyrics.currentIndex, 0);
}

// Each row gives a player offset and a position, then the expected current index and the current
// and next line texts.
void PlaybackTest::lineLookup_data() {
  QTest::addColumn<qint64>("offset");
  QTest::addColumn<qint64>("position");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("next");
  // Lines: placeholder at 0, a at 1000, b at 2000, c at 3000.
  QTest::newRow("before 0") << Q_INT64_C(0) << Q_INT64_C(-5) << -1 << "" << "T - R";
  QTest::newRow("placeholder") << Q_INT64_C(0) << Q_INT64_C(999) << 0 << "T - R" << "a";
  QTest::newRow("exact start") << Q_INT64_C(0) << Q_INT64_C(1000) << 1 << "a" << "b";
  QTest::newRow("second to last") << Q_INT64_C(0) << Q_INT64_C(2500) << 2 << "b" << "c";
  QTest::newRow("last") << Q_INT64_C(0) << Q_INT64_C(99999) << 3 << "c" << "";
  // Position 2500 with offset 1000 finds the line at 1500, which is a, so the offset is taken off
  // the position.
  QTest::newRow("player offset") << Q_INT64_C(1000) << Q_INT64_C(2500) << 1 << "a" << "b";
}

// The lyrics are given unsorted so the lookup must work on the sorted list.
void PlaybackTest::lineLookup() {
  QFETCH(qint64, offset);
  QFETCH(qint64, position);
  QFETCH(int, index);
  QFETCH(QString, current);
  QFETCH(QString, next);
  service::LrcManager* lyrics = wired_->lrcManager;
  emit lyrics->setLyrics("[ti:T]\n[ar:R]\n[00:03.00]c\n[00:01.00]a\n[00:02.00]b", QString());
  emit lyrics->setOffset(offset);
  const service::LrcElement line = lyrics->lineAt(position);
  // Puts the offset back to 0 so that later tests on the shared manager start clean.
  emit lyrics->setOffset(0);
  QCOMPARE(lyrics->currentIndex, index);
  QCOMPARE(line.text, current);
  QCOMPARE(lyrics->currentLine().text, current);
  QCOMPARE(lyrics->nextLine().text, next);
}

// Walks the manager through its states: timed lyrics, empty input, untimed text, DJ programme,
// light music and empty lyrics.
void PlaybackTest::lyricStates() {
  service::LrcManager* lyrics = wired_->lrcManager;
  QSignalSpy updated(lyrics, &service::LrcManager::onLrcUpdated);
  emit lyrics->setLyrics("[ti:T]\n[00:01.00]a", QString());
  // 1500 is past the line at 1000, so index 1 is current.
  lyrics->lineAt(1500);
  QCOMPARE(lyrics->currentIndex, 1);

  // Empty texts: a warning, the old lines stay, the windows are still told.
  QTest::ignoreMessage(QtWarningMsg, "[LrcManager]::setLyrics() lyrics is empty");
  emit lyrics->setLyrics(QString(), QString());
  QCOMPARE(updated.count(), 2);
  QVERIFY(lyrics->isLineTimed());
  QCOMPARE(lyrics->lines.size(), 2);

  // Text without a time tag.
  emit lyrics->setLyrics(QStringLiteral("just words\n[01:00.00]not at zero"), QString());
  // The first line has no time tag, so the whole text counts as untimed even though a later line
  // has one.
  QVERIFY(lyrics->isUntimed());
  QVERIFY(lyrics->hasNoTimedLines());
  QVERIFY(lyrics->lines.isEmpty());
  QCOMPARE(lyrics->lineAt(60000).text, QString());
  QCOMPARE(lyrics->currentIndex, -1);

  // A DJ programme without a title takes the track's names.
  wired_->mediaPlayer->setInfo({{"songName", "Show"}, {"artistName", "Host"}, {"albumName", "Series"}});
  // The DJ state keeps no timed lines but is kept apart from the untimed state.
  emit lyrics->setIsDj();
  QVERIFY(lyrics->hasNoTimedLines());
  QVERIFY(!lyrics->isUntimed());
  QCOMPARE(lyrics->placeholderLine().text, QStringLiteral("Show - Host"));
  QCOMPARE(lyrics->album, QStringLiteral("Series"));
  QCOMPARE(lyrics->lineAt(1000).text, QString());
  emit lyrics->setIsLightMusic();
  QCOMPARE(lyrics->flags, service::LyricFlags::LightMusic);
  emit lyrics->setLrcEmpty();
  QCOMPARE(lyrics->flags, service::LyricFlags::Empty);
  // Each of the six calls above signals one update: three setLyrics calls, then DJ, light music
  // and empty.
  QCOMPARE(updated.count(), 6);
  QCOMPARE(lyrics->currentLine().text, QString());
}

// Malformed input that must parse without crashing; warns marks the rows that log an invalid word
// element.
void PlaybackTest::garbageLyrics_data() {
  QTest::addColumn<QString>("lrc");
  QTest::addColumn<QString>("krc");
  QTest::addColumn<bool>("warns");
  QTest::newRow("brackets only") << "[00:[[]]]][\n[00:" << QString() << false;
  // Numbers far beyond the 64-bit range in time tags must not break the parse or the sort.
  QTest::newRow("huge numbers") << "[00:99999999999999999999.5]x\n[99999999999:1]y" << QString() << false;
  QTest::newRow("binary") << QString::fromLatin1("\x01[00:\x02\xff]\x7f\n\\n\\n[") << QString() << false;
  // Mixes empty line tags, a non-numeric word offset, a bare sub-text tag and an overflowing word
  // duration.
  QTest::newRow("krc garbage") << QString() << "[,,,](1,2)\n[1,2,3,4](x,1)\n[-dd]\n[0,0](1,99999999999999999999999)w"
                               << true;
  // A line tag with no closing bracket and word pairs with no line tag must not produce a crash.
  QTest::newRow("krc unclosed") << QString() << "[1000,200(0,1)a\n(0,1)b" << false;
}

// Only asserts invariants, because what garbage parses into is not fixed.
void PlaybackTest::garbageLyrics() {
  QFETCH(QString, lrc);
  QFETCH(QString, krc);
  QFETCH(bool, warns);
  service::LrcManager* lyrics = wired_->lrcManager;
  if (warns) {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid word_element")));
  }
  emit lyrics->setLyrics(lrc, krc);
  // Whatever was parsed is sorted behind the placeholder and can be looked up anywhere.
  for (int i = 2; i < lyrics->lines.size(); ++i) {
    // Starts the comparison at index 1, since the placeholder at 0 may begin after a parsed line.
    QVERIFY(lyrics->lines.at(i - 1).begin <= lyrics->lines.at(i).begin);
  }
  // The lookups run through a negative position, 0, a small position and 2^40, so the index stays
  // in range at both ends.
  for (qint64 position : {Q_INT64_C(-1), Q_INT64_C(0), Q_INT64_C(1000), Q_INT64_C(1) << 40}) {
    lyrics->lineAt(position);
    QVERIFY(lyrics->currentIndex >= -1 && lyrics->currentIndex < lyrics->lines.size());
    lyrics->nextLine();
    lyrics->currentLine();
  }
  lyrics->placeholderLine();
}
