/*
 * Checks the exported cipher helpers from outside. Most share one convention: with a null buffer,
 * or a length below the need, they return 2 and write the needed length, leaving the buffer
 * untouched; with room they return 1 and the length used; other values mark other cases, such as
 * CreateKey's short buffer or empty input. Results are checked against known lengths, against
 * openssl, and against tokens recomputed with Qt's hash functions.
 */
#include "tests/scheme/scheme_test.h"

void SchemeTest::payloadLengths_data() {
  QTest::addColumn<int>("bytes");
  QTest::addColumn<unsigned int>("hex_length");
  // Lengths in hex characters of whole 16-byte blocks, with one more full block when the input
  // already fills its last: 15 bytes pad to 16 → 32, 16 to 32 → 64, 31 → 64, 32 → 96.
  QTest::newRow("15") << 15 << 32u;
  QTest::newRow("16") << 16 << 64u;
  QTest::newRow("31") << 31 << 64u;
  QTest::newRow("32") << 32 << 96u;
}

void SchemeTest::payloadLengths() {
  QFETCH(int, bytes);
  QFETCH(unsigned int, hex_length);
  qtcef::SyncMethodHandler::loadStoredSecrets();
  const QByteArray in(bytes, 'q');
  unsigned int len = 0;
  QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), nullptr, &len), 2);
  QCOMPARE(len, hex_length);
  // A buffer of half the size is answered with the size again and left alone.
  QByteArray half(static_cast<int>(hex_length / 2), '#');
  // Half of the needed length, so the call must refuse rather than write.
  len = hex_length / 2;
  QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), half.data(), &len), 2);
  QCOMPARE(len, hex_length);
  QCOMPARE(half, QByteArray(static_cast<int>(hex_length / 2), '#'));
  QByteArray out(static_cast<int>(hex_length), '\0');
  // len still holds hex_length from the previous call, exactly the needed size.
  QCOMPARE(VireolaSerialData(in.constData(), static_cast<unsigned int>(bytes), out.data(), &len), 1);
  QCOMPARE(len, hex_length);
  QVERIFY(QByteArray::fromHex(out).size() == static_cast<int>(hex_length / 2));
}

void SchemeTest::anonymousIdDecodes() {
  qtcef::SyncMethodHandler::loadStoredSecrets();
  const QByteArray in("machine-4711");
  unsigned int len = 0;
  QCOMPARE(SerialAnonymousId(in.constData(), in.size(), nullptr, &len), 2);
  // For the 12 input bytes: (12 + 28) / 3 * 4 + 1 = 53.
  QCOMPARE(len, (in.size() + 28u) / 3 * 4 + 1);
  QByteArray out(static_cast<int>(len), '\0');
  unsigned int short_len = len - 1;
  // One byte short of the reported size still gets status 2 and the full size back.
  QCOMPARE(SerialAnonymousId(in.constData(), in.size(), out.data(), &short_len), 2);
  QCOMPARE(short_len, len);
  QCOMPARE(SerialAnonymousId(in.constData(), in.size(), out.data(), &len), 1);
  // 4 * ((12 + 25 + 2) / 3) = 52, the base64 size of 37 bytes: the 12 input bytes, a space and the
  // 24-character token.
  QCOMPARE(len, 4 * ((in.size() + 25u + 2) / 3));
  out.resize(static_cast<int>(len));
  const QByteArray decoded = QByteArray::fromBase64(out, QByteArray::Base64UrlEncoding);
  char token[25];
  unsigned int token_len = sizeof(token);
  QCOMPARE(SerialDoc(in.constData(), token, &token_len), 1);
  QCOMPARE(token_len, 24u);
  // The decoded id is the input, a space, and the SerialDoc token of the same input.
  QCOMPARE(decoded, in + ' ' + QByteArray(token, 24));
}

void SchemeTest::storedObjects() {
  qtcef::SyncMethodHandler::loadStoredSecrets();
  // The util key deciphers to a zero-terminated text.
  char* key = nullptr;
  // StrAutoAlloc allocates the text; RecyleMemory frees it and sets the pointer to null.
  QCOMPARE(StrAutoAlloc(en_util_key, &key), 1);
  QCOMPARE(QByteArray(key), QByteArray("tune-garden-xor-key"));
  QCOMPARE(RecyleMemory(&key), 1);
  QVERIFY(key == nullptr);

  // 256 characters are read; 257 are too many.
  QByteArray stored(2 * 257 + 2, '\0');
  for (int i = 0; i < 257; ++i) {
    stored[2 * i] = 'A';
  }
  unsigned int len = 0;
  QCOMPARE(Str(stored.constData(), nullptr, &len), 19);
  stored[2 * 256] = '\0';
  QCOMPARE(Str(stored.constData(), nullptr, &len), 2);
  // Ending the text at unit 256 leaves 256 characters, and the needed length is 256 / 4 * 3 + 2 =
  // 194.
  QCOMPARE(len, 256u / 4 * 3 + 2);
  // An empty text gets a status of its own.
  QCOMPARE(Str("\0\0", nullptr, &len), 12);
}

// The payload cipher, checked from outside: openssl deciphers it with the stored key
// into the two texts, the stored boundary, the digest of the stored frame and padding.
void SchemeTest::serialDataDeciphers() {
  qtcef::SyncMethodHandler::loadStoredSecrets();
  // A secret that fails to decipher becomes an empty value, which the size check below then
  // rejects.
  auto stored = [](const char* secret) {
    char* text = nullptr;
    const bool ok = StrAutoAlloc(secret, &text) == 1;
    const QByteArray value = ok ? QByteArray(text) : QByteArray();
    RecyleMemory(&text);
    return value;
  };
  const QByteArray key = stored(en_key), boundary = stored(en_boundary), prefix = stored(en_nobody),
                   infix = stored(en_use), suffix = stored(en_md5);
  QVERIFY(key.size() >= 16 && boundary.size() == 13 && prefix.size() == 6 && infix.size() == 3 &&
          suffix.size() == 13);
  const QByteArray first("song-4711"), second("{\"quality\":\"hq\"}");
  unsigned int len = 0;
  QCOMPARE(SerialData(first.constData(), first.size(), second.constData(), second.size(), nullptr, &len), 2);
  QByteArray out(int(len), '\0');
  QCOMPARE(SerialData(first.constData(), first.size(), second.constData(), second.size(), out.data(), &len), 1);
  // The cipher's hex output is upper case.
  QVERIFY(out == out.toUpper());

  QProcess openssl;
  // AES-128 in ECB mode with the first 16 key bytes; -nopad leaves the padding in the output so
  // the comparison below checks it byte for byte.
  openssl.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-ecb"),
                                           QStringLiteral("-nopad"), QStringLiteral("-K"),
                                           QString::fromLatin1(key.left(16).toHex())});
  QVERIFY(openssl.waitForStarted(30000));
  openssl.write(QByteArray::fromHex(out));
  openssl.closeWriteChannel();
  QVERIFY(openssl.waitForFinished(30000));
  QCOMPARE(openssl.exitCode(), 0);
  const QByteArray plain = openssl.readAllStandardOutput();

  QByteArray expected = first + boundary + second + boundary +
                        QCryptographicHash::hash(prefix + first + infix + second + suffix, QCryptographicHash::Md5)
                            .toHex();
  // Here 9 + 13 + 16 + 13 + 32 = 83 bytes, so pad = 16 - 3 = 13 bytes of value 13, 96 in all; a
  // length already a multiple of 16 would get a whole block of 16.
  const int pad = 16 - expected.size() % 16;
  expected.append(QByteArray(pad, char(pad)));
  QCOMPARE(plain, expected);
}

// The address token, computed again from its definition: the MD5 of the address
// XOR-ed with the key made from its seed, in base64 with "-" and "_", folded onto
// itself and digested once more.
void SchemeTest::serialUrlKnownAnswer() {
  // 19 bytes, the size CreateKey asks for in helpersOfTheLibrary.
  char key[19];
  unsigned int key_len = sizeof(key);
  QCOMPARE(CreateKey(0x2A61u, key, &key_len), 1);
  const QByteArray url_key(key, int(key_len));
  auto token = [&](const QByteArray& in) {
    QByteArray mixed(in.size(), '\0');
    for (int i = 0; i < in.size(); ++i) {
      // Each input byte is XOR-ed with the key byte at the same position modulo the key length.
      mixed[i] = char(in[i] ^ url_key[i % url_key.size()]);
    }
    // MD5's 16 bytes give 24 base64 characters ending in "==", which the replacements leave as
    // they are.
    return QCryptographicHash::hash(mixed, QCryptographicHash::Md5).toBase64().replace('+', '-').replace('/', '_');
  };
  const QByteArray url("http://127.0.0.1/a.mp3");
  QByteArray first = token(url);
  QByteArray folded;
  // i runs 0 to 10 while j runs 22 down to 12, giving 11 bytes; characters 11 and 23 take no part,
  // and the top bit of each result is cleared.
  for (int i = 0, j = 22; i < j; ++i, --j) {
    folded.append(char((first[i] ^ first[j]) & 0x7f));
  }
  const QByteArray expected = token(folded);

  char out[25];
  unsigned int len = sizeof(out);
  QCOMPARE(SerialUrl(url.constData(), out, &len), 1);
  QCOMPARE(len, 24u);
  // The library's token matches the recomputation exactly.
  QCOMPARE(QByteArray(out, int(len)), expected);
  // Another address gives another token.
  len = sizeof(out);
  QCOMPARE(SerialUrl("http://127.0.0.1/b.mp3", out, &len), 1);
  QVERIFY(QByteArray(out, int(len)) != expected);
}

void SchemeTest::helpersOfTheLibrary() {
  char text[] = "a+b/c=d+/";
  // '+' and '/' become '-' and '_' in place; '=' stays.
  ReplaceSpecChars(text, sizeof(text) - 1);
  QCOMPARE(QByteArray(text), QByteArray("a-b_c=d-_"));

  unsigned int len = 0;
  // The key needs 19 bytes; a length of 18 gets status 10 instead of 2.
  QCOMPARE(CreateKey(7, nullptr, &len), 2);
  QCOMPARE(len, 19u);
  char key[19];
  len = 18;
  QCOMPARE(CreateKey(7, key, &len), 10);
  len = 19;
  QCOMPARE(CreateKey(7, key, &len), 1);
  // Every one of the 19 bytes is a printable ASCII character other than space.
  for (char c : key) {
    QVERIFY(c > 32 && c < 127);
  }

  QCOMPARE(SerialDoc("", nullptr, &len), 2);
  QCOMPARE(len, 25u);
  char token[25];
  // With room, an empty input gets status 12.
  QCOMPARE(SerialDoc("", token, &len), 12);
  // A buffer shorter than the size asked for is answered with the size, not overrun.
  char small[26] = "untouched";
  len = 10;
  QCOMPARE(SerialDoc("12345", small, &len), 2);
  QCOMPARE(len, 25u);
  QCOMPARE(QByteArray(small), QByteArray("untouched"));
  len = 10;
  QCOMPARE(SerialData("ab", 2, "cde", 3, small, &len), 2);
  // The refused call still reports the full need: 128 hex characters for 64 bytes.
  QCOMPARE(len, 128u);
  QCOMPARE(QByteArray(small), QByteArray("untouched"));

  char url_token[25];
  QCOMPARE(SerialUrl("http://127.0.0.1/a.mp3", nullptr, &len), 2);
  QCOMPARE(SerialUrl("http://127.0.0.1/a.mp3", url_token, &len), 1);
  QCOMPARE(len, 24u);
  // An empty address gets status 13.
  QCOMPARE(SerialUrl("", url_token, &len), 13);

  // The older payload cipher: T = 2 + 3 + 58 = 63 bytes pad to 64.
  QCOMPARE(SerialData("ab", 2, "cde", 3, nullptr, &len), 2);
  QCOMPARE(len, 128u);
  QByteArray out(128, '\0');
  QCOMPARE(SerialData("ab", 2, "cde", 3, out.data(), &len), 1);
  // 64 bytes come back as 128 hex characters.
  QVERIFY(QByteArray::fromHex(out).size() == 64);
}
