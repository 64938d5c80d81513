#pragma once
// The LZ compressor of the LMA tool: hash chains with one step of lazy matching, writing the
// block format the library's LzDecode reads.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lmarc {

struct LzOptions {
  int maxChain = 96;  // candidates examined per position
  bool lazy = true;
};

// The whole block (9-byte header and tokens).
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size, const LzOptions& options = {});

}  // namespace lmarc
