#pragma once
// The LZ compressor of the LMA tool: hash chains, and a parse that picks the cheapest sequence of
// literals and matches among the candidates found (or greedy matching with one step of lazy
// look-ahead), writing the block format the library's LzDecode reads.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lmarc {

struct LzOptions {
  int maxChain = 96;    // candidates examined per position
  bool lazy = true;     // the greedy parse looks one position ahead
  bool optimal = true;  // the cheapest parse; false: the greedy parse
};

// The whole block (9-byte header and tokens).
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size, const LzOptions& options = {});

}  // namespace lmarc
