#pragma once

#include <QByteArray>
#include <QString>

// The cipher of the marked comment tag: AES-128 in ECB mode with PKCS#7 padding,
// written as lower-case hexadecimal. Stateless and callable from any thread.
namespace base {

// The key is the first 16 bytes of `key` (zero-filled when shorter). The text is
// enciphered as UTF-8 up to its first NUL character.
QString AesEncryptToHex(const QString& text, const QByteArray& key);

// The inverse of AesEncryptToHex. Characters that are not hex digits are skipped. A
// payload that is empty, not a whole number of blocks or badly padded gives an empty
// text.
QString AesDecryptFromHex(const QString& hex, const QByteArray& key);

}  // namespace base
