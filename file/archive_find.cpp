// Folders, entries and listings inside an open archive.
#include <cstring>

#include "core/memory.h"
#include "core/text.h"
#include "file/archive_table.h"
#include "file/path.h"

namespace LmLib {

// Backslash and slash both separate.
static bool IsSeparator(unsigned char c) { return c == '\\' || c == '/'; }

// Finds the folder named by the component at name (up to a separator or the end) inside dir.
static int EnterFolder(const ArchiveContext* context, uint32_t* dir, const char* name,
                       uint32_t* consumed) {
  // *dir changes only on success. The entry's field at offset 32 (dataPos in ArchiveDecodeEntry)
  // is taken as the folder's directory record offset, and it must name a real record.
  unsigned char key[1024];
  uint32_t length = 0;
  const int checksum =
      ArchiveNormalizeName(name, key, sizeof(key), context->charSet, &length, consumed);
  if (checksum < 0) return -1;
  const unsigned char* entry =
      ArchiveSearchFolder(context, *dir, key, length, static_cast<uint32_t>(checksum), true);
  if (entry == nullptr) return -1;
  const uint32_t target = ArchiveRead32(entry + 32);
  if (ArchiveDirRecord(context, target) == nullptr) return -1;
  *dir = target;
  return 0;
}

// Walks the folders of path from *dir: an empty component selects the root, a trailing
// separator ends the walk. Stops after limit bytes.
static int WalkFolders(const ArchiveContext* context, uint32_t* dir, const char* path,
                       size_t limit) {
  // For "A\B": enter A (consumed 1), skip '\', enter B. For "\A": go to the root, then enter A. On
  // failure *dir keeps the last folder reached.
  size_t i = 0;
  while (i < limit && path[i] != 0) {
    if (IsSeparator(static_cast<unsigned char>(path[i]))) {
      *dir = 0;
      ++i;
      continue;
    }
    uint32_t consumed = 0;
    if (EnterFolder(context, dir, path + i, &consumed) != 0) return -1;
    i += consumed;
    // Without this skip, the separator would be read as a new empty component and reset to the
    // root before B.
    if (i < limit && path[i] != 0) ++i;  // the separator ending the component
  }
  return 0;
}

// ".", "\", "/" and ".." are special only as the whole path. In a longer path each component, ".."
// included, is looked up as a folder name.
int ArchiveChangeDir(ArchiveContext* context, const char* path, int restoreOnFailure) {
  if (strcmp(path, ".") == 0) return 0;
  if (strcmp(path, "\\") == 0 || strcmp(path, "/") == 0) {
    context->currentDir = 0;
    return 0;
  }
  if (strcmp(path, "..") == 0) {
    const unsigned char* dir = ArchiveDirRecord(context, context->currentDir);
    // Offset 4 of a directory record holds its parent; the root holds kArchiveNoParent.
    const uint32_t parent = dir != nullptr ? ArchiveRead32(dir + 4) : kArchiveNoParent;
    if (parent == kArchiveNoParent || ArchiveDirRecord(context, parent) == nullptr) return -1;
    context->currentDir = parent;
    return 0;
  }
  uint32_t dir = context->currentDir;
  const int result = WalkFolders(context, &dir, path, strlen(path));
  // A failed walk keeps the folders reached so far unless restoring was asked for.
  if (result == 0 || !restoreOnFailure) context->currentDir = dir;
  return result;
}

// Offset of the last separator outside double-byte characters, or −1.
static long LastSeparator(const char* path, int charSet, bool colonToo) {
  // A trail byte equal to '\' or '/' is skipped with its lead byte, so it never counts.
  // "A\B\C.TXT" gives 3.
  long last = -1;
  for (long i = 0; path[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c, charSet) && path[i + 1] != 0) {
      ++i;
    } else if (IsSeparator(c) || (colonToo && c == ':')) {
      last = i;
    }
  }
  return last;
}

const unsigned char* ArchiveFindEntry(ArchiveContext* context, const char* path) {
  if (path == nullptr) return nullptr;
  // For "DATA\X.BIN": cut is 4, "DATA\" is walked from currentDir, then "X.BIN" is searched. With
  // no separator (cut -1) the whole path is the name, and a trailing separator gives null.
  const long cut = LastSeparator(path, context->charSet, false);
  uint32_t dir = context->currentDir;
  if (cut >= 0 && WalkFolders(context, &dir, path, static_cast<size_t>(cut) + 1) != 0)
    return nullptr;
  const char* name = path + cut + 1;
  if (*name == 0) return nullptr;
  unsigned char key[1024];
  uint32_t length = 0;
  const int checksum =
      ArchiveNormalizeName(name, key, sizeof(key), context->charSet, &length, nullptr);
  if (checksum < 0) return nullptr;
  return ArchiveSearchFolder(context, dir, key, length, static_cast<uint32_t>(checksum), false);
}

void ArchiveDecodeEntry(const ArchiveContext* context, const unsigned char* entry,
                        ArchiveEntryFields* out) {
  // The low 32 bits are read first, then the high 32.
  auto read64 = [](const unsigned char* p) {
    return static_cast<uint64_t>(ArchiveRead32(p)) |
           (static_cast<uint64_t>(ArchiveRead32(p + 4)) << 32);
  };
  out->nameOffset = ArchiveRead32(entry);
  out->attributes = ArchiveRead32(entry + 4);
  out->created = read64(entry + 8);
  out->thirdTime = read64(entry + 16);
  out->lastWritten = read64(entry + 24);
  out->dataPos = ArchiveRead32(entry + 32);
  out->size = ArchiveRead32(entry + 36);
  // Version 0–1 entries have no compressed size field.
  out->compressedSize = context->header.version >= 2 ? ArchiveRead32(entry + 40) : kArchiveStored;
}

int ArchiveEntryInBounds(const ArchiveContext* context, const ArchiveEntryFields* entry) {
  // The 64-bit sum cannot wrap. The compressed length is checked when there is one, else the size.
  const uint64_t start = static_cast<uint64_t>(context->header.dataOffset) + entry->dataPos;
  const uint64_t length =
      entry->compressedSize != kArchiveStored ? entry->compressedSize : entry->size;
  return start + length <= context->archiveSize ? 1 : 0;
}

int ArchiveLocateFile(ArchiveContext* context, const char* path, uint32_t* offset, uint32_t* size) {
  const unsigned char* raw = ArchiveFindEntry(context, path);
  if (raw == nullptr) return -1;
  ArchiveEntryFields entry;
  ArchiveDecodeEntry(context, raw, &entry);
  if (!ArchiveEntryInBounds(context, &entry)) return -1;
  *offset = context->header.dataOffset + entry.dataPos;
  *size = entry.size;
  return 0;
}

// ASCII letters upper-cased; double-byte characters (by the archive's character set) kept.
static void UpperCase(char* text, int charSet) {
  // Changes the text in place.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
    if (IsLeadByte(*p, charSet) && p[1] != 0) {
      ++p;
    } else if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<unsigned char>(*p - 'a' + 'A');
    }
  }
}

static void CopyName(char* out, const unsigned char* name, uint32_t bytes) {
  uint32_t i = 0;
  // Stops at bytes, at 259 bytes, or at a zero; out needs 260 bytes.
  for (; i < bytes && i < 259 && name[i] != 0; ++i) out[i] = static_cast<char>(name[i]);
  out[i] = 0;
}

static void ReportDots(FindFileInfo* info, const char* name) {
  if (info == nullptr) return;
  // "." and ".." are reported as folders, with every other field zero.
  memset(info, 0, sizeof(*info));
  strcpy(info->name, name);
  info->isDirectory = 1;
}

// The listing item at index, if it exists and matches: 1 match, 0 no match, −1 past the end.
static int TryItem(ArchiveSearch* search, uint32_t index, FindFileInfo* info) {
  // Index 0 is ".", 1 is "..", and 2 onward is entry index−2. The root has no "..".
  // ArchiveWildcardMatch returns 0 for a match. The upper-case name is matched, but the original
  // name is reported.
  const ArchiveContext* context = search->context;
  const unsigned char* dir = ArchiveDirRecord(context, search->folder);
  if (dir == nullptr) return -1;
  if (index < 2) {
    if (index == 1 && ArchiveRead32(dir + 4) == kArchiveNoParent) return 0;
    const char* dots = index == 0 ? "." : "..";
    if (ArchiveWildcardMatch(dots, search->pattern, context) != 0) return 0;
    ReportDots(info, dots);
    return 1;
  }
  const unsigned char* raw = ArchiveEntryAt(context, dir, index - 2);
  if (raw == nullptr) return -1;
  ArchiveEntryFields entry;
  ArchiveDecodeEntry(context, raw, &entry);
  ArchiveNameView view;
  // An entry whose name cannot be read is skipped, not taken as the end.
  if (!ArchiveNameAt(context, entry.nameOffset, &view)) return 0;
  char upper[260];
  CopyName(upper, view.upper, view.units * 4);
  if (ArchiveWildcardMatch(upper, search->pattern, context) != 0) return 0;
  if (info != nullptr) {
    memset(info, 0, sizeof(*info));
    CopyName(info->name, view.original, view.units * 4);
    info->isDirectory = (entry.attributes & kArchiveFolderBit) ? 1 : 0;
    info->sizeLow = info->isDirectory ? 0 : entry.size;
    FileTimeToDateTime(entry.created, &info->created);
    FileTimeToDateTime(entry.lastWritten, &info->lastWritten);
  }
  return 1;
}

static int NextMatch(ArchiveSearch* search, FindFileInfo* info) {
  // Scans on from search->index and leaves it on the item found; the caller steps past it. At the
  // end, -1 is returned and the index is unchanged.
  for (uint32_t index = search->index;; ++index) {
    const int found = TryItem(search, index, info);
    if (found < 0) return -1;
    if (found > 0) {
      search->index = index;
      return 0;
    }
  }
}

ArchiveSearch* ArchiveFindFirst(ArchiveContext* context, const char* pattern, FindFileInfo* info) {
  if (pattern == nullptr) return nullptr;
  ArchiveSearch* search =
      static_cast<ArchiveSearch*>(TrackedAllocZeroed(sizeof(ArchiveSearch), "", 0));
  if (search == nullptr) return nullptr;
  search->context = context;
  search->folder = context->currentDir;
  // A colon also splits the folder part from the name pattern here.
  const long cut = LastSeparator(pattern, context->charSet, true);
  const char* namePattern = pattern + cut + 1;
  // "data\*.png" walks "DATA\" from currentDir and matches "*.PNG". A name pattern of 256 bytes or
  // more, a folder part of 1024 or more, a failed walk or no match at all frees the search and
  // returns null.
  bool ok = strlen(namePattern) < sizeof(search->pattern);
  if (ok && cut >= 0) {
    char folder[1024];
    ok = static_cast<size_t>(cut) + 1 < sizeof(folder);
    if (ok) {
      memcpy(folder, pattern, static_cast<size_t>(cut) + 1);
      folder[cut + 1] = 0;
      UpperCase(folder, context->charSet);
      ok = WalkFolders(context, &search->folder, folder, static_cast<size_t>(cut) + 1) == 0;
    }
  }
  if (ok) {
    strcpy(search->pattern, namePattern);
    UpperCase(search->pattern, context->charSet);
    search->index = 0;
    ok = NextMatch(search, info) == 0;
  }
  if (!ok) {
    TrackedFree(search);
    return nullptr;
  }
  // Steps past the item just reported, so ArchiveFindNext resumes after it.
  ++search->index;
  return search;
}

int ArchiveFindNext(ArchiveSearch* search, FindFileInfo* info) {
  // Returns -1 when nothing further matches. The search stays allocated until its owner frees it.
  if (NextMatch(search, info) != 0) return -1;
  ++search->index;
  return 0;
}

}  // namespace LmLib
