/*
 * Tests how the media metadata service reads and writes audio tags, using short tone files in mp3,
 * flac and mp4 that initTestCase makes once. Each slot copies a tone into the temporary directory
 * and changes only that copy, so the shared tones stay intact. Copies are tagged or damaged in
 * three ways: by a mutagen Python script that gets the file as sys.argv[1], by appending raw
 * bytes, or by cutting the file short. Results are read back through readAudioTags, or through the
 * readAudioInfo and addId3 request signals, whose answers a QSignalSpy catches. Written files are
 * checked with mutagen through readWithMutagen and then with the program's own reader, so both
 * sides must agree.
 */
#include "tests/metadata/metadata_test.h"

// ID3v1 holds single bytes: GB18030 bytes of old Chinese tools are read as Chinese,
// Western Latin-1 names (no GB2312 byte pairs) as the Latin-1 they are.
void MetadataTest::readsId3v1Text_data() {
  // Each row gives the three ID3v1 text fields and whether they are stored as legacy bytes. The
  // expected decoded value is the same QString that was encoded, so a row passes only if encoding
  // and decoding round-trip exactly.
  QTest::addColumn<bool>("legacy");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("artist");
  QTest::addColumn<QString>("album");
  QTest::newRow("legacy chinese") << true << QStringLiteral("东风破") << QStringLiteral("周杰伦") << QStringLiteral("叶惠美");
  // The western row holds only Latin-1 characters, so toLatin1 in the test below keeps every
  // character.
  QTest::newRow("western latin-1") << false << QStringLiteral("Café Olé") << QStringLiteral("Motörhead")
                                   << QStringLiteral("Ærø Ånd");
}

void MetadataTest::readsId3v1Text() {
  QFETCH(bool, legacy);
  QFETCH(QString, title);
  QFETCH(QString, artist);
  QFETCH(QString, album);
  // Encodes all three fields the same way for the row. Legacy rows go through gb and the others
  // through toLatin1, which matches the Latin-1-only western strings.
  auto bytes = [legacy](const QString& text) { return legacy ? gb(text) : text.toLatin1(); };
  const QString path = copyOf(tone_mp3_, QStringLiteral("v1.mp3"));
  // The ID3v1 tag is a trailer after the audio, so the tone's frames stay unchanged and only the
  // tag text is new.
  QVERIFY(appendBytes(path, id3v1(bytes(title), bytes(artist), bytes(album))));
  bool ok = false;
  // The ok flag separates a failed read from a file that simply has empty tags.
  const AudioTags tags = metadata()->readAudioTags(path, &ok);
  QVERIFY(ok);
  QCOMPARE(tags.title, title);
  QCOMPARE(tags.artist, artist);
  QCOMPARE(tags.album, album);
  // The tone was made three seconds long in initTestCase, and durations are in milliseconds, so 3
  // s gives 3000.
  QCOMPARE(tags.duration, 3000);
  QVERIFY(tags.bitrate > 0);
  QCOMPARE(tags.sample_rate, 44100);
  // Compared with the size on disk after appending, so the appended tag bytes are counted in
  // file_size.
  QCOMPARE(tags.file_size, QFileInfo(path).size());
}

// Each script uses mutagen ID3 encodings: 0 is Latin-1, 1 is UTF-16 and 3 is UTF-8. The
// `.encode('gb18030').decode('latin-1')` step puts the GB18030 bytes unchanged into a Latin-1
// frame, the way old tools wrote Chinese text. An empty expected comment means the tag has no COMM
// frame.
void MetadataTest::readsId3v2Encodings_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("comment");
  // Latin-1 frames that hold GB18030 bytes are legacy text.
  QTest::newRow("latin-1 frames with gb bytes")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,TPE1,COMM\nt=ID3()\n"
                        "t.add(TIT2(encoding=0,text='\u4e03\u91cc\u9999'.encode('gb18030').decode('latin-1')))\n"
                        "t.add(TPE1(encoding=0,text='Jay'))\n"
                        "t.add(COMM(encoding=0,lang='eng',desc='',text='\u597d'.encode('gb18030').decode('latin-1')))\n"
                        "t.save(sys.argv[1],v2_version=3)\n")
      << QStringLiteral("七里香") << QStringLiteral("好");
  // A Unicode title shows the tag is not legacy: the Latin-1 comment stays as it is.
  QTest::newRow("unicode title, latin-1 comment")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,COMM\nt=ID3()\n"
                        "t.add(TIT2(encoding=1,text='\u4e03\u91cc\u9999'))\n"
                        "t.add(COMM(encoding=0,lang='eng',desc='',text='caf\u00e9'))\n"
                        "t.save(sys.argv[1],v2_version=3)\n")
      << QStringLiteral("七里香") << QStringLiteral("café");
  // Latin-1 text stored as UTF-16 is Unicode, not legacy bytes.
  QTest::newRow("utf-16 latin-1 text")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2\nt=ID3()\n"
                        "t.add(TIT2(encoding=1,text='Caf\u00e9 \u00e0 Paris'))\nt.save(sys.argv[1],v2_version=4)\n")
      << QStringLiteral("Café à Paris") << QString();
  // Western names in Latin-1 frames are not legacy Chinese: no byte pair is GB2312.
  QTest::newRow("latin-1 western title and comment")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,TPE1,COMM\nt=ID3()\n"
                        "t.add(TIT2(encoding=0,text='Caf\u00e9 Ol\u00e9'))\n"
                        "t.add(TPE1(encoding=0,text='Mot\u00f6rhead'))\n"
                        "t.add(COMM(encoding=0,lang='eng',desc='',text='\u00c6r\u00f8 \u00c5nd'))\n"
                        "t.save(sys.argv[1],v2_version=3)\n")
      << QStringLiteral("Café Olé") << QStringLiteral("Ærø Ånd");
  // Both frames are Latin-1, but only the title holds GB18030 bytes. The Chinese title must decode
  // and the accented comment must stay as written, inside the same tag.
  QTest::newRow("latin-1 frames, one western and one gb")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,COMM\nt=ID3()\n"
                        "t.add(TIT2(encoding=0,text='\u4e03\u91cc\u9999'.encode('gb18030').decode('latin-1')))\n"
                        "t.add(COMM(encoding=0,lang='eng',desc='',text='Mot\u00f6rhead'))\n"
                        "t.save(sys.argv[1],v2_version=3)\n")
      << QStringLiteral("七里香") << QStringLiteral("Motörhead");
  // Pure ASCII reads the same under either decoding. The comment is a UTF-8 frame, and the tag is
  // saved with mutagen's default ID3 version.
  QTest::newRow("ascii")
      << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,COMM\nt=ID3()\n"
                        "t.add(TIT2(encoding=0,text='Plain Song'))\n"
                        "t.add(COMM(encoding=3,lang='eng',desc='',text='note'))\nt.save(sys.argv[1])\n")
      << QStringLiteral("Plain Song") << QStringLiteral("note");
}

void MetadataTest::readsId3v2Encodings() {
  QFETCH(QString, script);
  QFETCH(QString, title);
  QFETCH(QString, comment);
  const QString path = copyOf(tone_mp3_, QStringLiteral("v2.mp3"));
  // Fails the row if the script cannot run or mutagen reports an error, so a broken setup never
  // passes as a decoding result.
  QVERIFY(tagWithMutagen(path, script));
  // No ok flag is passed here, so only the decoded text is checked.
  const AudioTags tags = metadata()->readAudioTags(path);
  QCOMPARE(tags.title, title);
  QCOMPARE(tags.comment, comment);
}

// FLAC and MP4 store their tags as Unicode. The accented Latin-1 values here are exactly what a
// legacy guess could wrongly re-decode, so the readers must return them untouched. In the MP4
// keys, the doubled backslash leaves a Python escape for the script to resolve.
void MetadataTest::unicodeFormatsAreNeverRedecoded_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("script");
  QTest::newRow("flac") << QStringLiteral("flac")
                        << QStringLiteral("import sys\nfrom mutagen.flac import FLAC\nf=FLAC(sys.argv[1])\n"
                                          "f['title']='Caf\u00e9';f['artist']='\u00c9dith';f['album']='\u00e0';f.save()\n");
  QTest::newRow("mp4") << QStringLiteral("mp4")
                       << QStringLiteral("import sys\nfrom mutagen.mp4 import MP4\nf=MP4(sys.argv[1])\n"
                                         "f['\\xa9nam']='Caf\u00e9';f['\\xa9ART']='\u00c9dith';f['\\xa9alb']='\u00e0';"
                                         "f.save()\n");
}

void MetadataTest::unicodeFormatsAreNeverRedecoded() {
  QFETCH(QString, source);
  QFETCH(QString, script);
  // Names the copy u.flac or u.mp4 so its extension matches its content.
  const QString path =
      copyOf(source == QLatin1String("flac") ? tone_flac_ : tone_mp4_, QStringLiteral("u.") + source);
  QVERIFY(tagWithMutagen(path, script));
  bool ok = false;
  const AudioTags tags = metadata()->readAudioTags(path, &ok);
  QVERIFY(ok);
  QCOMPARE(tags.title, QStringLiteral("Café"));
  QCOMPARE(tags.artist, QStringLiteral("Édith"));
  QCOMPARE(tags.album, QStringLiteral("à"));
}

// A tone 205.6 s long must report 205000 ms. The fraction is dropped rather than rounded up to
// 206000.
void MetadataTest::durationInWholeSeconds() {
  const QString path = dir_.filePath(QStringLiteral("long.flac"));
  QVERIFY(makeTone(path, 205.6));
  QCOMPARE(metadata()->readAudioTags(path).duration, 205000);
}

void MetadataTest::readAudioInfoThroughSignal() {
  // With two dots in the name, the expected fallback title is a.b, so only the last suffix is
  // removed.
  const QString path = copyOf(tone_flac_, QStringLiteral("a.b.flac"));
  // readAudioInfo is answered by onReadAudioInfo. The spy is set up before the emit so the answer
  // cannot be missed.
  QSignalSpy spy(metadata(), &MediaMetadata::onReadAudioInfo);
  emit metadata()->readAudioInfo(QStringLiteral("r1"), path);
  // Checks count first because the answer may already have arrived. wait only reports emissions
  // made while it waits, so calling it after the answer would time out.
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  const QList<QVariant> answer = spy.takeFirst();
  // The answer holds the request id, the path, a result code (0 here and 1 for failure) and the
  // info map.
  QCOMPARE(answer[0].toString(), QStringLiteral("r1"));
  QCOMPARE(answer[1].toString(), path);
  QCOMPARE(answer[2].toInt(), 0);
  const QVariantMap info = answer[3].toMap();
  QCOMPARE(info.value(QStringLiteral("title")).toString(), QStringLiteral("a.b"));
  QCOMPARE(info.value(QStringLiteral("duration")).toLongLong(), 3000);
  QCOMPARE(info.value(QStringLiteral("filesize")).toLongLong(), QFileInfo(path).size());
  QCOMPARE(info.value(QStringLiteral("index")).toInt(), 0);
  QVERIFY(info.contains(QStringLiteral("bitrate")));
}

// An empty byte array means no file is written at all, which gives the missing-file row. The other
// rows hold bytes that do not form a readable file of their type.
void MetadataTest::unreadableFilesReportAnError_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("missing") << QStringLiteral("missing.mp3") << QByteArray();
  QTest::newRow("garbage mp3") << QStringLiteral("garbage.mp3") << QByteArray(4096, '\x5a');
  QTest::newRow("hostile flac") << QStringLiteral("hostile.flac")
                                << QByteArray("fLaC\x80\xff\xff\xff") + QByteArray(64, '\xff');
  QTest::newRow("hostile mp4") << QStringLiteral("hostile.mp4")
                               << QByteArray("\xff\xff\xff\xff" "ftypM4A \x00\x00\x00\x00moov", 20) +
                                      QByteArray(64, '\x7f');
  QTest::newRow("unknown type") << QStringLiteral("notes.txt") << QByteArray("hello");
}

void MetadataTest::unreadableFilesReportAnError() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  const QString path = dir_.filePath(name);
  // Removes any file left under this name so each row starts from exactly the bytes it declares.
  QFile::remove(path);
  if (!bytes.isEmpty()) {
    QVERIFY(writeFile(path, bytes));
  }
  QSignalSpy spy(metadata(), &MediaMetadata::onReadAudioInfo);
  emit metadata()->readAudioInfo(QStringLiteral("bad"), path);
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  const QList<QVariant> answer = spy.takeFirst();
  // Failure is reported through the same signal with code 1, not by leaving the request
  // unanswered.
  QCOMPARE(answer[2].toInt(), 1);
  const QVariantMap info = answer[3].toMap();
  // Even on failure the title falls back to the file name without its last suffix, while artist
  // and duration stay empty or zero.
  QCOMPARE(info.value(QStringLiteral("title")).toString(), QFileInfo(name).completeBaseName());
  QVERIFY(info.value(QStringLiteral("artist")).toString().isEmpty());
  QCOMPARE(info.value(QStringLiteral("duration")).toLongLong(), 0);
  // For the missing row the bytes are empty, so filesize must be 0.
  QCOMPARE(info.value(QStringLiteral("filesize")).toLongLong(), qint64(bytes.size()));
}

void MetadataTest::truncatedFilesDoNotCrash_data() {
  QTest::addColumn<QString>("source");
  QTest::newRow("mp3") << QStringLiteral("mp3");
  QTest::newRow("flac") << QStringLiteral("flac");
  QTest::newRow("mp4") << QStringLiteral("mp4");
}

void MetadataTest::truncatedFilesDoNotCrash() {
  QFETCH(QString, source);
  const QString original = source == QLatin1String("mp3") ? tone_mp3_
                           : source == QLatin1String("flac") ? tone_flac_
                                                              : tone_mp4_;
  QFile file(original);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  // Cuts at 8, 64 and 700 bytes and at half the file. This assumes each tone is longer than 700
  // bytes, because left() returns the whole array when it is shorter, and file_size would then not
  // equal cut.
  for (int cut : {8, 64, 700, whole.size() / 2}) {
    const QString path = dir_.filePath(QStringLiteral("cut-%1.").arg(cut) + source);
    QVERIFY(writeFile(path, whole.left(cut)));
    const AudioTags tags = metadata()->readAudioTags(path);
    QCOMPARE(tags.file_size, qint64(cut));
    // A truncated file may lose its duration, but it must never report a negative one.
    QVERIFY(tags.duration >= 0);
    // A cut file is never something to write into as if it were whole.
    const QString tagged = dir_.filePath(QStringLiteral("cut-w-%1.").arg(cut) + source);
    QVERIFY(writeFile(tagged, whole.left(cut)));
    AudioTags input;
    input.title = QStringLiteral("t");
    // Picks the writer that matches the format. The result is only checked for the 8-byte cut; for
    // the other cuts the write only has to return without crashing.
    bool written = source == QLatin1String("mp3")    ? metadata()->writeMpegTags(tagged, input)
                   : source == QLatin1String("flac") ? metadata()->writeFlacTags(tagged, input)
                                                     : metadata()->writeMp4Tags(tagged, input);
    if (cut == 8) {
      QVERIFY(!written);
    }
  }
}

void MetadataTest::addId3WritesEveryFormat_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("name");
  // The mp3 row uses an uppercase extension, so the format check must not depend on the case of
  // the suffix.
  QTest::newRow("mp3") << QStringLiteral("mp3") << QStringLiteral("Song.MP3");
  QTest::newRow("flac") << QStringLiteral("flac") << QStringLiteral("song.flac");
  QTest::newRow("mp4") << QStringLiteral("mp4") << QStringLiteral("song.mp4");
}

void MetadataTest::addId3WritesEveryFormat() {
  QFETCH(QString, source);
  QFETCH(QString, name);
  const QString original = source == QLatin1String("mp3") ? tone_mp3_
                           : source == QLatin1String("flac") ? tone_flac_
                                                              : tone_mp4_;
  const QString path = copyOf(original, name);
  // The mp3 copy first gets an APE tag and an ID3v1 trailer, so the checks on has_ape and
  // has_id3v1 show that addId3 removes both.
  if (source == QLatin1String("mp3")) {
    // Old ID3v1 and APE tags go; only the ID3v2.3 tag stays.
    QVERIFY(tagWithMutagen(path, QStringLiteral("import sys\nfrom mutagen.apev2 import APEv2\n"
                                                "a=APEv2();a['Title']='ape';a.save(sys.argv[1])\n")));
    QVERIFY(appendBytes(path, id3v1("old", "old", "old")));
  }
  // This JSON text is stored in the comment in an encoded form. Lines further down decode it and
  // require the exact same text.
  const QString media_info = QStringLiteral("{\"songId\":\"12\",\"name\":\"晴天\"}");
  QVariantMap tag;
  tag.insert(QStringLiteral("tit2"), QStringLiteral("晴天"));
  tag.insert(QStringLiteral("talb"), QStringLiteral("Café Album"));
  tag.insert(QStringLiteral("tpe1"), QStringLiteral("周杰伦"));
  // The track is given as an int and must read back through mutagen as the text 7.
  tag.insert(QStringLiteral("trck"), 7);

  QSignalSpy spy(metadata(), &MediaMetadata::onAddId3);
  // The arguments are the task id, the file, the cover image path, the text for the comment and
  // the tag map with ID3 frame names as keys.
  emit metadata()->addId3(QStringLiteral("task-") + source, path, cover_, media_info, tag);
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  QCOMPARE(spy.first()[0].toString(), QStringLiteral("task-") + source);
  // For onAddId3, 1 means written and 0 means refused, which is the reverse of the result code in
  // onReadAudioInfo.
  QCOMPARE(spy.first()[1].toInt(), 1);

  const QJsonObject seen = readWithMutagen(path);
  QCOMPARE(seen.value(QStringLiteral("title")).toString(), QStringLiteral("晴天"));
  QCOMPARE(seen.value(QStringLiteral("album")).toString(), QStringLiteral("Café Album"));
  QCOMPARE(seen.value(QStringLiteral("artist")).toString(), QStringLiteral("周杰伦"));
  QCOMPARE(seen.value(QStringLiteral("track")).toString(), QStringLiteral("7"));
  const QString comment = seen.value(QStringLiteral("comment")).toString();
  QVERIFY(MediaMetadata::isEncodedComment(comment));
  QCOMPARE(metadata()->decodeComment(comment), media_info);
  QCOMPARE(seen.value(QStringLiteral("pictures")).toArray().size(), 1);
  // Exactly one picture, and its md5 equals that of the cover file's bytes, so the image is
  // embedded as read from disk.
  QCOMPARE(seen.value(QStringLiteral("pictures")).toArray().first().toString(), md5Hex(cover_bytes_));
  if (source == QLatin1String("mp3")) {
    QCOMPARE(seen.value(QStringLiteral("id3_version")).toInt(), 3);
    QCOMPARE(seen.value(QStringLiteral("has_id3v1")).toBool(), false);
    QCOMPARE(seen.value(QStringLiteral("has_ape")).toBool(), false);
    QCOMPARE(seen.value(QStringLiteral("mimes")).toArray().first().toString(), QStringLiteral("image/jpeg"));
    // Picture type 3 is the ID3 front-cover type.
    QCOMPARE(seen.value(QStringLiteral("picture_type")).toInt(), 3);
  }

  // What was written reads back unchanged through the program's own reader.
  const AudioTags back = metadata()->readAudioTags(path);
  QCOMPARE(back.title, QStringLiteral("晴天"));
  QCOMPARE(back.album, QStringLiteral("Café Album"));
  QCOMPARE(back.artist, QStringLiteral("周杰伦"));
  QCOMPARE(metadata()->decodeComment(back.comment), media_info);
}

// Text that fits in Latin-1 is written by writeMpegTags and must read back unchanged, not
// re-decoded as legacy bytes.
void MetadataTest::latin1TitleReadsBackFromMp3() {
  const QString path = copyOf(tone_mp3_, QStringLiteral("latin.mp3"));
  AudioTags tags;
  tags.title = QStringLiteral("Café");
  tags.artist = QStringLiteral("Ñandú");
  tags.album = QStringLiteral("Straße");
  QVERIFY(metadata()->writeMpegTags(path, tags));
  const AudioTags back = metadata()->readAudioTags(path);
  QCOMPARE(back.title, QStringLiteral("Café"));
  QCOMPARE(back.artist, QStringLiteral("Ñandú"));
  QCOMPARE(back.album, QStringLiteral("Straße"));
}

void MetadataTest::addId3PicturesAndTrack() {
  const QString path = copyOf(tone_mp3_, QStringLiteral("pic.mp3"));
  // Two existing APIC pictures are added first. addId3 is then called with an empty cover path and
  // must leave no picture at all.
  QVERIFY(tagWithMutagen(path, QStringLiteral("import sys\nfrom mutagen.id3 import ID3,APIC\nt=ID3()\n"
                                              "t.add(APIC(encoding=3,mime='image/png',type=3,desc='a',data=b'1'))\n"
                                              "t.add(APIC(encoding=3,mime='image/png',type=4,desc='b',data=b'2'))\n"
                                              "t.save(sys.argv[1])\n")));
  QVariantMap tag;
  tag.insert(QStringLiteral("tit2"), QStringLiteral("x"));
  // The track is given as text with a total. After the write the track reads back as null.
  tag.insert(QStringLiteral("trck"), QStringLiteral("3/12"));
  QSignalSpy spy(metadata(), &MediaMetadata::onAddId3);
  emit metadata()->addId3(QStringLiteral("p"), path, QString(), QString(), tag);
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  QCOMPARE(spy.first()[1].toInt(), 1);
  const QJsonObject seen = readWithMutagen(path);
  QCOMPARE(seen.value(QStringLiteral("pictures")).toArray().size(), 0);
  QVERIFY(seen.value(QStringLiteral("track")).isNull());
  // The comment is written also for an empty text.
  QCOMPARE(metadata()->decodeComment(seen.value(QStringLiteral("comment")).toString()), QString());
  QVERIFY(MediaMetadata::isEncodedComment(seen.value(QStringLiteral("comment")).toString()));
}

// Each row names a file that addId3 must refuse: one that is missing, formats it does not write,
// and files whose content does not match their extension.
void MetadataTest::addId3Refuses_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("missing file") << QStringLiteral("none.mp3") << QByteArray();
  QTest::newRow("m4a") << QStringLiteral("song.m4a") << QByteArray("data");
  QTest::newRow("ogg") << QStringLiteral("song.ogg") << QByteArray("data");
  QTest::newRow("garbage mp3") << QStringLiteral("junk.mp3") << QByteArray(2048, '\x11');
  QTest::newRow("garbage flac") << QStringLiteral("junk.flac") << QByteArray("fLaC") + QByteArray(100, '\0');
  QTest::newRow("raw aac") << QStringLiteral("junk.aac") << QByteArray(300, '\xff');
}

void MetadataTest::addId3Refuses() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  const QString path = dir_.filePath(name);
  QFile::remove(path);
  if (!bytes.isEmpty()) {
    QVERIFY(writeFile(path, bytes));
  }
  QSignalSpy spy(metadata(), &MediaMetadata::onAddId3);
  emit metadata()->addId3(QStringLiteral("r"), path, cover_, QStringLiteral("info"), QVariantMap());
  QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
  // A refusal still answers through onAddId3, with code 0.
  QCOMPARE(spy.first()[1].toInt(), 0);
  // A refused file must be left byte for byte as it was written.
  if (!bytes.isEmpty()) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
  }
}
