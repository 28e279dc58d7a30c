/*
 * Shared fixture for the metadata tests. Free helpers drive outside tools (sox, lame, ffmpeg,
 * python with mutagen, openssl) to make audio, read tags independently and produce reference
 * ciphertext, and byte builders write raw ID3v1 tags and files. MetadataTest holds the slots that
 * the folder's test sources define. Every tool goes through run(), which blocks until the process
 * ends and reports success through an optional flag. Slots reach the code under test through
 * metadata(), which reads wired_, so wired_ must be set before any slot uses it.
 */
#pragma once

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

namespace metadata_test {

const char kDefaultKey[] = "tunegarden-482key";
// Time for a tool to start; run() allows twice this, 120000 ms, for it to finish.
const int kWaitMs = 60000;

// Runs a tool to completion; its standard output, or a failed QVERIFY-able empty
// array with *ok false.
inline QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
               bool* ok = nullptr) {
  QProcess process;
  process.start(program, args);
  process.waitForStarted(kWaitMs);
  if (!input.isEmpty()) {
    process.write(input);
  }
  // Closing stdin signals end of input; without it, tools that read their input, such as openssl
  // enc, would wait out the timeout.
  process.closeWriteChannel();
  const bool finished = process.waitForFinished(kWaitMs * 2);
  // Success needs all three: the process finished in time, did not crash, and exited with 0.
  // Standard output is returned even on failure, with stderr logged.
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
inline bool makeTone(const QString& path, double seconds) {
  bool ok = false;
  // Three decimals, so 10 seconds becomes "10.000".
  const QString length = QString::number(seconds, 'f', 3);
  if (path.endsWith(QLatin1String(".mp3"))) {
    // MP3 takes two steps: sox writes a 44.1 kHz mono WAV beside the target, lame encodes it at 64
    // kbit/s, and the WAV is removed whether or not either step worked.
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
    // Any other suffix goes straight to sox, which picks the container from the extension; 8 kHz
    // mono keeps these files small.
    run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"), length,
                                QStringLiteral("sine"), QStringLiteral("440")},
        QByteArray(), &ok);
  }
  // A zero exit is not enough on its own; the output file must also exist.
  return ok && QFile::exists(path);
}

// What mutagen, an independent reader, finds in a file.
inline QJsonObject readWithMutagen(const QString& path) {
  bool ok = false;
  const QByteArray out = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(TG_METADATA_TEST_DIR "/read_tags.py"), path}, QByteArray(), &ok);
  // A failed run and output that is not a JSON object both give an empty object, so the test sees
  // missing keys.
  return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// Runs a small mutagen script with the file path as sys.argv[1].
inline bool tagWithMutagen(const QString& path, const QString& script) {
  bool ok = false;
  run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, QByteArray(), &ok);
  return ok;
}

// GB18030 bytes give the encoding tests a source that is not UTF-8.
inline QByteArray gb(const QString& text) {
  return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

// A 128-byte ID3v1 tag with the given raw fields.
inline QByteArray id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album) {
  // Cuts each field to its width or pads it with NUL bytes, so the tag comes to exactly 3 + 30 +
  // 30 + 30 + 4 year + 30 comment + 1 genre = 128 bytes.
  auto field = [](QByteArray value, int size) {
    value = value.left(size);
    value.append(QByteArray(size - value.size(), '\0'));
    return value;
  };
  return QByteArray("TAG") + field(title, 30) + field(artist, 30) + field(album, 30) + field("2020", 4) +
         field(QByteArray(), 30) + QByteArray(1, char(255));
}

// An ID3v1 tag sits in a file's last 128 bytes, so it is appended; the result is true only when
// every byte was written.
inline bool appendBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Replaces any earlier contents; the result is true only when every byte was written.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Lower-case hex MD5, the form that track ids are compared against.
inline QString md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// AES-128-ECB of `plain` under the first 16 bytes of `key`, by the openssl tool.
inline QString opensslEncrypt(const QByteArray& plain, const QByteArray& key, bool pad) {
  QStringList args = {QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-K"),
                      QString::fromLatin1(key.left(16).toHex())};
  // With -nopad the input must be whole 16-byte blocks and is enciphered as is, which lets tests
  // plant exact final bytes; without it openssl adds PKCS#7 padding.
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
  // On failure a fixed text that is not hex is returned; no cipher output equals it, so a failing
  // tool fails the comparison.
  return ok ? QString::fromLatin1(process.readAllStandardOutput().toHex()) : QStringLiteral("openssl failed");
}

}  // namespace metadata_test

// The helpers above, by their plain names in every source of this program.
using namespace metadata_test;

// The metadata tests, one source per class under test (test_*.cpp of this folder).
class MetadataTest : public QObject {
  Q_OBJECT

 private:
  // Scratch folder for every file a test writes; QTemporaryDir deletes it when the fixture is
  // destroyed.
  QTemporaryDir dir_;
  QString tone_mp3_;
  QString tone_flac_;
  QString tone_mp4_;
  QString cover_;
  QByteArray cover_bytes_;

  MediaMetadata* metadata() { return wired_->mediaMetadata; }

  // Null until it is set up; metadata() dereferences it without a check.
  tests::WiredManagers* wired_ = nullptr;

  QString copyOf(const QString& source, const QString& name) {
    const QString path = dir_.filePath(name);
    // QFile::copy does not overwrite, so an earlier file with the same name is removed first.
    QFile::remove(path);
    QFile::copy(source, path);
    // Owner read and write let tag-writing tests modify copies of read-only sources. The path is
    // returned even if the copy failed.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
  }

  // A failed write is not reported here; it shows up later as a read error.
  QString writeCue(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    writeFile(path, bytes);
    return path;
  }

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_comment_cipher.cpp: the comment cipher
  void cipherMatchesOpenssl_data();
  void cipherMatchesOpenssl();
  void cipherCutsAtNul();
  void decipherRejectsBadPayloads_data();
  void decipherRejectsBadPayloads();
  void decipherAcceptsValidPadding();
  void commentMarker_data();
  void commentMarker();
  void commentRoundTripUsesTheKeySetting();

  // test_cue_sheet.cpp: cue sheets
  void framesToMs_data();
  void framesToMs();
  void cueThreeTracksInOneFile();
  void cueLastTrackLengthFromAudio();
  void cueTextEncodings_data();
  void cueTextEncodings();
  void cueAbsoluteFileAndSeveralFiles();
  void cueLastTrackInAnotherFile();
  void cueTrackWithoutStartIsSkipped();
  void cueTrackIdsAreDistinct();
  void cueBadInput_data();
  void cueBadInput();
  void cueTooLarge();
  void cueParsesInParallel();
  void cueThroughSignal();

  // test_media_metadata.cpp: reading tags
  void readsId3v1Text_data();
  void readsId3v1Text();
  void readsId3v2Encodings_data();
  void readsId3v2Encodings();
  void unicodeFormatsAreNeverRedecoded_data();
  void unicodeFormatsAreNeverRedecoded();
  void durationInWholeSeconds();
  void readAudioInfoThroughSignal();
  void unreadableFilesReportAnError_data();
  void unreadableFilesReportAnError();
  void truncatedFilesDoNotCrash_data();
  void truncatedFilesDoNotCrash();

  // test_media_metadata.cpp: writing tags
  void addId3WritesEveryFormat_data();
  void addId3WritesEveryFormat();
  void latin1TitleReadsBackFromMp3();
  void addId3PicturesAndTrack();
  void addId3Refuses_data();
  void addId3Refuses();
};
