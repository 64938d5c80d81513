// LzDecode on arbitrary blocks: every token must be checked against the input and the output.
#include <cstdint>
#include <vector>

#include "file/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t original = LmLib::LzDecodeBounded(data, static_cast<uint32_t>(size), nullptr, 0);
  if (original < 0 || original > (4 << 20)) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(original));
  const int64_t got = LmLib::LzDecodeBounded(data, static_cast<uint32_t>(size), out.data(),
                                             static_cast<uint32_t>(out.size()));
  if (got >= 0 && got != original) __builtin_trap();
  // A capacity one byte short must always be refused (the buffer itself is never null, which
  // would ask for the size only).
  if (original > 0) {
    std::vector<uint8_t> small(static_cast<size_t>(original));
    if (LmLib::LzDecodeBounded(data, static_cast<uint32_t>(size), small.data(),
                               static_cast<uint32_t>(original - 1)) >= 0) {
      __builtin_trap();
    }
  }
  return 0;
}
