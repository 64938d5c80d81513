// LZ blocks: a 9-byte header (original size, block size, escape byte) and a token stream of
// literals and escape-introduced matches. Archive blocks are outside bytes, so every token's
// length and distance is checked against the input and output bounds before it is used; the
// copies themselves then run unchecked, in whole 8- or 16-byte pieces while the buffers leave
// room for the overshoot, and byte-exact in the last bytes of either buffer.
//
// The 32-bit Windows build targets processors without SSE2 by default, and there the 16-byte
// copies split into four 4-byte moves and the escape search into 64-bit arithmetic done in
// 32-bit halves. So on 32-bit x86 the loop is built twice, once for SSE2 (chosen when the
// processor has it) and once for the plain instruction set.
#include <cstring>

#include "file/archive.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif
#if defined(__i386__) && !defined(__SSE2__)
#include <cpuid.h>
#define LM_LZ_CHOOSE_SSE2 1
#else
#define LM_LZ_CHOOSE_SSE2 0
#endif

namespace LmLib {

namespace {

uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

namespace base {
#if defined(__SSE2__)
#define LM_LZ_SSE2 1
#else
#define LM_LZ_SSE2 0
#endif
#include "file/lz_decode_loop.h"
#undef LM_LZ_SSE2
}  // namespace base

#if LM_LZ_CHOOSE_SSE2
#pragma GCC push_options
#pragma GCC target("sse2")
namespace sse2 {
#define LM_LZ_SSE2 1
#include "file/lz_decode_loop.h"
#undef LM_LZ_SSE2
}  // namespace sse2
#pragma GCC pop_options

bool HasSse2() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE2) != 0;
}
#endif

int64_t Decode(const unsigned char* block, uint32_t blockSize, unsigned char* output,
               uint32_t original) {
#if LM_LZ_CHOOSE_SSE2
  static const bool sse2 = HasSse2();
  if (sse2) return sse2::Decode(block, blockSize, output, original);
#endif
  return base::Decode(block, blockSize, output, original);
}

}  // namespace

int64_t LzDecodeBounded(const void* block, uint32_t available, void* output, uint32_t capacity) {
  if (block == nullptr || available < kLzHeaderSize) return -1;
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  const uint32_t original = Read32(bytes);
  const uint32_t blockSize = Read32(bytes + 4);
  if (blockSize < kLzHeaderSize || blockSize > available) return -1;
  if (output == nullptr) return original;
  if (original > capacity) return -1;
  return Decode(bytes, blockSize, static_cast<unsigned char*>(output), original);
}

int64_t LzDecode(const void* block, void* output) {
  if (block == nullptr) return -1;
  const uint32_t blockSize = Read32(static_cast<const unsigned char*>(block) + 4);
  return LzDecodeBounded(block, blockSize, output, 0xFFFFFFFFu);
}

}  // namespace LmLib
