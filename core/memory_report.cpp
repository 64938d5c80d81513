// What the tracked allocator writes about its blocks: block lines for dumps and traces, and the
// damage report that precedes ending the process.
#include <cstdio>
#include <cstring>

#include "core/heap.h"
#include "core/log.h"
#include "core/memory_block.h"

namespace LmLib {

namespace {

// Reads a header copy wherever it lies (TEMP2 need not be aligned).
AllocHeader ReadHeader(const unsigned char* at) {
  AllocHeader header;
  std::memcpy(&header, at, sizeof(header));
  return header;
}

void WriteBlockLine(const unsigned char* at, bool withData) {
  const AllocHeader header = ReadHeader(at);
  char name[sizeof(header.name) + 1];
  std::memcpy(name, header.name, sizeof(header.name));
  name[sizeof(header.name)] = 0;  // a damaged name may lack its terminator
  const uintptr_t user = reinterpret_cast<uintptr_t>(at + kAllocUserOffset);
  char line[320];
  int used = std::snprintf(line, sizeof(line),
#if UINTPTR_MAX == 0xFFFFFFFFu
                           "\tsize:%10d(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:%08x",
                           static_cast<int>(header.size), header.size * (1.0 / 1024), name,
                           header.line, header.id, static_cast<unsigned>(user));
#else
                           "\tsize:%10d(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:%08llx",
                           static_cast<int>(header.size), header.size * (1.0 / 1024), name,
                           header.line, header.id, static_cast<unsigned long long>(user));
#endif
  if (!withData) {
    std::snprintf(line + used, sizeof(line) - used, "\n");
  } else {
    const unsigned char* data = at + kAllocUserOffset;
    const unsigned count = header.size < 16 ? header.size : 16;
    used += std::snprintf(line + used, sizeof(line) - used, "  data:<");
    for (unsigned i = 0; i < count; ++i) {
      line[used++] = (data[i] >= 0x20 && data[i] <= 0x7F) ? static_cast<char>(data[i]) : '.';
    }
    used += std::snprintf(line + used, sizeof(line) - used, "> [");
    for (unsigned i = 0; i < count; ++i) {
      used += std::snprintf(line + used, sizeof(line) - used, "%02x ", data[i]);
    }
    line[used - 1] = ']';  // the last space, or "[" itself when there is no data
    std::snprintf(line + used, sizeof(line) - used, "\n");
  }
  LogAdd(line);
}

void WriteHexLine(const char* label, const unsigned char* bytes) {
  char line[16 + kAllocHeaderBytes * 4];
  int used = std::snprintf(line, sizeof(line), "%s", label);
  for (size_t i = 0; i < kAllocHeaderBytes; ++i) {
    const char* gap = i == 0 ? "" : (i % 16 == 0 ? "    " : (i % 4 == 0 ? "  " : " "));
    used += std::snprintf(line + used, sizeof(line) - used, "%s%02x", gap, bytes[i]);
  }
  LogAddFormat("%s", line);
}

// Where TEMP2 lies for a given size, or null when that would fall outside the heap block.
const unsigned char* Temp2Within(const unsigned char* bytes, uint32_t size, size_t blockBytes) {
  if (blockBytes < kAllocOverhead || size > blockBytes - kAllocOverhead) return nullptr;
  return bytes + kAllocUserOffset + size;
}

[[noreturn]] void ReportDamage(AllocHeader* header, const unsigned char* temp2) {
  const unsigned char* bytes = AllocBytes(header);
  LogAdd("以下のメモリ確保情報が破損しました、強制終了します\n");
  WriteHexLine("HEAD  BASE:", bytes);
  WriteHexLine("HEAD TEMP1:", bytes + kAllocHeaderBytes);
  WriteHexLine("HEAD TEMP2:", temp2);
  WriteBlockLine(bytes, true);
  WriteBlockLine(bytes + kAllocHeaderBytes, false);
  WriteBlockLine(temp2, false);
  TerminateAbnormally();
}

}  // namespace

void LogAllocBlockLine(const AllocHeader* header, bool withData) {
  WriteBlockLine(reinterpret_cast<const unsigned char*>(header), withData);
}

void CheckAllocBlock(AllocHeader* header) {
  unsigned char* bytes = AllocBytes(header);
  const AllocHeader temp1 = ReadHeader(bytes + kAllocHeaderBytes);
  if (std::memcmp(bytes, bytes + kAllocHeaderBytes, kAllocHeaderBytes) == 0) {
    const unsigned char* temp2 = bytes + kAllocUserOffset + temp1.size;
    if (std::memcmp(bytes, temp2, kAllocHeaderBytes) != 0) ReportDamage(header, temp2);
    return;
  }
  // The copies disagree, so neither size can be trusted to find TEMP2: stay inside the block.
  const size_t heapBytes = RawHeapBlockSize(AllocRaw(header));
  const size_t blockBytes = heapBytes > kAllocPrefixBytes ? heapBytes - kAllocPrefixBytes : 0;
  const unsigned char* temp2 = Temp2Within(bytes, temp1.size, blockBytes);
  if (temp2 == nullptr) temp2 = Temp2Within(bytes, header->size, blockBytes);
  if (temp2 == nullptr) temp2 = bytes + kAllocHeaderBytes;
  ReportDamage(header, temp2);
}

void ReportUnlistedBlock(AllocHeader* header) {
  unsigned char* bytes = AllocBytes(header);
  const bool copiesAgree = std::memcmp(bytes, bytes + kAllocHeaderBytes, kAllocHeaderBytes) == 0;
  ReportDamage(header,
               copiesAgree ? bytes + kAllocUserOffset + header->size : bytes + kAllocHeaderBytes);
}

}  // namespace LmLib
