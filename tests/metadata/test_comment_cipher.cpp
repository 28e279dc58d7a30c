/*
 * Checks the hex AES comment cipher against the openssl command line as an independent reference.
 * It also checks that malformed hex and bad PKCS#7 padding are rejected, that the marker flagging
 * an encoded comment is recognised, and that the encode and decode pair reads its key from
 * settings. Reference ciphertext comes from opensslEncrypt, and its -nopad rows plant chosen final
 * bytes to exercise the padding checks.
 */
#include "tests/metadata/metadata_test.h"

// Padding always adds 1 to 16 bytes, so 0 and 15 bytes fill one block (32 hex digits) and 16 and
// 17 fill two (64); the Chinese row is 28 UTF-8 bytes, which is also two blocks.
void MetadataTest::cipherMatchesOpenssl_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("hexLength");
  QTest::newRow("empty") << QString() << 32;
  QTest::newRow("15 bytes") << QStringLiteral("fifteen bytes!!") << 32;
  QTest::newRow("16 bytes") << QStringLiteral("sixteen bytes!!!") << 64;
  QTest::newRow("17 bytes") << QStringLiteral("seventeen bytes!!") << 64;
  QTest::newRow("chinese") << QStringLiteral("{\"song\":\"青花瓷\",\"id\":42}") << 64;
}

void MetadataTest::cipherMatchesOpenssl() {
  QFETCH(QString, text);
  QFETCH(int, hexLength);
  const QByteArray key(kDefaultKey);
  const QString hex = base::AesEncryptToHex(text, key);
  QCOMPARE(hex.size(), hexLength);
  QCOMPARE(hex, opensslEncrypt(text.toUtf8(), key, true));
  QCOMPARE(base::AesDecryptFromHex(hex, key), text);
  // Upper-case hex must decode the same as lower-case.
  QCOMPARE(base::AesDecryptFromHex(hex.toUpper(), key), text);
}

void MetadataTest::cipherCutsAtNul() {
  const QByteArray key(kDefaultKey);
  const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
  // Decrypted text ends at the first NUL, so only "before" comes back.
  QCOMPARE(base::AesDecryptFromHex(base::AesEncryptToHex(text, key), key), QStringLiteral("before"));
}

void MetadataTest::decipherRejectsBadPayloads_data() {
  QTest::addColumn<QString>("hex");
  const QByteArray key(kDefaultKey);
  QTest::newRow("empty") << QString();
  QTest::newRow("no hex digits") << QStringLiteral("zz-not hex");
  // 30 and 34 hex digits are 15 and 17 bytes, which are not whole 16-byte blocks.
  QTest::newRow("15 bytes") << QString(30, QLatin1Char('a'));
  QTest::newRow("17 bytes") << QString(34, QLatin1Char('b'));
  // A final byte of 0 or above 16 cannot be a padding length.
  QTest::newRow("last byte 0") << opensslEncrypt(QByteArray(15, 'x') + char(0), key, false);
  QTest::newRow("last byte 17") << opensslEncrypt(QByteArray(15, 'x') + char(17), key, false);
  QTest::newRow("last byte 255") << opensslEncrypt(QByteArray(15, 'x') + char(255), key, false);
  // A last byte of 3 asks for three padding bytes equal to 3, but the two before it are 'a' and
  // 'b'.
  QTest::newRow("uneven padding") << opensslEncrypt(QByteArray(13, 'x') + "ab" + char(3), key, false);
  // The first padding byte and the last agree, the ones between do not.
  QTest::newRow("only ends match") << opensslEncrypt(QByteArray(12, 'x') + char(4) + "ab" + char(4), key, false);
  // Only the last block holds padding: its final byte 2 needs the byte before it to be 2 as well,
  // and that byte is 1.
  QTest::newRow("second block badly padded")
      << opensslEncrypt(QByteArray(16, 'y') + QByteArray(14, 'x') + char(1) + char(2), key, false);
}

void MetadataTest::decipherRejectsBadPayloads() {
  QFETCH(QString, hex);
  QVERIFY(base::AesDecryptFromHex(hex, QByteArray(kDefaultKey)).isEmpty());
}

void MetadataTest::decipherAcceptsValidPadding() {
  const QByteArray key(kDefaultKey);
  // Thirteen bytes of value 13 after "abc" fill the block exactly, and all of them are stripped.
  QCOMPARE(base::AesDecryptFromHex(opensslEncrypt(QByteArray("abc") + QByteArray(13, char(13)), key, false), key),
           QStringLiteral("abc"));
  // Every 16-byte block of padding: an empty text.
  QCOMPARE(base::AesDecryptFromHex(opensslEncrypt(QByteArray(16, char(16)), key, false), key), QString());
}

void MetadataTest::commentMarker_data() {
  QTest::addColumn<QString>("comment");
  QTest::addColumn<bool>("encoded");
  QTest::addColumn<QString>("stripped");
  // The marker is 22 characters, matched case-sensitively and only at the very start; stripping
  // returns the text after it and leaves unmarked comments as they are.
  QTest::newRow("marked") << QStringLiteral("482 key(Don't modify):00ff") << true << QStringLiteral("00ff");
  QTest::newRow("marker only") << QStringLiteral("482 key(Don't modify):") << true << QString();
  QTest::newRow("other case") << QStringLiteral("482 KEY(don't modify):00") << false
                              << QStringLiteral("482 KEY(don't modify):00");
  QTest::newRow("leading blank") << QStringLiteral(" 482 key(Don't modify):00") << false
                                 << QStringLiteral(" 482 key(Don't modify):00");
  QTest::newRow("plain") << QStringLiteral("ripped by me") << false << QStringLiteral("ripped by me");
}

void MetadataTest::commentMarker() {
  QFETCH(QString, comment);
  QFETCH(bool, encoded);
  QFETCH(QString, stripped);
  QCOMPARE(MediaMetadata::isEncodedComment(comment), encoded);
  QCOMPARE(MediaMetadata::stripCommentMarker(comment), stripped);
}

void MetadataTest::commentRoundTripUsesTheKeySetting() {
  const QString text = QStringLiteral("{\"id\":\"7\",\"name\":\"夜曲\"}");
  const QString comment = metadata()->encodeComment(text);
  QVERIFY(comment.startsWith(QLatin1String("482 key(Don't modify):")));
  // The text after the 22-character marker is the padded ciphertext, in hex, under the configured
  // key.
  QCOMPARE(comment.mid(22), opensslEncrypt(text.toUtf8(), kDefaultKey, true));
  QCOMPARE(metadata()->decodeComment(comment), text);
  // Garbage after the marker gives an empty text, never a crash.
  QCOMPARE(metadata()->decodeComment(QStringLiteral("482 key(Don't modify):\x01\xff" "abc")), QString());

  wired_->settingsManager->setValue(QStringLiteral("ServiceStorage"), QStringLiteral("comment-key"),
                                   QStringLiteral("another-key-0123"));
  const QString other = metadata()->encodeComment(text);
  // The default key is restored before any comparison, because a failing QCOMPARE returns at once
  // and would leave the other key set for later tests.
  wired_->settingsManager->setValue(QStringLiteral("ServiceStorage"), QStringLiteral("comment-key"),
                                   QString::fromLatin1(kDefaultKey));
  // The 16-character key gives ciphertext matching openssl under that key, so encoding picks up
  // the changed setting.
  QCOMPARE(other.mid(22), opensslEncrypt(text.toUtf8(), "another-key-0123", true));
  QVERIFY(other != comment);
}
