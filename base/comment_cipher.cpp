/*
 * Implements the comment cipher on OpenSSL's EVP interface: both public functions go through
 * runCipher with a key fitted to 16 bytes. Encrypting lets OpenSSL add the padding; decrypting
 * turns it off and checks and removes the padding by hand, so a wrong key or a damaged payload
 * gives an empty text rather than stray bytes.
 */
#include "base/comment_cipher.h"

#include <openssl/evp.h>

#include <QDebug>

#include <memory>

namespace base {

namespace {

constexpr int kBlock = 16;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

QByteArray fullKey(const QByteArray& key) {
  // A 5-byte key becomes those 5 bytes plus 11 zero bytes; a 20-byte key keeps only its first 16.
  QByteArray bytes = key.left(kBlock);
  bytes.append(QByteArray(kBlock - bytes.size(), '\0'));
  return bytes;
}

// Runs AES-128-ECB over `input` in one direction. With `pad`, PKCS#7 padding is added
// (encrypting); decrypting always runs without it, the caller checks the padding.
bool runCipher(bool encrypt, bool pad, const QByteArray& key, const QByteArray& input, QByteArray* output) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) {
    return false;
  }
  const QByteArray k = fullKey(key);
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                        reinterpret_cast<const unsigned char*>(k.constData()), nullptr, encrypt ? 1 : 0) != 1) {
    return false;
  }
  EVP_CIPHER_CTX_set_padding(context.get(), pad ? 1 : 0);
  // Room for the input plus one block, the most padding can add; the buffer is cut to the real
  // length once the final block is written.
  output->resize(input.size() + kBlock);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output->data()), &written,
                       reinterpret_cast<const unsigned char*>(input.constData()), input.size()) != 1) {
    return false;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output->data()) + written, &tail) != 1) {
    return false;
  }
  output->resize(written + tail);
  return true;
}

}  // namespace

QString AesEncryptToHex(const QString& text, const QByteArray& key) {
  QByteArray plain = text.toUtf8();
  const int nul = plain.indexOf('\0');
  if (nul >= 0) {
    plain.truncate(nul);
  }
  QByteArray cipher;
  if (!runCipher(true, true, key, plain, &cipher)) {
    qWarning() << "[base]::AesEncryptToHex() cipher failed";
    return QString();
  }
  return QString::fromLatin1(cipher.toHex());
}

QString AesDecryptFromHex(const QString& hex, const QByteArray& key) {
  const QByteArray cipher = QByteArray::fromHex(hex.toLatin1());
  const int n = cipher.size();
  if (n == 0 || n % kBlock != 0) {
    return QString();
  }
  QByteArray plain;
  // With padding off, decryption yields exactly one plaintext byte per cipher byte, which this
  // size check demands.
  if (!runCipher(false, false, key, cipher, &plain) || plain.size() != n) {
    return QString();
  }
  // The last byte names the padding length: 0x04 means the last four bytes must each be 0x04, and
  // those four are then cut off.
  const int pad = static_cast<unsigned char>(plain.at(n - 1));
  if (pad < 1 || pad > kBlock) {
    return QString();
  }
  for (int i = n - pad; i < n; ++i) {
    if (static_cast<unsigned char>(plain.at(i)) != pad) {
      return QString();
    }
  }
  plain.truncate(n - pad);
  const int nul = plain.indexOf('\0');
  if (nul >= 0) {
    plain.truncate(nul);
  }
  return QString::fromUtf8(plain);
}

}  // namespace base
