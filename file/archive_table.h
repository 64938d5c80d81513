#pragma once
// Checked access to the tables of an open archive. Every offset read from the tables is tested
// against the table block before it is followed; a damaged table yields null, never a read
// outside the block.
#include "file/archive.h"

namespace LmLib {

uint32_t ArchiveRead32(const unsigned char* p);
uint32_t ArchiveEntrySize(const ArchiveContext* context);
// The directory record at offset in the directory table, or null.
const unsigned char* ArchiveDirRecord(const ArchiveContext* context, uint32_t offset);
// Entry index of the folder whose record is dir, or null past its count or the table.
const unsigned char* ArchiveEntryAt(const ArchiveContext* context, const unsigned char* dir,
                                    uint32_t index);

struct ArchiveNameView {
  uint32_t units;
  uint32_t checksum;
  const unsigned char* upper;     // units × 4 bytes
  const unsigned char* original;  // units × 4 bytes
};
bool ArchiveNameAt(const ArchiveContext* context, uint32_t nameOffset, ArchiveNameView* out);

// Searches the folder for an entry (a folder when wantFolder) whose name equals the normalised
// name (length bytes, checksum). Null when missing.
const unsigned char* ArchiveSearchFolder(const ArchiveContext* context, uint32_t dirOffset,
                                         const unsigned char* name, uint32_t length,
                                         uint32_t checksum, bool wantFolder);

}  // namespace LmLib
