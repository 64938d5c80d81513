#include "tools/lmarc/lz_encode.h"

#include <cstring>

namespace lmarc {

namespace {

constexpr uint32_t kMinLength = 4;
constexpr uint32_t kMaxLength = 8195;
constexpr uint32_t kMaxDistance = 16777216;
constexpr int kHashBits = 17;

uint32_t Hash4(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t DistanceBytes(uint32_t distance) {
  const uint32_t d = distance - 1;
  return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}

uint32_t TokenCost(uint32_t length, uint32_t distance) {
  return 2 + (length - kMinLength >= 32 ? 1 : 0) + DistanceBytes(distance);
}

struct Match {
  uint32_t length = 0;
  uint32_t distance = 0;
};

class Finder {
 public:
  Finder(const uint8_t* data, size_t size, int maxChain)
      : data_(data),
        size_(size),
        maxChain_(maxChain),
        head_(1u << kHashBits, -1),
        prev_(size, -1) {}

  // Adds every position below limit to the chains.
  void InsertUpTo(size_t limit) {
    for (; inserted_ < limit && inserted_ + 4 <= size_; ++inserted_) {
      const uint32_t h = Hash4(data_ + inserted_);
      prev_[inserted_] = head_[h];
      head_[h] = static_cast<int32_t>(inserted_);
    }
    if (inserted_ < limit) inserted_ = limit;
  }

  Match Best(size_t pos) {
    Match best;
    if (pos + kMinLength > size_) return best;
    InsertUpTo(pos);
    const size_t maxLength = size_ - pos < kMaxLength ? size_ - pos : kMaxLength;
    int64_t candidate = head_[Hash4(data_ + pos)];
    int64_t best_savings = 0;
    for (int chain = 0; candidate >= 0 && chain < maxChain_; ++chain) {
      const size_t from = static_cast<size_t>(candidate);
      const size_t distance = pos - from;
      if (distance > kMaxDistance) break;
      if (data_[from + best.length] == data_[pos + best.length] || best.length == 0) {
        size_t length = 0;
        while (length < maxLength && data_[from + length] == data_[pos + length]) ++length;
        if (length >= kMinLength) {
          const int64_t savings =
              static_cast<int64_t>(length) -
              TokenCost(static_cast<uint32_t>(length), static_cast<uint32_t>(distance));
          if (savings > best_savings) {
            best_savings = savings;
            best.length = static_cast<uint32_t>(length);
            best.distance = static_cast<uint32_t>(distance);
            if (length == maxLength) break;
          }
        }
      }
      candidate = prev_[from];
    }
    return best;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  int maxChain_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  size_t inserted_ = 0;
};

uint8_t ChooseEscape(const uint8_t* data, size_t size) {
  size_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  uint8_t best = 0;
  for (int b = 1; b < 256; ++b) {
    if (counts[b] < counts[best]) best = static_cast<uint8_t>(b);
  }
  return best;
}

void PutMatch(std::vector<uint8_t>& out, uint8_t escape, uint32_t length, uint32_t distance) {
  const uint32_t extra = length - kMinLength;
  const uint32_t distanceBytes = DistanceBytes(distance);
  uint32_t e = ((extra & 31) << 3) | (extra >= 32 ? 4 : 0) | (distanceBytes - 1);
  // The token byte skips the escape value so that it can never be read as a literal escape.
  const uint32_t c = e >= escape ? e + 1 : e;
  out.push_back(escape);
  out.push_back(static_cast<uint8_t>(c));
  if (extra >= 32) out.push_back(static_cast<uint8_t>(extra >> 5));
  const uint32_t d = distance - 1;
  for (uint32_t i = 0; i < distanceBytes; ++i) out.push_back(static_cast<uint8_t>(d >> (8 * i)));
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size, const LzOptions& options) {
  std::vector<uint8_t> out(9);
  out.reserve(size / 2 + 64);
  const uint8_t escape = ChooseEscape(data, size);
  Finder finder(data, size, options.maxChain);
  size_t pos = 0;
  while (pos < size) {
    Match match = finder.Best(pos);
    if (match.length > 0 && options.lazy && pos + 1 < size) {
      Match next = finder.Best(pos + 1);
      if (next.length > match.length + 1) match.length = 0;
    }
    if (match.length == 0) {
      out.push_back(data[pos]);
      if (data[pos] == escape) out.push_back(escape);
      ++pos;
      continue;
    }
    PutMatch(out, escape, match.length, match.distance);
    pos += match.length;
  }
  Put32(out.data(), static_cast<uint32_t>(size));
  Put32(out.data() + 4, static_cast<uint32_t>(out.size()));
  out[8] = escape;
  return out;
}

}  // namespace lmarc
