#pragma once
// Candidate lists laid out byte for byte as an input method hands them over: six 32-bit fields
// (size, style, count, selection, page start, page size), a table of offsets from the list's
// start, then the zero-terminated texts.
#include <cstdint>
#include <string>
#include <vector>

namespace lmtest {

struct CandidateListFields {
  uint32_t selection = 0;
  uint32_t pageStart = 0;
  uint32_t pageSize = 9;
};

inline void PutField(std::vector<unsigned char>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::vector<unsigned char> MakeCandidateList(const std::vector<std::string>& texts,
                                                    CandidateListFields fields = {}) {
  const size_t tableEnd = 24 + 4 * texts.size();
  std::vector<unsigned char> bytes(tableEnd, 0);
  PutField(&bytes, 4, 1);  // IME_CAND_READ
  PutField(&bytes, 8, static_cast<uint32_t>(texts.size()));
  PutField(&bytes, 12, fields.selection);
  PutField(&bytes, 16, fields.pageStart);
  PutField(&bytes, 20, fields.pageSize);
  for (size_t i = 0; i < texts.size(); ++i) {
    PutField(&bytes, 24 + 4 * i, static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), texts[i].begin(), texts[i].end());
    bytes.push_back(0);
  }
  PutField(&bytes, 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace lmtest
