// Deciphers arbitrary comment payloads, both as typed text and as arbitrary cipher
// blocks, and checks that enciphering any text deciphers back to it.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "base/comment_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QByteArray key("tunegarden-482key");
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

  // The payload as stored text (non-hex characters and odd lengths included).
  base::AesDecryptFromHex(QString::fromLatin1(bytes), key);
  // The bytes as cipher blocks: the decrypted padding is arbitrary.
  base::AesDecryptFromHex(QString::fromLatin1(bytes.toHex()), key);

  // Round trip of the bytes read as text, which stops at the first NUL.
  const QString text = QString::fromUtf8(bytes);
  const int nul = text.indexOf(QChar(0));
  const QString expected = nul < 0 ? text : text.left(nul);
  const QString hex = base::AesEncryptToHex(text, key);
  if (hex.isEmpty() || hex.size() % 32 != 0 || base::AesDecryptFromHex(hex, key) != expected) {
    abort();
  }
  return 0;
}
