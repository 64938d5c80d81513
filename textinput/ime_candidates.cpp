// Reading the kept candidate list, and the public operations that hand its texts to the game.
#include "textinput/ime_candidates.h"

#include <cstring>

#include "LmLib.h"
#include "core/log_lines.h"
#include "textinput/ime_state.h"

namespace LmLib {

namespace {

constexpr int kHeaderBytes = 24;  // size, style, count, selection, page start, page size
constexpr int kCountField = 8, kSelectionField = 12, kPageStartField = 16, kPageSizeField = 20;

uint32_t Field(const void* list, int offset) {
  const unsigned char* p = static_cast<const unsigned char*>(list) + offset;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The bytes that belong to the list: the block, or less when the list says it is shorter.
int ListBytes(const void* list, int size) {
  if (list == nullptr || size < kHeaderBytes) return 0;
  const uint32_t stated = Field(list, 0);
  return stated < static_cast<uint32_t>(size) ? static_cast<int>(stated) : size;
}

// Entries of the offset table that lie inside the list.
int TableCount(const void* list, int bytes) {
  const uint32_t stated = Field(list, kCountField);
  const uint32_t room = static_cast<uint32_t>(bytes - kHeaderBytes) / 4;
  return static_cast<int>(stated < room ? stated : room);
}

// Length of the text at offset, or -1 when it starts before the texts or has no terminator in
// the list.
int TextLengthAt(const void* list, int bytes, int textsStart, uint32_t offset) {
  if (offset < static_cast<uint32_t>(textsStart) || offset >= static_cast<uint32_t>(bytes))
    return -1;
  const char* text = static_cast<const char*>(list) + offset;
  const void* end = std::memchr(text, '\0', static_cast<size_t>(bytes) - offset);
  return end == nullptr ? -1 : static_cast<int>(static_cast<const char*>(end) - text);
}

}  // namespace

CandidateViewRecord ViewCandidates(const void* list, int size) {
  CandidateViewRecord view = {0, 0, 0, kCandidatePageMax};
  const int bytes = ListBytes(list, size);
  if (bytes < kHeaderBytes) return view;
  // The offset table must fit in the list before any of its entries is read.
  const int tableCount = TableCount(list, bytes);
  const int textsStart = kHeaderBytes + 4 * tableCount;
  int count = 0;
  while (count < tableCount &&
         TextLengthAt(list, bytes, textsStart, Field(list, kHeaderBytes + 4 * count)) >= 0)
    ++count;
  if (count == 0) return view;
  view.count = count;
  const uint32_t selection = Field(list, kSelectionField);
  view.selection = selection < static_cast<uint32_t>(count) ? static_cast<int>(selection) : 0;
  const uint32_t pageSize = Field(list, kPageSizeField);
  if (pageSize >= 1 && pageSize <= kCandidatePageMax) view.pageSize = static_cast<int>(pageSize);
  // The input method's page when it holds the selection; else the page the selection falls on.
  const uint32_t pageStart = Field(list, kPageStartField);
  if (pageStart <= static_cast<uint32_t>(view.selection) &&
      static_cast<uint32_t>(view.selection) - pageStart < static_cast<uint32_t>(view.pageSize))
    view.pageStart = static_cast<int>(pageStart);
  else
    view.pageStart = view.selection - view.selection % view.pageSize;
  return view;
}

const char* CandidateText(const void* list, int size, int index, int* length) {
  const int bytes = ListBytes(list, size);
  const int textsStart = kHeaderBytes + 4 * TableCount(list, bytes);
  const uint32_t offset = Field(list, kHeaderBytes + 4 * index);
  *length = TextLengthAt(list, bytes, textsStart, offset);
  return static_cast<const char*>(list) + offset;
}

int GetImeCandidateCount() {
  ClearLastError();
  return ViewCandidates(ImeState.candidateList, ImeState.candidateListSize).count;
}

int GetImeCandidate(int index, char* buffer, int size) {
  ClearLastError();
  const void* list = ImeState.candidateList;
  const int listSize = ImeState.candidateListSize;
  if (index < 0 || index >= ViewCandidates(list, listSize).count) return -1;
  int length = 0;
  const char* text = CandidateText(list, listSize, index, &length);
  if (buffer == nullptr && size == 0) return length;
  // A candidate cut short would be another word, so a buffer too small gets nothing.
  if (buffer == nullptr || size <= length) return -1;
  std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
  return length;
}

}  // namespace LmLib
