#pragma once
// Files for tests, benchmarks and fuzz seed makers: written to and read from the program's own
// folder, and byte patterns that show a misplaced copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lmtest {

using Bytes = std::vector<uint8_t>;

// Writes the bytes as the whole file; false when it cannot be written.
bool WriteFile(const std::string& path, const Bytes& bytes);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::string& path);
// Bytes that differ at every position of a long stretch (so a misplaced copy shows).
Bytes PatternBytes(size_t size, uint32_t seed = 1);

}  // namespace lmtest
