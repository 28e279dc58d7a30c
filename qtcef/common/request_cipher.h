#pragma once

// Tokens and enciphered payloads that the web application puts into its requests to the
// music service. Plain functions with C linkage, exported by name from the executable.
//
// Functions with a variable-length output are called twice: first without an output
// buffer (they store the size needed in *outLen and answer 2), then with a buffer of that
// size (they write the output and answer 1). Any other answer is a failure code.

#ifdef __cplusplus
extern "C" {
#endif

// Room for a stored object: at most 256 base64 characters as 16-bit little-endian units
// and the closing zero bytes.
#define VIREOLA_STORED_CAPACITY 516

// The stored secrets, enciphered with the derived string key and held as base64 text in
// 16-bit little-endian units. Filled from the settings before the first call.
extern char en_key[VIREOLA_STORED_CAPACITY];
extern char en_linux_key[VIREOLA_STORED_CAPACITY];
extern char en_util_key[VIREOLA_STORED_CAPACITY];
extern char en_boundary[VIREOLA_STORED_CAPACITY];
extern char en_nobody[VIREOLA_STORED_CAPACITY];
extern char en_use[VIREOLA_STORED_CAPACITY];
extern char en_md5[VIREOLA_STORED_CAPACITY];

int VireolaSerialDoc(const char* in, unsigned int len, char* out, unsigned int* outLen);
int VireolaSerialAnonymousId(const char* in, unsigned int len, char* out, unsigned int* outLen);
int VireolaSerialData(const char* in, unsigned int len, char* out, unsigned int* outLen);

int SerialDoc(const char* in, char* out, unsigned int* outLen);
int SerialAnonymousId(const char* in, unsigned int len, char* out, unsigned int* outLen);
int SerialData2(const char* in, unsigned int len, char* out, unsigned int* outLen);
int SerialData(const char* first, unsigned int firstLen, const char* second, unsigned int secondLen, char* out,
               unsigned int* outLen);
int SerialUrl(const char* in, char* out, unsigned int* outLen);
int base64edDigest(const char* in, unsigned int len, const char* key, unsigned int keyLen, char* out,
                   unsigned int* outLen);
int CreateKey(unsigned int seed, char* out, unsigned int* outLen);
int Str(const char* stored, char* out, unsigned int* outLen);
int StrAutoAlloc(const char* stored, char** buffer);
int Base64Encode(const void* in, unsigned int len, char* out, unsigned int* outLen);
int Base64Decode(const char* in, unsigned int len, char* out, unsigned int* outLen);
int CalcDataMd5(const char* in, unsigned int len, unsigned char* digest);
int MD5DigestToBase16(const unsigned char* digest, char* out);
int DigestToBase16Up(const char* in, unsigned int len, char* out);
char encode(int nibble);
char encodeup(int nibble);
void SimpleXOR(const char* text, const char* key, char* out);
void SimpleXOR2(const char* in, unsigned int len, const char* key, char* out);
int SimpleKeyXOR(const char* in, unsigned int len, const char* key, unsigned int keyLen, char* out);
void ReplaceSpecChars(char* text, unsigned int len);
int RecyleMemory(char** p);
void freebuffer(char** p);

#ifdef __cplusplus
}
#endif
