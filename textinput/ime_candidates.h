#pragma once
// The input method's candidate list as the library keeps it: the bytes the system handed over
// (a CANDIDATELIST: six 32-bit fields, a table of offsets, then the zero-terminated texts), read
// only after every offset and length in them is checked against the block's size.
#include <cstdint>

namespace LmLib {

constexpr int kCandidatePageMax = 9;  // the candidates numbered 1-9 on screen

// The usable part of a kept list: candidates up to the first one whose text does not lie wholly
// inside the block; the selection and the page within them.
struct CandidateViewRecord {
  int count;
  int selection;  // 0 ... count-1
  int pageStart;  // the first candidate shown
  int pageSize;   // 1 ... kCandidatePageMax
};

// Reads the fields of the list of size bytes; count 0 when it holds no usable candidate.
CandidateViewRecord ViewCandidates(const void* list, int size);
// The text of candidate index (< view.count) and its length in bytes.
const char* CandidateText(const void* list, int size, int index, int* length);

}  // namespace LmLib
