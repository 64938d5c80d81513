// Opens an archive image from memory and walks it: header and table checks, folder changes,
// listings with wildcards, lookups, and the restoration of the image on close.
#include <cstdint>
#include <cstring>
#include <vector>

#include "file/archive.h"
#include "fuzz/file/walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  LmLib::ArchiveContext context;
  LmLib::ArchiveInitContext(&context);
  if (LmLib::ArchiveOpenMemory(&context, image.data(), static_cast<uint32_t>(image.size()),
                               nullptr) != 0) {
    if (memcmp(image.data(), data, size) != 0) __builtin_trap();  // a failed open leaves it alone
    return 0;
  }
  std::set<uint32_t> seen;
  filefuzz::Walk(&context, "\\", 0, &seen, [&](const std::string& path) {
    uint32_t offset = 0, length = 0;
    LmLib::ArchiveLocateFile(&context, path.c_str(), &offset, &length);
  });
  const char* patterns[] = {"*.*", "?*", "A*\\*", "..\\*", "\\x\\y\\*"};
  for (const char* pattern : patterns) {
    LmLib::FindFileInfo info;
    if (LmLib::ArchiveSearch* search = LmLib::ArchiveFindFirst(&context, pattern, &info)) {
      while (LmLib::ArchiveFindNext(search, &info) == 0) {}
      LmLib::TrackedFree(search);
    }
  }
  LmLib::ArchiveClose(&context);
  if (memcmp(image.data(), data, size) != 0) __builtin_trap();  // restored byte for byte
  return 0;
}
