#pragma once
// Listing and extracting LMA archives through the library's own reader.
#include <cstdint>
#include <string>
#include <vector>

#include "file/archive.h"

namespace lmarc {

struct ArchiveItem {
  std::string path;  // "\" between folders
  std::string name;  // the last component
  bool folder = false;
  const unsigned char* entry = nullptr;
  LmLib::ArchiveEntryFields fields{};
};

// Every folder and file of the open archive, folders before their contents. Damaged tables
// (cycles, names out of range) give a message.
std::string WalkArchive(LmLib::ArchiveContext* context, std::vector<ArchiveItem>* items);

// Whether a name from an archive is safe to create inside the output folder: not empty, not
// "." or "..", no separator, drive colon or control byte outside a double-byte character (by the
// archive's and by the platform's reading), no device name.
bool SafeEntryName(const std::string& name, int charSet);

std::string ListArchive(const std::string& archive, const std::string& key, std::string* listing);
std::string ExtractArchive(const std::string& archive, const std::string& folder,
                           const std::string& key, uint64_t* files);

}  // namespace lmarc
