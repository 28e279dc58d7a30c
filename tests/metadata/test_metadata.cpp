#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "app/application.h"
#include "base/comment_cipher.h"
#include "service/cue_sheet_parser.h"
#include "service/media_metadata.h"
#include "service/settings_manager.h"
#include "service/thread_manager.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

using service::AudioTags;
using service::CueSheet;
using service::MediaMetadata;

namespace {

const char kDefaultKey[] = "tunegarden-482key";
const int kWaitMs = 60000;

// Runs a tool to completion; its standard output, or a failed QVERIFY-able empty
// array with *ok false.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
               bool* ok = nullptr) {
  QProcess process;
  process.start(program, args);
  process.waitForStarted(kWaitMs);
  if (!input.isEmpty()) {
    process.write(input);
  }
  process.closeWriteChannel();
  const bool finished = process.waitForFinished(kWaitMs * 2);
  const bool good = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!good) {
    qWarning() << program << args << process.readAllStandardError();
  }
  if (ok) {
    *ok = good;
  }
  return process.readAllStandardOutput();
}

// A tone of `seconds` in the format that the path's suffix names.
bool makeTone(const QString& path, double seconds) {
  bool ok = false;
  const QString length = QString::number(seconds, 'f', 3);
  if (path.endsWith(QLatin1String(".mp3"))) {
    const QString wav = path + QStringLiteral(".wav");
    run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                QStringLiteral("-c"), QStringLiteral("1"), wav, QStringLiteral("synth"), length,
                                QStringLiteral("sine"), QStringLiteral("440")},
        QByteArray(), &ok);
    if (ok) {
      run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"), wav, path},
          QByteArray(), &ok);
    }
    QFile::remove(wav);
  } else if (path.endsWith(QLatin1String(".mp4")) || path.endsWith(QLatin1String(".m4a"))) {
    run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=") + length, QStringLiteral("-c:a"),
                                   QStringLiteral("aac"), path},
        QByteArray(), &ok);
  } else {
    run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"), length,
                                QStringLiteral("sine"), QStringLiteral("440")},
        QByteArray(), &ok);
  }
  return ok && QFile::exists(path);
}

// What mutagen, an independent reader, finds in a file.
QJsonObject readWithMutagen(const QString& path) {
  bool ok = false;
  const QByteArray out = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(TG_METADATA_TEST_DIR "/read_tags.py"), path}, QByteArray(), &ok);
  return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// Runs a small mutagen script with the file path as sys.argv[1].
bool tagWithMutagen(const QString& path, const QString& script) {
  bool ok = false;
  run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, QByteArray(), &ok);
  return ok;
}

QByteArray gb(const QString& text) {
  return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

// A 128-byte ID3v1 tag with the given raw fields.
QByteArray id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album) {
  auto field = [](QByteArray value, int size) {
    value = value.left(size);
    value.append(QByteArray(size - value.size(), '\0'));
    return value;
  };
  return QByteArray("TAG") + field(title, 30) + field(artist, 30) + field(album, 30) + field("2020", 4) +
         field(QByteArray(), 30) + QByteArray(1, char(255));
}

bool appendBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// AES-128-ECB of `plain` under the first 16 bytes of `key`, by the openssl tool.
QString opensslEncrypt(const QByteArray& plain, const QByteArray& key, bool pad) {
  QStringList args = {QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-K"),
                      QString::fromLatin1(key.left(16).toHex())};
  if (!pad) {
    args << QStringLiteral("-nopad");
  }
  bool ok = false;
  QProcess process;
  process.start(QStringLiteral("openssl"), args);
  process.waitForStarted(kWaitMs);
  process.write(plain);
  process.closeWriteChannel();
  ok = process.waitForFinished(kWaitMs) && process.exitCode() == 0;
  return ok ? QString::fromLatin1(process.readAllStandardOutput().toHex()) : QStringLiteral("openssl failed");
}

}  // namespace

class MetadataTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString tone_mp3_;
  QString tone_flac_;
  QString tone_mp4_;
  QString cover_;
  QByteArray cover_bytes_;

  MediaMetadata* metadata() { return wired_->mediaMetadata; }

  tests::WiredManagers* wired_ = nullptr;

  QString copyOf(const QString& source, const QString& name) {
    const QString path = dir_.filePath(name);
    QFile::remove(path);
    QFile::copy(source, path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
  }

  QString writeCue(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    writeFile(path, bytes);
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    wired_ = new tests::WiredManagers({ManagerId::mediaMetadata});
    QCOMPARE(metadata()->thread(), wired_->threadManager->backgroundThread);
    QCOMPARE(metadata()->objectName(), QStringLiteral("media_metadata"));

    tone_mp3_ = dir_.filePath(QStringLiteral("tone.mp3"));
    tone_flac_ = dir_.filePath(QStringLiteral("tone.flac"));
    tone_mp4_ = dir_.filePath(QStringLiteral("tone.mp4"));
    QVERIFY(makeTone(tone_mp3_, 3));
    QVERIFY(makeTone(tone_flac_, 3));
    QVERIFY(makeTone(tone_mp4_, 3));

    cover_ = dir_.filePath(QStringLiteral("cover.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(cover_, "PNG"));
    QFile cover_file(cover_);
    QVERIFY(cover_file.open(QIODevice::ReadOnly));
    cover_bytes_ = cover_file.readAll();
  }

  void cleanupTestCase() {
    delete wired_;
    wired_ = nullptr;
  }

  // ---- the comment cipher ----

  void cipherMatchesOpenssl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hexLength");
    QTest::newRow("empty") << QString() << 32;
    QTest::newRow("15 bytes") << QStringLiteral("fifteen bytes!!") << 32;
    QTest::newRow("16 bytes") << QStringLiteral("sixteen bytes!!!") << 64;
    QTest::newRow("17 bytes") << QStringLiteral("seventeen bytes!!") << 64;
    QTest::newRow("chinese") << QStringLiteral("{\"song\":\"青花瓷\",\"id\":42}") << 64;
  }

  void cipherMatchesOpenssl() {
    QFETCH(QString, text);
    QFETCH(int, hexLength);
    const QByteArray key(kDefaultKey);
    const QString hex = base::AesEncryptToHex(text, key);
    QCOMPARE(hex.size(), hexLength);
    QCOMPARE(hex, opensslEncrypt(text.toUtf8(), key, true));
    QCOMPARE(base::AesDecryptFromHex(hex, key), text);
    QCOMPARE(base::AesDecryptFromHex(hex.toUpper(), key), text);
  }

  void cipherCutsAtNul() {
    const QByteArray key(kDefaultKey);
    const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    QCOMPARE(base::AesDecryptFromHex(base::AesEncryptToHex(text, key), key), QStringLiteral("before"));
  }

  void decipherRejectsBadPayloads_data() {
    QTest::addColumn<QString>("hex");
    const QByteArray key(kDefaultKey);
    QTest::newRow("empty") << QString();
    QTest::newRow("no hex digits") << QStringLiteral("zz-not hex");
    QTest::newRow("15 bytes") << QString(30, QLatin1Char('a'));
    QTest::newRow("17 bytes") << QString(34, QLatin1Char('b'));
    QTest::newRow("last byte 0") << opensslEncrypt(QByteArray(15, 'x') + char(0), key, false);
    QTest::newRow("last byte 17") << opensslEncrypt(QByteArray(15, 'x') + char(17), key, false);
    QTest::newRow("last byte 255") << opensslEncrypt(QByteArray(15, 'x') + char(255), key, false);
    QTest::newRow("uneven padding") << opensslEncrypt(QByteArray(13, 'x') + "ab" + char(3), key, false);
    // The first padding byte and the last agree, the ones between do not.
    QTest::newRow("only ends match") << opensslEncrypt(QByteArray(12, 'x') + char(4) + "ab" + char(4), key, false);
    QTest::newRow("second block badly padded")
        << opensslEncrypt(QByteArray(16, 'y') + QByteArray(14, 'x') + char(1) + char(2), key, false);
  }

  void decipherRejectsBadPayloads() {
    QFETCH(QString, hex);
    QVERIFY(base::AesDecryptFromHex(hex, QByteArray(kDefaultKey)).isEmpty());
  }

  void decipherAcceptsValidPadding() {
    const QByteArray key(kDefaultKey);
    QCOMPARE(base::AesDecryptFromHex(opensslEncrypt(QByteArray("abc") + QByteArray(13, char(13)), key, false), key),
             QStringLiteral("abc"));
    // Every 16-byte block of padding: an empty text.
    QCOMPARE(base::AesDecryptFromHex(opensslEncrypt(QByteArray(16, char(16)), key, false), key), QString());
  }

  void commentMarker_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("encoded");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("marked") << QStringLiteral("482 key(Don't modify):00ff") << true << QStringLiteral("00ff");
    QTest::newRow("marker only") << QStringLiteral("482 key(Don't modify):") << true << QString();
    QTest::newRow("other case") << QStringLiteral("482 KEY(don't modify):00") << false
                                << QStringLiteral("482 KEY(don't modify):00");
    QTest::newRow("leading blank") << QStringLiteral(" 482 key(Don't modify):00") << false
                                   << QStringLiteral(" 482 key(Don't modify):00");
    QTest::newRow("plain") << QStringLiteral("ripped by me") << false << QStringLiteral("ripped by me");
  }

  void commentMarker() {
    QFETCH(QString, comment);
    QFETCH(bool, encoded);
    QFETCH(QString, stripped);
    QCOMPARE(MediaMetadata::isEncodedComment(comment), encoded);
    QCOMPARE(MediaMetadata::stripCommentMarker(comment), stripped);
  }

  void commentRoundTripUsesTheKeySetting() {
    const QString text = QStringLiteral("{\"id\":\"7\",\"name\":\"夜曲\"}");
    const QString comment = metadata()->encodeComment(text);
    QVERIFY(comment.startsWith(QLatin1String("482 key(Don't modify):")));
    QCOMPARE(comment.mid(22), opensslEncrypt(text.toUtf8(), kDefaultKey, true));
    QCOMPARE(metadata()->decodeComment(comment), text);
    // Garbage after the marker gives an empty text, never a crash.
    QCOMPARE(metadata()->decodeComment(QStringLiteral("482 key(Don't modify):\x01\xff" "abc")), QString());

    wired_->settingsManager->setValue(QStringLiteral("ServiceStorage"), QStringLiteral("comment-key"),
                                     QStringLiteral("another-key-0123"));
    const QString other = metadata()->encodeComment(text);
    wired_->settingsManager->setValue(QStringLiteral("ServiceStorage"), QStringLiteral("comment-key"),
                                     QString::fromLatin1(kDefaultKey));
    QCOMPARE(other.mid(22), opensslEncrypt(text.toUtf8(), "another-key-0123", true));
    QVERIFY(other != comment);
  }

  // ---- cue sheets ----

  void framesToMs_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("ms");
    QTest::newRow("75") << 75 << 1000;
    QTest::newRow("74") << 74 << 986;
    QTest::newRow("1") << 1 << 13;
    QTest::newRow("4500") << 4500 << 60000;
    QTest::newRow("01:02:74") << (62 * 75 + 74) << 62986;
    QTest::newRow("-1") << -1 << -13;
  }

  void framesToMs() {
    QFETCH(int, frames);
    QFETCH(int, ms);
    QCOMPARE(MediaMetadata::cueFramesToMs(frames), ms);
  }

  void cueThreeTracksInOneFile() {
    QDir(dir_.path()).mkpath(QStringLiteral("three"));
    const QString audio = dir_.filePath(QStringLiteral("three/disc.flac"));
    QVERIFY(writeFile(audio, QByteArray(9000000, 'x')));  // not audio: the last length stays unknown
    const QString cue = writeCue(QStringLiteral("three/disc.cue"),
                                 "REM DATE 1999\nPERFORMER \"Band\"\nTITLE \"Disc\"\nREM GENRE Pop\n"
                                 "FILE \"disc.flac\" WAVE\n"
                                 "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"P1\"\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 03:00:00\n"
                                 "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 06:30:00\n");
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
    QCOMPARE(sheet.tracks[1].start, 180000);
    QCOMPARE(sheet.tracks[2].start, 390000);
    QCOMPARE(sheet.tracks[0].duration, 180000);
    QCOMPARE(sheet.tracks[1].duration, 210000);
    QCOMPARE(sheet.tracks[2].duration, 0);
    QCOMPARE(sheet.tracks[2].length, -1);
    QCOMPARE(sheet.total, 390000);
    QCOMPARE(sheet.tracks[0].byte_share, qint64(4153846));
    QCOMPARE(sheet.tracks[1].byte_share, qint64(4846153));
  }

  void cueLastTrackLengthFromAudio() {
    QDir(dir_.path()).mkpath(QStringLiteral("one"));
    const QString audio = dir_.filePath(QStringLiteral("one/album.flac"));
    QVERIFY(makeTone(audio, 10));
    const QString one = writeCue(QStringLiteral("one/one.cue"),
                                 "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    CueSheet sheet = metadata()->readCueInfo(one);
    QCOMPARE(sheet.tracks.size(), 1);
    QCOMPARE(sheet.audio_path, audio);
    QCOMPARE(sheet.tracks[0].duration, 10000);
    QCOMPARE(sheet.total, 10000);
    QCOMPARE(sheet.tracks[0].byte_share, QFileInfo(audio).size());

    const QString two = writeCue(QStringLiteral("one/two.cue"),
                                 "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");
    sheet = metadata()->readCueInfo(two);
    QCOMPARE(sheet.tracks.size(), 2);
    QCOMPARE(sheet.tracks[1].duration, 6000);
    QCOMPARE(sheet.total, 10000);
    QCOMPARE(sheet.tracks[0].byte_share, QFileInfo(audio).size() * 4 / 10);
  }

  void cueTextEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString sheet = QStringLiteral("TITLE \"夜曲集\"\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                         "    TITLE \"七里香\"\n    PERFORMER \"周杰伦\"\n    INDEX 01 00:00:00\n");
    QTest::newRow("gb18030") << gb(sheet);
    QTest::newRow("utf-8") << sheet.toUtf8();
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + sheet.toUtf8();
  }

  void cueTextEncodings() {
    QFETCH(QByteArray, bytes);
    const CueSheet sheet = metadata()->readCueInfo(writeCue(QStringLiteral("enc.cue"), bytes));
    QCOMPARE(sheet.title, QStringLiteral("夜曲集"));
    QCOMPARE(sheet.tracks.size(), 1);
    QCOMPARE(sheet.tracks[0].title, QStringLiteral("七里香"));
    QCOMPARE(sheet.tracks[0].performer, QStringLiteral("周杰伦"));
  }

  void cueAbsoluteFileAndSeveralFiles() {
    const QString cue = writeCue(QStringLiteral("multi.cue"),
                                 "FILE \"/music/a/disc1.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "FILE \"disc2.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    const CueSheet sheet = metadata()->readCueInfo(cue);
    QCOMPARE(sheet.audio_path, QStringLiteral("/music/a/disc1.flac"));
    QCOMPARE(sheet.audio_file_size, qint64(0));
    QCOMPARE(sheet.tracks.size(), 2);
    for (const service::CueSheetTrack& track : sheet.tracks) {
      QCOMPARE(track.byte_share, qint64(0));
    }
  }

  // The audio file's end closes only a last track that lies in that file.
  void cueLastTrackInAnotherFile() {
    QDir(dir_.path()).mkpath(QStringLiteral("two-files"));
    QVERIFY(makeTone(dir_.filePath(QStringLiteral("two-files/d1.flac")), 10));
    const CueSheet sheet = metadata()->readCueInfo(
        writeCue(QStringLiteral("two-files/d.cue"),
                 "FILE \"d1.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
                 "FILE \"d2.flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"));
    QCOMPARE(sheet.tracks.size(), 3);
    QCOMPARE(sheet.tracks[0].duration, 4000);
    QCOMPARE(sheet.tracks[2].duration, 0);
  }

  void cueTrackWithoutStartIsSkipped() {
    const CueSheet sheet = metadata()->readCueInfo(
        writeCue(QStringLiteral("nostart.cue"), "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n"
                                                " TRACK 02 AUDIO\n  TITLE \"B\"\n  INDEX 01 01:00:00\n"));
    QCOMPARE(sheet.tracks.size(), 1);
    QCOMPARE(sheet.tracks[0].index, 2);
    QCOMPARE(sheet.tracks[0].title, QStringLiteral("B"));
    QCOMPARE(sheet.tracks[0].start, 60000);
  }

  void cueTrackIdsAreDistinct() {
    const CueSheet sheet = metadata()->readCueInfo(
        writeCue(QStringLiteral("ids.cue"),
                 "FILE \"a.wav\" WAVE\n"
                 "  TRACK 01 AUDIO\n    TITLE \"Same\"\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 AUDIO\n    TITLE \"Same\"\n    INDEX 01 01:00:00\n"
                 "  TRACK 03 AUDIO\n    INDEX 01 02:00:00\n"
                 "  TRACK 04 AUDIO\n    INDEX 01 03:00:00\n"
                 "  TRACK 05 AUDIO\n    TITLE \"Unique\"\n    INDEX 01 04:00:00\n"));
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
  void cueBadInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("tracks");  // -1: refused
    QTest::newRow("missing file") << QByteArray() << false << -1;
    QTest::newRow("empty file") << QByteArray() << true << -1;
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage \xff\xfe zz\n", 16) << true << -1;
    QTest::newRow("binary with nul") << QByteArray("FILE \"a\0b\" WAVE\n\0\0\x80", 20) << true << -1;
    QTest::newRow("no tracks") << QByteArray("TITLE \"x\"\nFILE \"a.wav\" WAVE\n") << true << -1;
    QTest::newRow("absurd start") << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 99999:59:74\n")
                                  << true << -1;
    // Without a FILE line the track is read, but it names no audio file.
    QTest::newRow("track without file") << QByteArray("TRACK 01 AUDIO\n INDEX 01 00:00:00\n") << true << 1;
  }

  void cueBadInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(int, tracks);
    const QString path = dir_.filePath(QStringLiteral("bad.cue"));
    QFile::remove(path);
    if (exists) {
      QVERIFY(writeFile(path, bytes));
    }
    QSignalSpy spy(metadata(), &MediaMetadata::onReadCueInfo);
    emit metadata()->readCueInfo(QStringLiteral("cue-1"), path);
    QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
    const QList<QVariant> answer = spy.takeFirst();
    QCOMPARE(answer[0].toString(), QStringLiteral("cue-1"));
    const QVariantMap info = answer[2].toMap();
    QCOMPARE(answer[1].toInt(), tracks < 0 ? 1 : 0);
    QCOMPARE(answer[3].toString().isEmpty(), tracks >= 0);
    QCOMPARE(info.value(QStringLiteral("cuepath")).toString(), path);
    QVERIFY(info.value(QStringLiteral("audiopath")).toString().isEmpty());
    QCOMPARE(info.value(QStringLiteral("tracks")).toList().size(), qMax(tracks, 0));
  }

  void cueTooLarge() {
    QByteArray bytes("FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    bytes.append(QByteArray(5 * 1024 * 1024, '\n'));
    QString error;
    const CueSheet sheet = metadata()->readCueInfo(writeCue(QStringLiteral("huge.cue"), bytes), &error);
    QVERIFY(!error.isEmpty());
    QVERIFY(sheet.tracks.isEmpty());
  }

  // The parser library is not reentrant: parses from several threads at once (the page's
  // requests and a library scan) must still each get their own whole result.
  void cueParsesInParallel() {
    const QString cue = writeCue(QStringLiteral("parallel.cue"),
                                 "TITLE \"P\"\nFILE \"a.wav\" WAVE\n"
                                 "  TRACK 01 AUDIO\n    TITLE \"A\"\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    TITLE \"B\"\n    INDEX 01 01:00:00\n"
                                 "  TRACK 03 AUDIO\n    TITLE \"C\"\n    INDEX 01 02:00:00\n");
    QList<QFuture<bool>> runs;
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
      QVERIFY(run.result());
    }
  }

  void cueThroughSignal() {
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
    QCOMPARE(info.value(QStringLiteral("audiopath")).toString(), dir_.filePath(QStringLiteral("x.flac")));
    QCOMPARE(info.value(QStringLiteral("bitrate")).toInt(), 0);
    const QVariantList tracks = info.value(QStringLiteral("tracks")).toList();
    QCOMPARE(tracks.size(), 2);
    const QVariantMap first = tracks[0].toMap();
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("A"));
    QCOMPARE(first.value(QStringLiteral("index")).toInt(), 1);
    QCOMPARE(first.value(QStringLiteral("start")).toLongLong(), 0);
    QCOMPARE(first.value(QStringLiteral("duration")).toLongLong(), 30000);
    QCOMPARE(first.value(QStringLiteral("filesize")).toLongLong(), 0);
  }

  // ---- reading tags ----

  void readsLegacyChineseId3v1() {
    const QString path = copyOf(tone_mp3_, QStringLiteral("legacy.mp3"));
    QVERIFY(appendBytes(path, id3v1(gb(QStringLiteral("东风破")), gb(QStringLiteral("周杰伦")), gb(QStringLiteral("叶惠美")))));
    bool ok = false;
    const AudioTags tags = metadata()->readAudioTags(path, &ok);
    QVERIFY(ok);
    QCOMPARE(tags.title, QStringLiteral("东风破"));
    QCOMPARE(tags.artist, QStringLiteral("周杰伦"));
    QCOMPARE(tags.album, QStringLiteral("叶惠美"));
    QCOMPARE(tags.duration, 3000);
    QVERIFY(tags.bitrate > 0);
    QCOMPARE(tags.sample_rate, 44100);
    QCOMPARE(tags.file_size, QFileInfo(path).size());
  }

  void readsWesternId3v1() {
    const QString path = copyOf(tone_mp3_, QStringLiteral("western.mp3"));
    QVERIFY(appendBytes(path, id3v1(QStringLiteral("Café Olé").toLatin1(), QStringLiteral("Motörhead").toLatin1(),
                                    QStringLiteral("Ærø Ånd").toLatin1())));
    bool ok = false;
    const AudioTags tags = metadata()->readAudioTags(path, &ok);
    QVERIFY(ok);
    QCOMPARE(tags.title, QStringLiteral("Café Olé"));
    QCOMPARE(tags.artist, QStringLiteral("Motörhead"));
    QCOMPARE(tags.album, QStringLiteral("Ærø Ånd"));
  }

  void readsId3v2Encodings_data() {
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
    QTest::newRow("latin-1 frames, one western and one gb")
        << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,COMM\nt=ID3()\n"
                          "t.add(TIT2(encoding=0,text='\u4e03\u91cc\u9999'.encode('gb18030').decode('latin-1')))\n"
                          "t.add(COMM(encoding=0,lang='eng',desc='',text='Mot\u00f6rhead'))\n"
                          "t.save(sys.argv[1],v2_version=3)\n")
        << QStringLiteral("七里香") << QStringLiteral("Motörhead");
    QTest::newRow("ascii")
        << QStringLiteral("import sys\nfrom mutagen.id3 import ID3,TIT2,COMM\nt=ID3()\n"
                          "t.add(TIT2(encoding=0,text='Plain Song'))\n"
                          "t.add(COMM(encoding=3,lang='eng',desc='',text='note'))\nt.save(sys.argv[1])\n")
        << QStringLiteral("Plain Song") << QStringLiteral("note");
  }

  void readsId3v2Encodings() {
    QFETCH(QString, script);
    QFETCH(QString, title);
    QFETCH(QString, comment);
    const QString path = copyOf(tone_mp3_, QStringLiteral("v2.mp3"));
    QVERIFY(tagWithMutagen(path, script));
    const AudioTags tags = metadata()->readAudioTags(path);
    QCOMPARE(tags.title, title);
    QCOMPARE(tags.comment, comment);
  }

  void unicodeFormatsAreNeverRedecoded_data() {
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

  void unicodeFormatsAreNeverRedecoded() {
    QFETCH(QString, source);
    QFETCH(QString, script);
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

  void durationInWholeSeconds() {
    const QString path = dir_.filePath(QStringLiteral("long.flac"));
    QVERIFY(makeTone(path, 205.6));
    QCOMPARE(metadata()->readAudioTags(path).duration, 205000);
  }

  void readAudioInfoThroughSignal() {
    const QString path = copyOf(tone_flac_, QStringLiteral("a.b.flac"));
    QSignalSpy spy(metadata(), &MediaMetadata::onReadAudioInfo);
    emit metadata()->readAudioInfo(QStringLiteral("r1"), path);
    QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
    const QList<QVariant> answer = spy.takeFirst();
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

  void unreadableFilesReportAnError_data() {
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

  void unreadableFilesReportAnError() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = dir_.filePath(name);
    QFile::remove(path);
    if (!bytes.isEmpty()) {
      QVERIFY(writeFile(path, bytes));
    }
    QSignalSpy spy(metadata(), &MediaMetadata::onReadAudioInfo);
    emit metadata()->readAudioInfo(QStringLiteral("bad"), path);
    QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
    const QList<QVariant> answer = spy.takeFirst();
    QCOMPARE(answer[2].toInt(), 1);
    const QVariantMap info = answer[3].toMap();
    QCOMPARE(info.value(QStringLiteral("title")).toString(), QFileInfo(name).completeBaseName());
    QVERIFY(info.value(QStringLiteral("artist")).toString().isEmpty());
    QCOMPARE(info.value(QStringLiteral("duration")).toLongLong(), 0);
    QCOMPARE(info.value(QStringLiteral("filesize")).toLongLong(), qint64(bytes.size()));
  }

  void truncatedFilesDoNotCrash_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("mp3") << QStringLiteral("mp3");
    QTest::newRow("flac") << QStringLiteral("flac");
    QTest::newRow("mp4") << QStringLiteral("mp4");
  }

  void truncatedFilesDoNotCrash() {
    QFETCH(QString, source);
    const QString original = source == QLatin1String("mp3") ? tone_mp3_
                             : source == QLatin1String("flac") ? tone_flac_
                                                                : tone_mp4_;
    QFile file(original);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    for (int cut : {8, 64, 700, whole.size() / 2}) {
      const QString path = dir_.filePath(QStringLiteral("cut-%1.").arg(cut) + source);
      QVERIFY(writeFile(path, whole.left(cut)));
      const AudioTags tags = metadata()->readAudioTags(path);
      QCOMPARE(tags.file_size, qint64(cut));
      QVERIFY(tags.duration >= 0);
      // A cut file is never something to write into as if it were whole.
      const QString tagged = dir_.filePath(QStringLiteral("cut-w-%1.").arg(cut) + source);
      QVERIFY(writeFile(tagged, whole.left(cut)));
      AudioTags input;
      input.title = QStringLiteral("t");
      bool written = source == QLatin1String("mp3")    ? metadata()->writeMpegTags(tagged, input)
                     : source == QLatin1String("flac") ? metadata()->writeFlacTags(tagged, input)
                                                       : metadata()->writeMp4Tags(tagged, input);
      if (cut == 8) {
        QVERIFY(!written);
      }
    }
  }

  // ---- writing tags ----

  void addId3WritesEveryFormat_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("mp3") << QStringLiteral("mp3") << QStringLiteral("Song.MP3");
    QTest::newRow("flac") << QStringLiteral("flac") << QStringLiteral("song.flac");
    QTest::newRow("mp4") << QStringLiteral("mp4") << QStringLiteral("song.mp4");
  }

  void addId3WritesEveryFormat() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    const QString original = source == QLatin1String("mp3") ? tone_mp3_
                             : source == QLatin1String("flac") ? tone_flac_
                                                                : tone_mp4_;
    const QString path = copyOf(original, name);
    if (source == QLatin1String("mp3")) {
      // Old ID3v1 and APE tags go; only the ID3v2.3 tag stays.
      QVERIFY(tagWithMutagen(path, QStringLiteral("import sys\nfrom mutagen.apev2 import APEv2\n"
                                                  "a=APEv2();a['Title']='ape';a.save(sys.argv[1])\n")));
      QVERIFY(appendBytes(path, id3v1("old", "old", "old")));
    }
    const QString media_info = QStringLiteral("{\"songId\":\"12\",\"name\":\"晴天\"}");
    QVariantMap tag;
    tag.insert(QStringLiteral("tit2"), QStringLiteral("晴天"));
    tag.insert(QStringLiteral("talb"), QStringLiteral("Café Album"));
    tag.insert(QStringLiteral("tpe1"), QStringLiteral("周杰伦"));
    tag.insert(QStringLiteral("trck"), 7);

    QSignalSpy spy(metadata(), &MediaMetadata::onAddId3);
    emit metadata()->addId3(QStringLiteral("task-") + source, path, cover_, media_info, tag);
    QVERIFY(spy.count() > 0 || spy.wait(kWaitMs));
    QCOMPARE(spy.first()[0].toString(), QStringLiteral("task-") + source);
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
    QCOMPARE(seen.value(QStringLiteral("pictures")).toArray().first().toString(), md5Hex(cover_bytes_));
    if (source == QLatin1String("mp3")) {
      QCOMPARE(seen.value(QStringLiteral("id3_version")).toInt(), 3);
      QCOMPARE(seen.value(QStringLiteral("has_id3v1")).toBool(), false);
      QCOMPARE(seen.value(QStringLiteral("has_ape")).toBool(), false);
      QCOMPARE(seen.value(QStringLiteral("mimes")).toArray().first().toString(), QStringLiteral("image/jpeg"));
      QCOMPARE(seen.value(QStringLiteral("picture_type")).toInt(), 3);
    }

    // What was written reads back unchanged through the program's own reader.
    const AudioTags back = metadata()->readAudioTags(path);
    QCOMPARE(back.title, QStringLiteral("晴天"));
    QCOMPARE(back.album, QStringLiteral("Café Album"));
    QCOMPARE(back.artist, QStringLiteral("周杰伦"));
    QCOMPARE(metadata()->decodeComment(back.comment), media_info);
  }

  void latin1TitleReadsBackFromMp3() {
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

  void addId3PicturesAndTrack() {
    const QString path = copyOf(tone_mp3_, QStringLiteral("pic.mp3"));
    QVERIFY(tagWithMutagen(path, QStringLiteral("import sys\nfrom mutagen.id3 import ID3,APIC\nt=ID3()\n"
                                                "t.add(APIC(encoding=3,mime='image/png',type=3,desc='a',data=b'1'))\n"
                                                "t.add(APIC(encoding=3,mime='image/png',type=4,desc='b',data=b'2'))\n"
                                                "t.save(sys.argv[1])\n")));
    QVariantMap tag;
    tag.insert(QStringLiteral("tit2"), QStringLiteral("x"));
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

  void addId3Refuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing file") << QStringLiteral("none.mp3") << QByteArray();
    QTest::newRow("m4a") << QStringLiteral("song.m4a") << QByteArray("data");
    QTest::newRow("ogg") << QStringLiteral("song.ogg") << QByteArray("data");
    QTest::newRow("garbage mp3") << QStringLiteral("junk.mp3") << QByteArray(2048, '\x11');
    QTest::newRow("garbage flac") << QStringLiteral("junk.flac") << QByteArray("fLaC") + QByteArray(100, '\0');
    QTest::newRow("raw aac") << QStringLiteral("junk.aac") << QByteArray(300, '\xff');
  }

  void addId3Refuses() {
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
    QCOMPARE(spy.first()[1].toInt(), 0);
    if (!bytes.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), bytes);
    }
  }
};

TG_TEST_MAIN_APP(MetadataTest)
#include "test_metadata.moc"
