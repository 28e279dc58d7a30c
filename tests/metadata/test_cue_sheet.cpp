/*
 * Tests cue sheet reading: converting frames to milliseconds, deriving track starts, durations and
 * byte shares from a sheet and its audio file, text encodings, several FILE lines, malformed and
 * oversized input, concurrent parsing, and the signal form that answers with a variant map. A
 * direct call to readCueInfo(path, &error) returns a CueSheet. Emitting readCueInfo(id, path)
 * instead produces onReadCueInfo, carrying the id, a status, the map and an error text. Sheets are
 * written into the scratch folder, and makeTone supplies audio when its real length matters.
 */
#include "tests/metadata/metadata_test.h"

// Cue times count 75 frames per second, and the conversion truncates toward zero: 74 frames are
// 986.67 ms, giving 986, and -1 gives -13. 01:02:74 is 62 seconds plus 74 frames, 4724 frames,
// 62986 ms.
void MetadataTest::framesToMs_data() {
  QTest::addColumn<int>("frames");
  QTest::addColumn<int>("ms");
  QTest::newRow("75") << 75 << 1000;
  QTest::newRow("74") << 74 << 986;
  QTest::newRow("1") << 1 << 13;
  QTest::newRow("4500") << 4500 << 60000;
  QTest::newRow("01:02:74") << (62 * 75 + 74) << 62986;
  QTest::newRow("-1") << -1 << -13;
}

void MetadataTest::framesToMs() {
  QFETCH(int, frames);
  QFETCH(int, ms);
  QCOMPARE(MediaMetadata::cueFramesToMs(frames), ms);
}

void MetadataTest::cueThreeTracksInOneFile() {
  QDir(dir_.path()).mkpath(QStringLiteral("three"));
  const QString audio = dir_.filePath(QStringLiteral("three/disc.flac"));
  QVERIFY(writeFile(audio, QByteArray(9000000, 'x')));  // not audio: the last length stays unknown
  const QString cue = writeCue(QStringLiteral("three/disc.cue"),
                               "REM DATE 1999\nPERFORMER \"Band\"\nTITLE \"Disc\"\nREM GENRE Pop\n"
                               "FILE \"disc.flac\" WAVE\n"
                               "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"P1\"\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 03:00:00\n"
                               "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 06:30:00\n");
  // Set to a non-empty value first, so the check below proves that a successful read clears it.
  QString error = QStringLiteral("unset");
  const CueSheet sheet = metadata()->readCueInfo(cue, &error);
  QVERIFY(error.isEmpty());
  QCOMPARE(sheet.title, QStringLiteral("Disc"));
  QCOMPARE(sheet.performer, QStringLiteral("Band"));
  QCOMPARE(sheet.date, QStringLiteral("1999"));
  QCOMPARE(sheet.file_name, QStringLiteral("disc.flac"));
  QCOMPARE(sheet.audio_path, audio);
  QCOMPARE(sheet.audio_file_size, qint64(9000000));
  QCOMPARE(sheet.tracks.size(), 3);
  QCOMPARE(sheet.tracks[0].index, 1);
  QCOMPARE(sheet.tracks[2].index, 3);
  QCOMPARE(sheet.tracks[0].performer, QStringLiteral("P1"));
  // 03:00:00 is 3 minutes, 180000 ms, and 06:30:00 is 390000 ms; each duration is the gap to the
  // next start.
  QCOMPARE(sheet.tracks[1].start, 180000);
  QCOMPARE(sheet.tracks[2].start, 390000);
  QCOMPARE(sheet.tracks[0].duration, 180000);
  QCOMPARE(sheet.tracks[1].duration, 210000);
  // The last track's end is unknown, so its duration is 0 and its length -1, and the total stops
  // at its start.
  QCOMPARE(sheet.tracks[2].duration, 0);
  QCOMPARE(sheet.tracks[2].length, -1);
  QCOMPARE(sheet.total, 390000);
  // Byte shares split the file by duration over the total, truncated: 9000000 × 180000 / 390000 =
  // 4153846.15 gives 4153846, and × 210000 / 390000 gives 4846153.
  QCOMPARE(sheet.tracks[0].byte_share, qint64(4153846));
  QCOMPARE(sheet.tracks[1].byte_share, qint64(4846153));
}

void MetadataTest::cueLastTrackLengthFromAudio() {
  QDir(dir_.path()).mkpath(QStringLiteral("one"));
  const QString audio = dir_.filePath(QStringLiteral("one/album.flac"));
  // A real 10-second tone, so the last track's end can come from the audio itself.
  QVERIFY(makeTone(audio, 10));
  const QString one = writeCue(QStringLiteral("one/one.cue"),
                               "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  CueSheet sheet = metadata()->readCueInfo(one);
  QCOMPARE(sheet.tracks.size(), 1);
  QCOMPARE(sheet.audio_path, audio);
  // With a single track, its duration and the total are the tone's 10000 ms, and that track owns
  // every byte.
  QCOMPARE(sheet.tracks[0].duration, 10000);
  QCOMPARE(sheet.total, 10000);
  QCOMPARE(sheet.tracks[0].byte_share, QFileInfo(audio).size());

  const QString two = writeCue(QStringLiteral("one/two.cue"),
                               "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");
  sheet = metadata()->readCueInfo(two);
  QCOMPARE(sheet.tracks.size(), 2);
  // 00:04:00 starts track 2 at 4000 ms, leaving it 6000 ms, and track 1 gets 4000/10000 of the
  // bytes.
  QCOMPARE(sheet.tracks[1].duration, 6000);
  QCOMPARE(sheet.total, 10000);
  QCOMPARE(sheet.tracks[0].byte_share, QFileInfo(audio).size() * 4 / 10);
}

void MetadataTest::cueTextEncodings_data() {
  QTest::addColumn<QByteArray>("bytes");
  const QString sheet = QStringLiteral("TITLE \"夜曲集\"\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                       "    TITLE \"七里香\"\n    PERFORMER \"周杰伦\"\n    INDEX 01 00:00:00\n");
  // The three rows hold the same sheet as GB18030, as UTF-8, and as UTF-8 behind a byte order
  // mark; each must give identical text, so the encoding has to be detected and the mark skipped.
  QTest::newRow("gb18030") << gb(sheet);
  QTest::newRow("utf-8") << sheet.toUtf8();
  QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + sheet.toUtf8();
}

void MetadataTest::cueTextEncodings() {
  QFETCH(QByteArray, bytes);
  const CueSheet sheet = metadata()->readCueInfo(writeCue(QStringLiteral("enc.cue"), bytes));
  QCOMPARE(sheet.title, QStringLiteral("夜曲集"));
  QCOMPARE(sheet.tracks.size(), 1);
  QCOMPARE(sheet.tracks[0].title, QStringLiteral("七里香"));
  QCOMPARE(sheet.tracks[0].performer, QStringLiteral("周杰伦"));
}

void MetadataTest::cueAbsoluteFileAndSeveralFiles() {
  const QString cue = writeCue(QStringLiteral("multi.cue"),
                               "FILE \"/music/a/disc1.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                               "FILE \"disc2.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  const CueSheet sheet = metadata()->readCueInfo(cue);
  // An absolute FILE path is kept as is, and the first FILE line names the audio; that file does
  // not exist, so its size and every share are 0.
  QCOMPARE(sheet.audio_path, QStringLiteral("/music/a/disc1.flac"));
  QCOMPARE(sheet.audio_file_size, qint64(0));
  QCOMPARE(sheet.tracks.size(), 2);
  for (const service::CueSheetTrack& track : sheet.tracks) {
    QCOMPARE(track.byte_share, qint64(0));
  }
}

// The audio file's end closes only a last track that lies in that file.
void MetadataTest::cueLastTrackInAnotherFile() {
  QDir(dir_.path()).mkpath(QStringLiteral("two-files"));
  QVERIFY(makeTone(dir_.filePath(QStringLiteral("two-files/d1.flac")), 10));
  const CueSheet sheet = metadata()->readCueInfo(
      writeCue(QStringLiteral("two-files/d.cue"),
               "FILE \"d1.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
               "FILE \"d2.flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"));
  QCOMPARE(sheet.tracks.size(), 3);
  QCOMPARE(sheet.tracks[0].duration, 4000);
  // d2.flac is never written, so track 3 has no audio end to measure and keeps duration 0.
  QCOMPARE(sheet.tracks[2].duration, 0);
}

void MetadataTest::cueTrackWithoutStartIsSkipped() {
  const CueSheet sheet = metadata()->readCueInfo(
      writeCue(QStringLiteral("nostart.cue"), "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n"
                                              " TRACK 02 AUDIO\n  TITLE \"B\"\n  INDEX 01 01:00:00\n"));
  // Track 01 has only INDEX 00 and no INDEX 01 start, so it is dropped; the remaining track keeps
  // its own number, 2, and starts at 01:00:00, which is 60000 ms.
  QCOMPARE(sheet.tracks.size(), 1);
  QCOMPARE(sheet.tracks[0].index, 2);
  QCOMPARE(sheet.tracks[0].title, QStringLiteral("B"));
  QCOMPARE(sheet.tracks[0].start, 60000);
}

void MetadataTest::cueTrackIdsAreDistinct() {
  const CueSheet sheet = metadata()->readCueInfo(
      writeCue(QStringLiteral("ids.cue"),
               "FILE \"a.wav\" WAVE\n"
               "  TRACK 01 AUDIO\n    TITLE \"Same\"\n    INDEX 01 00:00:00\n"
               "  TRACK 02 AUDIO\n    TITLE \"Same\"\n    INDEX 01 01:00:00\n"
               "  TRACK 03 AUDIO\n    INDEX 01 02:00:00\n"
               "  TRACK 04 AUDIO\n    INDEX 01 03:00:00\n"
               "  TRACK 05 AUDIO\n    TITLE \"Unique\"\n    INDEX 01 04:00:00\n"));
  // Two tracks share a title and two have none, yet each of the five must get its own id.
  QCOMPARE(sheet.tracks.size(), 5);
  QSet<QString> ids;
  for (const service::CueSheetTrack& track : sheet.tracks) {
    ids.insert(sheet.trackId(track));
  }
  QCOMPARE(ids.size(), 5);
  // A unique title keeps the id that earlier library rows have.
  QCOMPARE(sheet.trackId(sheet.tracks[4]),
           QString::fromLatin1(
               QCryptographicHash::hash((sheet.audio_path + QStringLiteral("Unique")).toUtf8(), QCryptographicHash::Md5)
                   .toHex()));
}

// Each row's outcome: refused (an error with its reason, no audio file, no tracks), or
// read with the tracks it names.
void MetadataTest::cueBadInput_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("exists");
  QTest::addColumn<int>("tracks");  // -1: refused
  QTest::newRow("missing file") << QByteArray() << false << -1;
  QTest::newRow("empty file") << QByteArray() << true << -1;
  QTest::newRow("garbage") << QByteArray("\x01\x02garbage \xff\xfe zz\n", 16) << true << -1;
  // The explicit length keeps the bytes after the embedded NULs, which the plain C-string
  // constructor would cut off.
  QTest::newRow("binary with nul") << QByteArray("FILE \"a\0b\" WAVE\n\0\0\x80", 20) << true << -1;
  QTest::newRow("no tracks") << QByteArray("TITLE \"x\"\nFILE \"a.wav\" WAVE\n") << true << -1;
  // A start of 99999 minutes is refused rather than read.
  QTest::newRow("absurd start") << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 99999:59:74\n")
                                << true << -1;
  // Without a FILE line the track is read, but it names no audio file.
  QTest::newRow("track without file") << QByteArray("TRACK 01 AUDIO\n INDEX 01 00:00:00\n") << true << 1;
}

void MetadataTest::cueBadInput() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, exists);
  QFETCH(int, tracks);
  const QString path = dir_.filePath(QStringLiteral("bad.cue"));
  QFile::remove(path);
  if (exists) {
    QVERIFY(writeFile(path, bytes));
  }
  // The spy is attached before the emit, so an answer delivered during the emit itself is
  // recorded, and the count check then skips waiting for it.
  QSignalSpy spy(metadata(), &MediaMetadata::onReadCueInfo);
  emit metadata()->readCueInfo(QStringLiteral("cue-1"), path);
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  const QList<QVariant> answer = spy.takeFirst();
  // Arguments: 0 echoes the request id, 1 is the status (1 refused, 0 read), 2 is the info map,
  // and 3 is the error text, empty on success.
  QCOMPARE(answer[0].toString(), QStringLiteral("cue-1"));
  const QVariantMap info = answer[2].toMap();
  QCOMPARE(answer[1].toInt(), tracks < 0 ? 1 : 0);
  QCOMPARE(answer[3].toString().isEmpty(), tracks >= 0);
  QCOMPARE(info.value(QStringLiteral("cuepath")).toString(), path);
  // No row names an audio file that exists, so audiopath is empty in every case.
  QVERIFY(info.value(QStringLiteral("audiopath")).toString().isEmpty());
  QCOMPARE(info.value(QStringLiteral("tracks")).toList().size(), qMax(tracks, 0));
}

void MetadataTest::cueTooLarge() {
  QByteArray bytes("FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  // 5 MiB of blank lines after a valid sheet: the size alone must cause refusal, with no track
  // read from the valid start.
  bytes.append(QByteArray(5 * 1024 * 1024, '\n'));
  QString error;
  const CueSheet sheet = metadata()->readCueInfo(writeCue(QStringLiteral("huge.cue"), bytes), &error);
  QVERIFY(!error.isEmpty());
  QVERIFY(sheet.tracks.isEmpty());
}

// The parser library is not reentrant: parses from several threads at once (the page's
// requests and a library scan) must still each get their own whole result.
void MetadataTest::cueParsesInParallel() {
  const QString cue = writeCue(QStringLiteral("parallel.cue"),
                               "TITLE \"P\"\nFILE \"a.wav\" WAVE\n"
                               "  TRACK 01 AUDIO\n    TITLE \"A\"\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    TITLE \"B\"\n    INDEX 01 01:00:00\n"
                               "  TRACK 03 AUDIO\n    TITLE \"C\"\n    INDEX 01 02:00:00\n");
  QList<QFuture<bool>> runs;
  // Four threads each parse the same sheet 100 times; any mixing inside the parser would show up
  // as a wrong count, title or start in some result.
  for (int t = 0; t < 4; ++t) {
    runs << QtConcurrent::run([this, cue] {
      for (int i = 0; i < 100; ++i) {
        const CueSheet sheet = metadata()->readCueInfo(cue);
        if (sheet.tracks.size() != 3 || sheet.tracks[2].title != QLatin1String("C") ||
            sheet.tracks[1].start != 60000) {
          return false;
        }
      }
      return true;
    });
  }
  for (QFuture<bool>& run : runs) {
    // result() blocks until that run ends.
    QVERIFY(run.result());
  }
}

void MetadataTest::cueThroughSignal() {
  const QString cue = writeCue(QStringLiteral("page.cue"),
                               "TITLE \"Live\"\nPERFORMER \"Band\"\nFILE \"x.flac\" WAVE\n"
                               "  TRACK 01 AUDIO\n    TITLE \"A\"\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    TITLE \"B\"\n    INDEX 01 00:30:00\n");
  QSignalSpy spy(metadata(), &MediaMetadata::onReadCueInfo);
  emit metadata()->readCueInfo(QStringLiteral("7"), cue);
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  const QList<QVariant> answer = spy.takeFirst();
  QCOMPARE(answer[1].toInt(), 0);
  QVERIFY(answer[3].toString().isEmpty());
  const QVariantMap info = answer[2].toMap();
  QCOMPARE(info.value(QStringLiteral("title")).toString(), QStringLiteral("Live"));
  QCOMPARE(info.value(QStringLiteral("performer")).toString(), QStringLiteral("Band"));
  QCOMPARE(info.value(QStringLiteral("cuepath")).toString(), cue);
  // The FILE name is resolved against the cue sheet's own folder.
  QCOMPARE(info.value(QStringLiteral("audiopath")).toString(), dir_.filePath(QStringLiteral("x.flac")));
  // x.flac does not exist, so the bitrate and each track's filesize are 0.
  QCOMPARE(info.value(QStringLiteral("bitrate")).toInt(), 0);
  const QVariantList tracks = info.value(QStringLiteral("tracks")).toList();
  QCOMPARE(tracks.size(), 2);
  const QVariantMap first = tracks[0].toMap();
  QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("A"));
  QCOMPARE(first.value(QStringLiteral("index")).toInt(), 1);
  QCOMPARE(first.value(QStringLiteral("start")).toLongLong(), 0);
  // 00:30:00 is 30 seconds, the gap up to track B.
  QCOMPARE(first.value(QStringLiteral("duration")).toLongLong(), 30000);
  QCOMPARE(first.value(QStringLiteral("filesize")).toLongLong(), 0);
}
