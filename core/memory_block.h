#pragma once
// The layout of one tracked block, shared by the allocator, its reports and its tests.
//
//   [owner][AllocHeader][TEMP1 = copy of the header][user data ...][TEMP2 = copy of the header]
//
// The header is 32 bytes on the 32-bit target; with 64-bit addresses the two links widen and
// the header, both copies and the user offset grow with them (40 bytes, user area at 80).
// In front of the header, hidden from reports, sits the record of the thread list the block is
// linked into, so a release finds that list without a walk.
#include <cstddef>
#include <cstdint>

namespace LmLib {

struct AllocHeader {
  char name[16];      // last 15 characters of the caller's file name, zero-terminated, 0xA5 fill
  uint16_t id;        // ID counter value at the last (re)allocation
  uint16_t line;      // caller's line, truncated
  uint32_t size;      // user size
  AllocHeader* next;  // older block; the oldest points to the sentinel
  AllocHeader* prev;  // newer block; null for the newest
};

constexpr size_t kAllocHeaderBytes = sizeof(AllocHeader);
constexpr size_t kAllocUserOffset = 2 * kAllocHeaderBytes;
constexpr size_t kAllocOverhead = 3 * kAllocHeaderBytes;
// Two pointers: room for the owner record while keeping the user area at the heap's alignment
// (8 bytes on the 32-bit target, 16 with 64-bit addresses).
constexpr size_t kAllocPrefixBytes = 2 * sizeof(void*);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(kAllocHeaderBytes == 32, "the 32-bit block layout is fixed");
#endif

inline unsigned char* AllocBytes(AllocHeader* header) {
  return reinterpret_cast<unsigned char*>(header);
}
inline unsigned char* AllocUser(AllocHeader* header) {
  return AllocBytes(header) + kAllocUserOffset;
}
inline AllocHeader* AllocHeaderOf(void* user) {
  return reinterpret_cast<AllocHeader*>(static_cast<unsigned char*>(user) - kAllocUserOffset);
}

// The block as the heap handed it out, and back.
inline unsigned char* AllocRaw(AllocHeader* header) {
  return AllocBytes(header) - kAllocPrefixBytes;
}
inline AllocHeader* AllocHeaderOfRaw(void* raw) {
  return reinterpret_cast<AllocHeader*>(static_cast<unsigned char*>(raw) + kAllocPrefixBytes);
}

// Reports, used under the allocator's lock.
void LogAllocBlockLine(const AllocHeader* header, bool withData);
// Checks one block; on damage writes the report and ends the process.
void CheckAllocBlock(AllocHeader* header);
// A block that no list holds (released twice, or never allocated here): the damage report, then
// the end of the process.
[[noreturn]] void ReportUnlistedBlock(AllocHeader* header);

}  // namespace LmLib
