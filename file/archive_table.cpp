// Checked access to archive tables and the name comparison.
#include <cstring>

#include "file/archive_table.h"

namespace LmLib {

// Assembles a little-endian 32-bit value from four bytes, so it reads the same on any host and
// needs no alignment: bytes 01 02 03 04 give 0x04030201.
uint32_t ArchiveRead32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t ArchiveEntrySize(const ArchiveContext* context) {
  // Entries are 44 bytes from header version 2 on and 40 bytes before it, so index steps depend on
  // the version.
  return context->header.version >= 2 ? 44 : 40;
}

const unsigned char* ArchiveDirRecord(const ArchiveContext* context, uint32_t offset) {
  // The sum is taken in 64 bits so that a large offset cannot wrap past 2^32 and seem to end
  // inside the table.
  const uint64_t end =
      static_cast<uint64_t>(context->header.dirTableOffset) + offset + kArchiveDirRecordSize;
  if (end > context->header.tableSize) return nullptr;
  return context->dirTable + offset;
}

const unsigned char* ArchiveEntryAt(const ArchiveContext* context, const unsigned char* dir,
                                    uint32_t index) {
  // Word 8 of the directory record is the folder's entry count, so indices at or past it end a
  // search.
  if (index >= ArchiveRead32(dir + 8)) return nullptr;
  const uint32_t size = ArchiveEntrySize(context);
  const uint64_t first = ArchiveRead32(dir + 12);
  // For example, with fileTableOffset 100, first 0, index 2 and version 2, at is 188 and the entry
  // must end by 232 within tableSize.
  const uint64_t at = context->header.fileTableOffset + first + static_cast<uint64_t>(index) * size;
  if (at + size > context->header.tableSize) return nullptr;
  return context->tableBlock + at;
}

bool ArchiveNameAt(const ArchiveContext* context, uint32_t nameOffset, ArchiveNameView* out) {
  const uint64_t tableSize = context->header.tableSize;
  // The first check covers only the 4-byte header: a 2-byte unit count, then a 2-byte checksum.
  if (static_cast<uint64_t>(nameOffset) + 4 > tableSize) return false;
  const unsigned char* record = context->nameTable + nameOffset;
  out->units = static_cast<uint32_t>(record[0] | (record[1] << 8));
  out->checksum = static_cast<uint32_t>(record[2] | (record[3] << 8));
  // The whole record is 4 + units × 8 bytes, an upper form and an original form of units × 4 bytes
  // each: 3 units need 28 bytes.
  if (static_cast<uint64_t>(nameOffset) + 4 + out->units * 8ull > tableSize) return false;
  out->upper = record + 4;
  out->original = record + 4 + out->units * 4;
  return true;
}

const unsigned char* ArchiveSearchFolder(const ArchiveContext* context, uint32_t dirOffset,
                                         const unsigned char* name, uint32_t length,
                                         uint32_t checksum, bool wantFolder) {
  const unsigned char* dir = ArchiveDirRecord(context, dirOffset);
  if (dir == nullptr) return nullptr;
  // Names are stored in 4-byte units, so length is taken in bytes and divided to compare with the
  // record's unit count.
  const uint32_t units = length / 4;
  // The loop has no bound of its own; it ends when ArchiveEntryAt reports the index past the count
  // or past the table.
  for (uint32_t i = 0;; ++i) {
    const unsigned char* entry = ArchiveEntryAt(context, dir, i);
    if (entry == nullptr) return nullptr;
    const bool isFolder = (ArchiveRead32(entry + 4) & kArchiveFolderBit) != 0;
    if (isFolder != wantFolder) continue;
    ArchiveNameView view;
    // An entry whose name record does not fit is skipped, not treated as the end of the folder.
    if (!ArchiveNameAt(context, ArchiveRead32(entry), &view)) continue;
    // Unit count and checksum are cheap filters; only a match on both pays for the byte comparison
    // of the upper forms.
    if (view.units != units || view.checksum != checksum) continue;
    if (memcmp(view.upper, name, length) == 0) return entry;
  }
}

}  // namespace LmLib
