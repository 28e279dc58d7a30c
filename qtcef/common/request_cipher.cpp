/*
 * Implements the request-parameter cipher behind the page's helpers. Stored secrets sit in global
 * objects as base64 of AES-128-ECB ciphertext, and Str and StrAutoAlloc recover them with a key
 * derived from a fixed seed. The Serial functions build tokens in one of two ways: an XOR with
 * such a key followed by an MD5 digest in URL-safe base64, or padding, AES encryption and
 * upper-case hex. Most entry points share one protocol: a null output or too small *outLen sets
 * *outLen to the size needed and returns 2, while 1 means done. Working buffers come from malloc
 * and are released by Scoped.
 */
#include "qtcef/common/request_cipher.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// kDone and kSize are the two results callers test for. SyncMethodHandler expects kSize from a
// sizing call and kDone from the real one. Several failures return bare numbers instead of a named
// value.
enum Result {
  kDone = 1,
  kSize = 2,
  kBadArgument = 3,
  kNoMemory = 4,
  kDigestFailed = 5,
  kAesKeyFailed = 6,
  kBase64Failed = 7,
  kNoMemory2 = 8,
  kKeyTooShort = 10,
};

constexpr unsigned int kDigestLength = 16;
constexpr unsigned int kTokenLength = 24;       // base64 of a digest
constexpr unsigned int kTokenSize = 25;         // and its terminating zero
// Str gives up with 19 once a stored object holds more characters than this.
constexpr unsigned int kMaxStoredChars = 256;
constexpr unsigned int kCreatedKeyLength = 19;
constexpr unsigned int kKeyTableSize = 39;
constexpr unsigned int kStrKeySeed = 0x5EED7A2Bu;
constexpr unsigned int kSerialUrlSeed = 0x2A61u;
// memcpy reads exactly this many bytes from each deciphered part in SerialData, so each stored
// part must decipher to at least these lengths.
constexpr unsigned int kSeparatorLength = 13;
constexpr unsigned int kPrefixLength = 6;
constexpr unsigned int kInfixLength = 3;
constexpr unsigned int kSuffixLength = 13;

// Releases a malloc'ed working buffer on every way out of a function.
struct Scoped {
  // Owns p and frees it once. Copying is deleted so two owners never free the same buffer. Because
  // free(nullptr) does nothing, a failed allocation can be wrapped too.
  char* p = nullptr;
  explicit Scoped(char* buffer = nullptr) : p(buffer) {}
  ~Scoped() { std::free(p); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
};

// The 16-byte key that deciphers the stored objects, built on first use.
unsigned char g_str_key[16];
bool g_str_key_built = false;

const unsigned char* DeriveStrKey(unsigned int seed) {
  // The seed matters only on the first call. Later calls return the cached key whatever seed they
  // pass.
  if (!g_str_key_built) {
    for (unsigned int i = 0; i < sizeof(g_str_key); ++i) {
      // Each byte mixes one byte of the seed, picked by i % 4, with a value from its index and
      // keeps seven bits. Zero is raised to 1, so every key byte lies in 1..127.
      unsigned char b = ((seed >> ((i % 4) * 8)) ^ (i * 0x3d + 0x11)) & 0x7f;
      g_str_key[i] = b == 0 ? 1 : b;
    }
    g_str_key_built = true;
  }
  return g_str_key;
}

// AES-128 over whole blocks, each on its own (ECB), in place. False when the key cannot
// be set up or the cipher fails.
bool aesEcb(const unsigned char* key, unsigned char* data, unsigned int len, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) {
    return false;
  }
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  // A trailing partial block is left as it was. With len 40, for example, 32 bytes are ciphered
  // and the last 8 stay untouched; a len below 16 changes nothing and still reports success.
  const unsigned int whole = len / 16 * 16;
  int written = 0;
  if (ok && whole > 0) {
    ok = EVP_CipherUpdate(ctx, data, &written, data, static_cast<int>(whole)) == 1;
  }
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// The id token of len bytes: the bytes exclusive-or the key text, digested, in URL-safe
// base64 (24 characters and a zero byte in out).
int idToken(const char* in, unsigned int len, const char* key, char* out) {
  // Callers pass a non-zero len. The buffer is zeroed and freed on every return.
  Scoped work(static_cast<char*>(std::calloc(len, 1)));
  if (!work.p) {
    return kNoMemory;
  }
  // The key is read as a zero-terminated text and repeated over the len bytes.
  SimpleXOR2(in, len, key, work.p);
  unsigned char digest[kDigestLength];
  if (CalcDataMd5(work.p, len, digest) != 1) {
    return kDigestFailed;
  }
  // kTokenSize matches Base64Encode's need for the digest, (16 + 2) / 3 * 4 + 1 = 25 bytes, so out
  // must hold 25.
  unsigned int token_len = kTokenSize;
  if (Base64Encode(digest, kDigestLength, out, &token_len) != kDone) {
    return kBase64Failed;
  }
  // Only the written characters are rewritten: '/' becomes '_' and '+' becomes '-'.
  ReplaceSpecChars(out, token_len);
  return kDone;
}

// CreateKey's table: 39 rows of 39 words, made once at compile time.
constexpr std::array<unsigned int, kKeyTableSize * kKeyTableSize> makeKeyTable() {
  // A fixed xorshift sequence from a constant start fills all 39 * 39 = 1521 words, so every build
  // gets the same table.
  std::array<unsigned int, kKeyTableSize * kKeyTableSize> table{};
  unsigned int x = 0x9E3779B9u;
  for (unsigned int i = 0; i < table.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    table[i] = x;
  }
  return table;
}
constexpr auto kKeyTable = makeKeyTable();

}  // namespace

extern "C" {

// Filled by SyncMethodHandler::loadStoredSecrets and read by Str. Each holds
// VIREOLA_STORED_CAPACITY bytes.
char en_key[VIREOLA_STORED_CAPACITY];
char en_linux_key[VIREOLA_STORED_CAPACITY];
char en_util_key[VIREOLA_STORED_CAPACITY];
char en_boundary[VIREOLA_STORED_CAPACITY];
char en_nobody[VIREOLA_STORED_CAPACITY];
char en_use[VIREOLA_STORED_CAPACITY];
char en_md5[VIREOLA_STORED_CAPACITY];

// The length is ignored: SerialDoc measures the input with strlen, so it stops at the first zero
// byte.
int VireolaSerialDoc(const char* in, unsigned int /*len*/, char* out, unsigned int* outLen) {
  return SerialDoc(in, out, outLen);
}

int VireolaSerialAnonymousId(const char* in, unsigned int len, char* out, unsigned int* outLen) {
  return SerialAnonymousId(in, len, out, outLen);
}

// Routes to SerialData2, the single-input form, not to the two-input SerialData.
int VireolaSerialData(const char* in, unsigned int len, char* out, unsigned int* outLen) {
  return SerialData2(in, len, out, outLen);
}

int SerialDoc(const char* in, char* out, unsigned int* outLen) {
  if (!in || !outLen) {
    return kBadArgument;
  }
  if (!out || *outLen < kTokenSize) {
    *outLen = kTokenSize;
    return kSize;
  }
  *outLen = kTokenSize;
  const unsigned int n = static_cast<unsigned int>(std::strlen(in));
  if (n == 0) {
    return 12;
  }
  char* key = nullptr;
  if (StrAutoAlloc(en_util_key, &key) != kDone) {
    return 14;
  }
  // The deciphered en_util_key text is freed by key_guard on every return below.
  Scoped key_guard(key);
  const int result = idToken(in, n, key, out);
  if (result == kDone) {
    *outLen = kTokenLength;
  }
  return result;
}

int SerialAnonymousId(const char* in, unsigned int len, char* out, unsigned int* outLen) {
  if (!in || len == 0 || !outLen) {
    return kBadArgument;
  }
  // An upper bound on the encoded size of the input, a space and the token, plus a zero. With len
  // 10, for example, this gives (10 + 25 + 1 + 2) / 3 * 4 + 1 = 49, which equals Base64Encode's
  // need for 35 bytes.
  const unsigned int need = (len + kTokenSize + 1 + 2) / 3 * 4 + 1;
  if (!out || *outLen < need) {
    *outLen = need;
    return kSize;
  }
  *outLen = need;
  char* key = nullptr;
  const int key_result = StrAutoAlloc(en_util_key, &key);
  if (key_result != kDone) {
    return key_result;
  }
  Scoped key_guard(key);
  // The joined text is the input, a space and then the token. idToken writes 25 bytes there,
  // including a zero, so joined is allocated one byte past joined_len.
  const unsigned int joined_len = len + 1 + kTokenLength;
  Scoped joined(static_cast<char*>(std::malloc(joined_len + 1)));
  if (!joined.p) {
    return kNoMemory;
  }
  std::memcpy(joined.p, in, len);
  joined.p[len] = ' ';
  const int token_result = idToken(in, len, key, joined.p + len + 1);
  if (token_result != kDone) {
    return token_result;
  }
  unsigned int text_len = need;
  // Only joined_len bytes are encoded, so the token's zero is not part of the text.
  const int result = Base64Encode(joined.p, joined_len, out, &text_len);
  if (result == kDone) {
    *outLen = text_len;
    // The result is made URL-safe, like the token inside it.
    ReplaceSpecChars(out, text_len);
  }
  return result;
}

int SerialData2(const char* in, unsigned int len, char* out, unsigned int* outLen) {
  if (!in || len == 0 || !outLen) {
    return kBadArgument;
  }
  // Always adds at least one byte of padding, each padding byte holding the pad count: len 16 pads
  // to 32, and len 20 pads to 32 with 12 bytes of value 12.
  const unsigned int padded = 16 * (len / 16 + 1);
  // The output is upper-case hex of the ciphertext, two characters per byte, with no terminating
  // zero written.
  if (!out || *outLen < 2 * padded) {
    *outLen = 2 * padded;
    return kSize;
  }
  char* key = nullptr;
  if (StrAutoAlloc(en_linux_key, &key) != kDone) {
    // A missing or undecipherable en_linux_key is reported as kBase64Failed, whatever Str
    // returned.
    return kBase64Failed;
  }
  Scoped key_guard(key);
  Scoped work(static_cast<char*>(std::malloc(padded)));
  if (!work.p) {
    return kNoMemory;
  }
  std::memset(work.p, static_cast<int>(padded - len), padded);
  std::memcpy(work.p, in, len);
  // The deciphered text serves as the raw AES-128 key, so its first 16 bytes are read.
  if (!aesEcb(reinterpret_cast<const unsigned char*>(key), reinterpret_cast<unsigned char*>(work.p), padded, true)) {
    return kAesKeyFailed;
  }
  DigestToBase16Up(work.p, padded, out);
  return kDone;
}

int SerialData(const char* first, unsigned int firstLen, const char* second, unsigned int secondLen, char* out,
               unsigned int* outLen) {
  if (!first || !second || !outLen) {
    return kBadArgument;
  }
  // Plaintext length is both inputs, two boundaries and 32 hex digest characters. Lengths 5 and 7,
  // for example, give 5 + 7 + 26 + 32 = 70, padded to 80.
  const unsigned int total = firstLen + secondLen + 2 * kSeparatorLength + 32;
  // A total that is already a multiple of 16 still gets a whole extra block, so padded - total is
  // always between 1 and 16.
  const unsigned int padded = total % 16 == 0 ? total + 16 : (total / 16 + 1) * 16;
  if (!out || *outLen < 2 * padded) {
    *outLen = 2 * padded;
    return kSize;
  }
  *outLen = 2 * padded;
  char* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  // Stops at the first part that fails. Scoped then frees whichever parts were allocated, since
  // failed parts stay null.
  const bool parts_ok = StrAutoAlloc(en_boundary, &parts[0]) == kDone && StrAutoAlloc(en_nobody, &parts[1]) == kDone &&
                        StrAutoAlloc(en_use, &parts[2]) == kDone && StrAutoAlloc(en_md5, &parts[3]) == kDone;
  Scoped boundary(parts[0]), prefix(parts[1]), infix(parts[2]), suffix(parts[3]);
  if (!parts_ok) {
    return 21;
  }
  // The digest covers prefix, first, infix, second and suffix, taking only the fixed counts from
  // each deciphered part.
  const unsigned int digest_input_len = kPrefixLength + firstLen + kInfixLength + secondLen + kSuffixLength;
  Scoped digest_input(static_cast<char*>(std::malloc(digest_input_len)));
  if (!digest_input.p) {
    return kNoMemory;
  }
  char* p = digest_input.p;
  std::memcpy(p, prefix.p, kPrefixLength);
  p += kPrefixLength;
  std::memcpy(p, first, firstLen);
  p += firstLen;
  std::memcpy(p, infix.p, kInfixLength);
  p += kInfixLength;
  std::memcpy(p, second, secondLen);
  p += secondLen;
  std::memcpy(p, suffix.p, kSuffixLength);
  unsigned char digest[kDigestLength];
  if (CalcDataMd5(digest_input.p, digest_input_len, digest) != 1) {
    return kDigestFailed;
  }
  Scoped work(static_cast<char*>(std::malloc(padded)));
  if (!work.p) {
    return kNoMemory2;
  }
  // The plaintext is first, boundary, second, boundary and the digest's 32 lower-case hex
  // characters, ending exactly at total.
  p = work.p;
  std::memcpy(p, first, firstLen);
  p += firstLen;
  std::memcpy(p, boundary.p, kSeparatorLength);
  p += kSeparatorLength;
  std::memcpy(p, second, secondLen);
  p += secondLen;
  std::memcpy(p, boundary.p, kSeparatorLength);
  p += kSeparatorLength;
  MD5DigestToBase16(digest, p);
  // Fills the rest up to padded with the pad count.
  std::memset(work.p + total, static_cast<int>(padded - total), padded - total);
  char* key = nullptr;
  // en_key is deciphered only after the plaintext is built. A failure returns Str's own result.
  const int key_result = StrAutoAlloc(en_key, &key);
  if (key_result != kDone) {
    return key_result;
  }
  Scoped key_guard(key);
  if (!aesEcb(reinterpret_cast<const unsigned char*>(key), reinterpret_cast<unsigned char*>(work.p), padded, true)) {
    return kAesKeyFailed;
  }
  DigestToBase16Up(work.p, padded, out);
  return kDone;
}

int SerialUrl(const char* in, char* out, unsigned int* outLen) {
  if (!in || !outLen) {
    return kBadArgument;
  }
  const unsigned int n = static_cast<unsigned int>(std::strlen(in));
  unsigned int size = 0;
  // The sizing call to base64edDigest answers 25 for any non-empty input. Empty input fails it
  // with kBadArgument, which is reported as 13.
  if (base64edDigest(in, n, nullptr, 0, nullptr, &size) != kSize) {
    return 13;
  }
  if (!out || *outLen < size) {
    *outLen = size;
    return kSize;
  }
  *outLen = size;
  unsigned int key_len = 0;
  // The sizing call to CreateKey sets key_len to 19.
  CreateKey(kSerialUrlSeed, nullptr, &key_len);
  Scoped key(static_cast<char*>(std::malloc(key_len)));
  if (!key.p) {
    return kNoMemory;
  }
  Scoped token(static_cast<char*>(std::malloc(size)));
  if (!token.p) {
    return kNoMemory2;
  }
  if (CreateKey(kSerialUrlSeed, key.p, &key_len) != kDone) {
    return 11;
  }
  unsigned int token_len = size;
  if (base64edDigest(in, n, key.p, key_len, token.p, &token_len) != kDone) {
    return 14;
  }
  unsigned int folded = 0;
  // Pairs characters from both ends of the first 23 token characters, (0,22) down to (10,12),
  // keeping seven bits of each XOR. That gives folded = 11.
  for (int i = 0, j = static_cast<int>(kTokenLength) - 2; i < j; ++i, --j) {
    token.p[i] = static_cast<char>((token.p[i] ^ token.p[j]) & 0x7f);
    ++folded;
  }
  unsigned int result_len = size;
  // The 11 folded bytes are digested again with the same key. *outLen then reports 24, the token
  // without its zero.
  if (base64edDigest(token.p, folded, key.p, key_len, out, &result_len) != kDone) {
    return 15;
  }
  *outLen = kTokenLength;
  return kDone;
}

int base64edDigest(const char* in, unsigned int len, const char* key, unsigned int keyLen, char* out,
                   unsigned int* outLen) {
  if (!in || len == 0 || !outLen) {
    return kBadArgument;
  }
  if (!out || *outLen < kTokenSize) {
    *outLen = kTokenSize;
    return kSize;
  }
  *outLen = kTokenSize;
  // Checked after the size protocol, so a sizing call succeeds without a key, as SerialUrl's first
  // call needs.
  if (!key || keyLen == 0) {
    return 12;
  }
  Scoped work(static_cast<char*>(std::malloc(len)));
  if (!work.p) {
    return kNoMemory;
  }
  if (SimpleKeyXOR(in, len, key, keyLen, work.p) != kDone) {
    return 17;
  }
  unsigned char digest[kDigestLength];
  if (CalcDataMd5(work.p, len, digest) != 1) {
    return kDigestFailed;
  }
  unsigned int token_len = kTokenSize;
  if (Base64Encode(digest, kDigestLength, out, &token_len) != kDone) {
    return 11;
  }
  *outLen = token_len;
  ReplaceSpecChars(out, token_len);
  return kDone;
}

int CreateKey(unsigned int seed, char* out, unsigned int* outLen) {
  if (!outLen) {
    return kBadArgument;
  }
  if (!out) {
    *outLen = kCreatedKeyLength;
    return kSize;
  }
  // A buffer below 19 bytes returns 10, not the size answer, and leaves *outLen unchanged.
  if (*outLen < kCreatedKeyLength) {
    return kKeyTooShort;
  }
  Scoped values(static_cast<char*>(std::malloc(kKeyTableSize)));
  if (!values.p) {
    return kNoMemory;
  }
  for (unsigned int row = 0; row < kKeyTableSize; ++row) {
    // Each row picks one word, at column (seed + row) % 39. A seed of 0, for example, takes the
    // diagonal.
    const unsigned int word = kKeyTable[row * kKeyTableSize + (seed + row) % kKeyTableSize];
    values.p[row] = static_cast<char>((word ^ (word >> 7) ^ (word >> 14) ^ seed) & 0x7f);
  }
  for (unsigned int i = 0; i < kCreatedKeyLength; ++i) {
    // Folds value i with its mirror 38 - i and maps the seven-bit result into printable ASCII,
    // 33..126. The key has no zero byte and is not terminated.
    const unsigned int folded = (values.p[i] ^ values.p[kKeyTableSize - 1 - i]) & 0x7f;
    out[i] = static_cast<char>(33 + folded % 94);
  }
  *outLen = kCreatedKeyLength;
  return kDone;
}

int Str(const char* stored, char* out, unsigned int* outLen) {
  if (!stored || !outLen) {
    return kBadArgument;
  }
  // The text's characters are the non-zero bytes up to two zero bytes in a row.
  char text[kMaxStoredChars + 1];
  unsigned int count = 0;
  // stored must contain two zero bytes in a row. storeText's clearing and its length check leave
  // them at the end of each object.
  for (unsigned int i = 0, zeros = 0;; ++i) {
    if (stored[i] == 0) {
      if (++zeros == 2) {
        break;
      }
      continue;
    }
    zeros = 0;
    if (count == kMaxStoredChars) {
      return 19;
    }
    text[count++] = stored[i];
  }
  if (count == 0) {
    return 12;
  }
  // A sizing call asks for Base64Decode's own need, count / 4 * 3 + 2: 24 characters, for example,
  // ask for 20 bytes.
  if (!out) {
    *outLen = count / 4 * 3 + 2;
    return kSize;
  }
  Scoped copy(static_cast<char*>(std::malloc(count + 1)));
  if (!copy.p) {
    return kNoMemory2;
  }
  std::memcpy(copy.p, text, count);
  copy.p[count] = 0;
  const unsigned char* key = DeriveStrKey(kStrKeySeed);
  if (!key) {
    return 18;
  }
  if (Base64Decode(copy.p, count, out, outLen) != kDone) {
    return 12;
  }
  const unsigned int decoded = *outLen;
  // Deciphers in place over whole blocks only. The last byte then gives the pad count.
  if (!aesEcb(key, reinterpret_cast<unsigned char*>(out), decoded, false)) {
    return kAesKeyFailed;
  }
  if (decoded == 0) {
    return kBase64Failed;
  }
  const int pad = static_cast<signed char>(out[decoded - 1]);
  // The pad count must be below the decoded length. For example, 32 decoded bytes ending in 5
  // leave 27 bytes, and the 5 pad bytes are zeroed.
  if (pad < 0 || static_cast<unsigned int>(pad) >= decoded) {
    return 11;
  }
  std::memset(out + decoded - pad, 0, static_cast<size_t>(pad));
  *outLen = decoded - static_cast<unsigned int>(pad);
  return kDone;
}

int StrAutoAlloc(const char* stored, char** buffer) {
  if (!buffer) {
    return kBadArgument;
  }
  unsigned int size = 0;
  // Makes a sizing call first. Any answer other than kSize, such as 12 for an empty object, is
  // passed on with *buffer untouched.
  const int size_result = Str(stored, nullptr, &size);
  if (size_result != kSize) {
    return size_result;
  }
  *buffer = static_cast<char*>(std::malloc(size));
  if (!*buffer) {
    return kSize;
  }
  // On failure the buffer is freed and *buffer reset to null. On success the caller owns the
  // buffer and must free it.
  const int result = Str(stored, *buffer, &size);
  if (result != kDone) {
    freebuffer(buffer);
  }
  return result;
}

int Base64Encode(const void* in, unsigned int len, char* out, unsigned int* outLen) {
  if (!in || len == 0 || !outLen) {
    return kBadArgument;
  }
  // 16 bytes, for example, need (16 + 2) / 3 * 4 + 1 = 25 bytes: 24 characters and the zero that
  // EVP_EncodeBlock writes.
  const unsigned int need = (len + 2) / 3 * 4 + 1;
  if (!out || *outLen < need) {
    *outLen = need;
    return kSize;
  }
  *outLen = need;
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), static_cast<const unsigned char*>(in),
                                      static_cast<int>(len));
  if (written < 0) {
    return kBase64Failed;
  }
  *outLen = static_cast<unsigned int>(written);
  return kDone;
}

int Base64Decode(const char* in, unsigned int len, char* out, unsigned int* outLen) {
  if (!in || len == 0 || !outLen) {
    return kBadArgument;
  }
  // An upper bound on the decoded size. The real size, reported back in *outLen, can be smaller.
  const unsigned int need = len / 4 * 3 + 2;
  if (!out || *outLen < need) {
    *outLen = need;
    return kSize;
  }
  *outLen = need;
  // Any byte outside the base64 alphabet fails decoding instead of being skipped.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(in, static_cast<int>(len)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
      static_cast<unsigned int>(decoded.decoded.size()) > *outLen) {
    return kBase64Failed;
  }
  std::memcpy(out, decoded.decoded.constData(), static_cast<size_t>(decoded.decoded.size()));
  *outLen = static_cast<unsigned int>(decoded.decoded.size());
  return kDone;
}

int CalcDataMd5(const char* in, unsigned int len, unsigned char* digest) {
  // Returns 1 or 0 rather than the named results. A null input is accepted only with length 0.
  if (!digest || (!in && len > 0)) {
    return 0;
  }
  unsigned int digest_len = 0;
  return EVP_Digest(in, len, digest, &digest_len, EVP_md5(), nullptr) == 1 && digest_len == kDigestLength ? 1 : 0;
}

// Writes 32 lower-case hex characters and no terminating zero.
int MD5DigestToBase16(const unsigned char* digest, char* out) {
  if (!digest || !out) {
    return 0;
  }
  for (unsigned int i = 0; i < kDigestLength; ++i) {
    out[2 * i] = encode(digest[i] >> 4);
    out[2 * i + 1] = encode(digest[i] & 0x0f);
  }
  return 1;
}

int DigestToBase16Up(const char* in, unsigned int len, char* out) {
  if (!in || !out) {
    return 0;
  }
  for (unsigned int i = 0; i < len; ++i) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    out[2 * i] = encodeup(b >> 4);
    out[2 * i + 1] = encodeup(b & 0x0f);
  }
  return 1;
}

char encode(int nibble) {
  // Only the low four bits of nibble are used.
  return "0123456789abcdef"[nibble & 0x0f];
}

char encodeup(int nibble) {
  return "0123456789ABCDEF"[nibble & 0x0f];
}

void SimpleXOR(const char* text, const char* key, char* out) {
  if (!text || !key || !out) {
    return;
  }
  SimpleXOR2(text, static_cast<unsigned int>(std::strlen(text)), key, out);
}

void SimpleXOR2(const char* in, unsigned int len, const char* key, char* out) {
  if (!in || !key || !out) {
    return;
  }
  SimpleKeyXOR(in, len, key, static_cast<unsigned int>(std::strlen(key)), out);
}

// The key repeats every keyLen bytes: with a 3-byte key, for example, byte 4 uses key[1].
int SimpleKeyXOR(const char* in, unsigned int len, const char* key, unsigned int keyLen, char* out) {
  if (!in || !key || !out || len == 0 || keyLen == 0) {
    return kBadArgument;
  }
  for (unsigned int i = 0; i < len; ++i) {
    out[i] = static_cast<char>(in[i] ^ key[i % keyLen]);
  }
  return kDone;
}

// Rewrites in place, making standard base64 URL-safe. '=' padding is kept.
void ReplaceSpecChars(char* text, unsigned int len) {
  if (!text) {
    return;
  }
  for (unsigned int i = 0; i < len; ++i) {
    if (text[i] == '/') {
      text[i] = '_';
    } else if (text[i] == '+') {
      text[i] = '-';
    }
  }
}

int RecyleMemory(char** p) {
  if (!p) {
    return kBadArgument;
  }
  freebuffer(p);
  return kDone;
}

// Resetting *p to null makes a second call on the same pointer do nothing.
void freebuffer(char** p) {
  if (p && *p) {
    std::free(*p);
    *p = nullptr;
  }
}

}  // extern "C"
