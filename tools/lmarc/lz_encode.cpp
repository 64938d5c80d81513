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

  // Calls found(length, distance) for each candidate at pos longer than every closer one, nearest
  // first: a farther match is only worth its cost for the lengths the nearer ones do not reach.
  template <typename Found>
  void Longer(size_t pos, Found found) {
    if (pos + kMinLength > size_) return;
    InsertUpTo(pos);
    const size_t maxLength = size_ - pos < kMaxLength ? size_ - pos : kMaxLength;
    int64_t candidate = head_[Hash4(data_ + pos)];
    size_t longest = kMinLength - 1;
    for (int chain = 0; candidate >= 0 && chain < maxChain_; ++chain) {
      const size_t from = static_cast<size_t>(candidate);
      const size_t distance = pos - from;
      if (distance > kMaxDistance) break;
      if (data_[from + longest] == data_[pos + longest]) {
        size_t length = 0;
        while (length < maxLength && data_[from + length] == data_[pos + length]) ++length;
        if (length > longest) {
          found(static_cast<uint32_t>(length), static_cast<uint32_t>(distance));
          longest = length;
          if (length == maxLength) break;
        }
      }
      candidate = prev_[from];
    }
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

std::vector<uint8_t> StartBlock(size_t size) {
  std::vector<uint8_t> out(9);
  out.reserve(size / 2 + 64);
  return out;
}

void PutLiteral(std::vector<uint8_t>& out, uint8_t escape, uint8_t byte) {
  out.push_back(byte);
  if (byte == escape) out.push_back(escape);
}

void FinishBlock(std::vector<uint8_t>& out, size_t size, uint8_t escape) {
  Put32(out.data(), static_cast<uint32_t>(size));
  Put32(out.data() + 4, static_cast<uint32_t>(out.size()));
  out[8] = escape;
}

// Greedy matching with one step of lazy look-ahead (what the tool wrote before it parsed
// optimally; kept for options.optimal = false).
std::vector<uint8_t> EncodeLazy(const uint8_t* data, size_t size, const LzOptions& options) {
  std::vector<uint8_t> out = StartBlock(size);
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
      PutLiteral(out, escape, data[pos]);
      ++pos;
      continue;
    }
    PutMatch(out, escape, match.length, match.distance);
    pos += match.length;
  }
  FinishBlock(out, size, escape);
  return out;
}

// Matches this long are taken as found, without weighing the positions inside them: it keeps
// long runs linear, and a shorter choice there rarely pays.
constexpr uint32_t kTakeLength = 512;

// The cheapest token sequence, in bytes, among the candidates the chains give: every position
// is reached by a literal from the one before or by a match from an earlier one, and keeps the
// step that reaches it for the least output.
std::vector<uint8_t> EncodeOptimal(const uint8_t* data, size_t size, const LzOptions& options) {
  const uint8_t escape = ChooseEscape(data, size);
  constexpr uint32_t kUnreached = 0xFFFFFFFFu;
  std::vector<uint32_t> cost(size + 1, kUnreached);
  std::vector<uint16_t> stepLength(size + 1, 0);  // 1: a literal, else a match's length
  std::vector<uint32_t> stepDistance(size + 1, 0);
  cost[0] = 0;
  Finder finder(data, size, options.maxChain);
  auto reach = [&](size_t to, uint32_t total, uint32_t length, uint32_t distance) {
    if (total < cost[to]) {
      cost[to] = total;
      stepLength[to] = static_cast<uint16_t>(length);
      stepDistance[to] = distance;
    }
  };
  for (size_t pos = 0; pos < size;) {
    const uint32_t here = cost[pos];
    reach(pos + 1, here + (data[pos] == escape ? 2 : 1), 1, 0);
    uint32_t taken = 0;
    uint32_t shorter = kMinLength - 1;
    finder.Longer(pos, [&](uint32_t length, uint32_t distance) {
      for (uint32_t l = shorter + 1; l <= length; ++l) {
        reach(pos + l, here + TokenCost(l, distance), l, distance);
      }
      shorter = length;
      if (length >= kTakeLength) taken = length;
    });
    pos += taken != 0 ? taken : 1;
  }
  std::vector<size_t> steps;  // end positions of the chosen steps, last first
  for (size_t pos = size; pos > 0; pos -= stepLength[pos]) steps.push_back(pos);
  std::vector<uint8_t> out = StartBlock(size);
  for (size_t i = steps.size(); i-- > 0;) {
    const size_t end = steps[i];
    if (stepLength[end] == 1) {
      PutLiteral(out, escape, data[end - 1]);
    } else {
      PutMatch(out, escape, stepLength[end], stepDistance[end]);
    }
  }
  FinishBlock(out, size, escape);
  return out;
}

}  // namespace

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size, const LzOptions& options) {
  return options.optimal ? EncodeOptimal(data, size, options) : EncodeLazy(data, size, options);
}

}  // namespace lmarc
