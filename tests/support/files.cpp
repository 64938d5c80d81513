/*
 * Whole files are read and written through stdio in binary mode, and a seeded generator makes
 * repeatable byte patterns.
 */
#include "tests/support/files.h"

#include <cstdio>

namespace lmtest {

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failing close also reports failure because
  // buffered bytes are flushed then.
  return fclose(f) == 0 && ok;
}

Bytes ReadFile(const std::string& path) {
  Bytes data;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return data;
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  fclose(f);
  return data;
}

Bytes PatternBytes(size_t size, uint32_t seed) {
  Bytes data(size);
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Each byte is bits 16 to 23 of the linear congruential state, so one seed always yields the
    // same bytes.
    data[i] = static_cast<uint8_t>(x >> 16);
  }
  return data;
}

}  // namespace lmtest
