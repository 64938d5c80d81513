// Keying of LMA archives: a 12-byte key XORed over the file by position. The per-position byte
// operations, the fill value and the fallback key are parameters of the format; every writer and
// reader of this library uses the ones here.
#include <cstring>

#include "file/archive.h"

namespace LmLib {

unsigned char ArchiveDefaultKeyFill = 0xAA;
unsigned char ArchiveFallbackKey[kArchiveKeySize] = {0x9B, 0x27, 0xE4, 0x51, 0x0D, 0xC8,
                                                     0x73, 0x3A, 0xB6, 0x5F, 0x12, 0xE9};

static unsigned char Rotate(unsigned char b, int bits) {
  return static_cast<unsigned char>((b << bits) | (b >> (8 - bits)));
}
static unsigned char SwapNibbles(unsigned char b) { return Rotate(b, 4); }

static unsigned char Scramble(unsigned char b, uint32_t position) {
  switch (position) {
    case 0: return static_cast<unsigned char>(~b);
    case 1: return SwapNibbles(b);
    case 2: return Rotate(b, 3);
    case 3: return b ^ 0x5A;
    case 4: return static_cast<unsigned char>(~Rotate(b, 1));
    case 5: return SwapNibbles(b) ^ 0x3C;
    case 6: return Rotate(b, 5);
    case 7: return b ^ 0xC3;
    case 8: return static_cast<unsigned char>(~SwapNibbles(b));
    case 9: return Rotate(b, 2) ^ 0x96;
    case 10: return Rotate(b, 7);
    default: return Rotate(b, 6) ^ 0x21;
  }
}

void ArchiveDeriveKey(const char* keyString, unsigned char* key) {
  const size_t length = keyString != nullptr ? strlen(keyString) : 0;
  for (uint32_t i = 0; i < kArchiveKeySize; ++i) {
    const unsigned char fill =
        length > 0 ? static_cast<unsigned char>(keyString[i % length]) : ArchiveDefaultKeyFill;
    key[i] = Scramble(fill, i);
  }
}

void ArchiveApplyKey(uint32_t count, void* buffer, uint32_t position, const unsigned char* key) {
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  uint32_t k = position % kArchiveKeySize;
  uint32_t i = 0;
  // Whole key periods at a time: 12 bytes of key rotated to the start position, XORed in words.
  if (count >= 3 * kArchiveKeySize) {
    unsigned char rotated[kArchiveKeySize * 2];
    for (uint32_t j = 0; j < kArchiveKeySize * 2; ++j) rotated[j] = key[(k + j) % kArchiveKeySize];
    uint32_t words[3];
    memcpy(words, rotated, sizeof(words));
    for (; i + kArchiveKeySize <= count; i += kArchiveKeySize) {
      uint32_t chunk[3];
      memcpy(chunk, bytes + i, sizeof(chunk));
      chunk[0] ^= words[0];
      chunk[1] ^= words[1];
      chunk[2] ^= words[2];
      memcpy(bytes + i, chunk, sizeof(chunk));
    }
  }
  for (; i < count; ++i) bytes[i] ^= key[(k + i) % kArchiveKeySize];
}

}  // namespace LmLib
