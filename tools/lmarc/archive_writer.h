#pragma once
// Writing LMA archives: a folder tree (from the disk, or built in memory by tests and the fuzz
// seed maker) laid out as header, data area and one table block, keyed by position.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/lmarc/lz_encode.h"

namespace lmarc {

struct PackOptions {
  std::string key;          // empty: the default key
  uint32_t codePage = 932;  // code page of the names (version 4)
  uint32_t version = 4;     // 0–4; versions 0–1 store every file
  bool compress = true;     // compress each file when that makes it smaller
  LzOptions lz;
  std::function<void(uint64_t filesDone, uint64_t filesTotal, uint64_t bytesDone)> progress;
};

struct PackStats {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t originalBytes = 0;
  uint64_t storedBytes = 0;
};

// One item of an archive built in memory; path uses "\" between folders. Folders are created
// for every prefix of a path; an item with folder = true makes an empty folder.
struct MemoryItem {
  std::string path;
  std::vector<uint8_t> data;
  bool folder = false;
};

// Both return an empty text on success, else a message.
std::string PackFolder(const std::string& folder, const std::string& archive,
                       const PackOptions& options, PackStats* stats);
std::string BuildArchive(const std::vector<MemoryItem>& items, const PackOptions& options,
                         std::vector<uint8_t>* out, PackStats* stats = nullptr);

}  // namespace lmarc
