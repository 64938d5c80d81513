// The registry of open archives, the path-to-archive mapping and its cache, and the layer's life.
#include <cstring>

#include "core/memory.h"
#include "core/text.h"
#include "file/archive_layer.h"
#include "file/path.h"
#include "platform/directory.h"

namespace LmLib {

char ArchiveExtension[16] = "LMA";
int UseArchiveKey = 0;
char ArchiveKeyString[256] = "";
int LooseFilesFirst = 0;

ArchiveRecord* ArchiveRegistry[kArchiveRegistrySlots];
int ArchiveRegistryUsed = 0;

// Initialised lazily by ArchiveLayerLock.
static PlatformLock layerLock;
static int layerStarted = 0;

// Caches the last archive found by MapPathToArchive: its path, the length of the folder prefix it
// stands for, and its registry slot as a hint. prefixLength 0 means the cache is empty.
struct MappingCache {
  char archivePath[1024];
  uint32_t prefixLength;
  int slot;
};
static MappingCache mapping;

PlatformLock* ArchiveLayerLock() {
  if (!layerLock.ready) PlatformLockInit(&layerLock);
  return &layerLock;
}

// The slot must be occupied; this closes the archive regardless of its reference count.
static void CloseSlot(int slot) {
  ArchiveClose(&ArchiveRegistry[slot]->context);
  TrackedFree(ArchiveRegistry[slot]);
  ArchiveRegistry[slot] = nullptr;
  --ArchiveRegistryUsed;
}

// Closes every archive whose references have all been given back; archives still referenced stay
// open.
void SweepArchives() {
  for (int slot = 0; slot < kArchiveRegistrySlots; ++slot) {
    if (ArchiveRegistry[slot] != nullptr && ArchiveRegistry[slot]->referenceCount <= 0) {
      CloseSlot(slot);
    }
  }
}

// Returns −1 when already started; archives left unreferenced from earlier use are closed first.
int ArchiveLayerStart() {
  if (layerStarted) return -1;
  PlatformLockEnter(ArchiveLayerLock());
  SweepArchives();
  layerStarted = 1;
  PlatformLockLeave(&layerLock);
  return 0;
}

// Also clears the mapping cache, so no slot hint outlives the registry entries it referred to.
int ArchiveLayerEnd() {
  if (!layerStarted) return -1;
  PlatformLockEnter(&layerLock);
  SweepArchives();
  ResetArchiveMapping();
  layerStarted = 0;
  PlatformLockLeave(&layerLock);
  PlatformLockTerm(&layerLock);
  return 0;
}

// Returns a slot holding one more reference, or −1. The hint is tried first, then every slot by
// exact, case-sensitive path. Only an unregistered path opens a new archive, after a sweep when
// all slots are taken.
int AcquireArchive(int hint, const char* archivePath) {
  if (strlen(archivePath) >= sizeof(ArchiveRecord::path)) return -1;
  if (hint >= 0 && hint < kArchiveRegistrySlots && ArchiveRegistry[hint] != nullptr &&
      strcmp(ArchiveRegistry[hint]->path, archivePath) == 0) {
    ++ArchiveRegistry[hint]->referenceCount;
    return hint;
  }
  for (int slot = 0; slot < kArchiveRegistrySlots; ++slot) {
    if (ArchiveRegistry[slot] != nullptr && strcmp(ArchiveRegistry[slot]->path, archivePath) == 0) {
      ++ArchiveRegistry[slot]->referenceCount;
      return slot;
    }
  }
  if (ArchiveRegistryUsed >= kArchiveRegistrySlots) SweepArchives();
  if (ArchiveRegistryUsed >= kArchiveRegistrySlots) return -1;
  int slot = 0;
  while (ArchiveRegistry[slot] != nullptr) ++slot;
  ArchiveContext context;
  ArchiveInitContext(&context);
  // A failed open is not remembered; each later lookup of the same path tries to open it again.
  if (ArchiveOpenFile(&context, archivePath, UseArchiveKey ? ArchiveKeyString : nullptr) != 0) {
    return -1;
  }
  ArchiveRecord* record = static_cast<ArchiveRecord*>(TrackedAlloc(sizeof(ArchiveRecord), "", 0));
  if (record == nullptr) {
    ArchiveClose(&context);
    return -1;
  }
  record->context = context;
  memcpy(record->path, archivePath, strlen(archivePath) + 1);
  record->referenceCount = 1;
  ArchiveRegistry[slot] = record;
  ++ArchiveRegistryUsed;
  return slot;
}

// Never closes anything; an archive at zero references stays open until SweepArchives.
void ReleaseArchive(int slot) {
  if (slot < 0 || slot >= kArchiveRegistrySlots || ArchiveRegistry[slot] == nullptr) return;
  if (ArchiveRegistry[slot]->referenceCount > 0) --ArchiveRegistry[slot]->referenceCount;
}

// Zeroing prefixLength disables the cache until the next successful search.
void ResetArchiveMapping() { memset(&mapping, 0, sizeof(mapping)); }

// An empty current directory is used when the platform call returns 0.
int ArchiveFullPath(const char* path, char* out) {
  char current[1024];
  if (PlatformGetCurrentDirectory(current, sizeof(current)) == 0) current[0] = 0;
  return MakeAbsolutePathBounded(path, out, 1024, current, 1);
}

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Skips the prefix and the separator after it; full[prefixLength] must be a separator.
static void CopyInner(const char* full, uint32_t prefixLength, char* inner) {
  const char* rest = full + prefixLength + 1;
  memcpy(inner, rest, strlen(rest) + 1);
}

// Tries each folder on the path, shortest first, with the extension appended. Example: for
// "C:\GAME\DATA\IMG\A.PNG" it tries "C:.LMA", "C:\GAME.LMA", then "C:\GAME\DATA.LMA". If that one
// opens, inner is "IMG\A.PNG". The last component "A.PNG" is never tried.
int MapPathToArchive(const char* path, int* slot, char* inner) {
  char full[1024];
  if (ArchiveFullPath(path, full) != 0) return -1;
  const uint32_t cached = mapping.prefixLength;
  // The prefix must be followed by a separator, so a cache for "C:\GAME\DATA" does not serve
  // "C:\GAME\DATAX\...". A hit still takes a reference and reopens the archive if it was swept. If
  // that fails, the result is −1 with no fresh search.
  if (cached > 0 && strncmp(full, mapping.archivePath, cached) == 0 && IsSeparator(full[cached])) {
    const int found = AcquireArchive(mapping.slot, mapping.archivePath);
    if (found < 0) return -1;
    mapping.slot = found;
    *slot = found;
    CopyInner(full, cached, inner);
    return 0;
  }
  const int charSet = LibraryCharSet();
  const size_t extension = strlen(ArchiveExtension);
  // A path beginning with two separators skips both, so the first candidate is not an empty name.
  uint32_t i = (IsSeparator(full[0]) && IsSeparator(full[1])) ? 2 : 0;
  for (;;) {
    const uint32_t start = i;
    while (full[i] != 0 && !IsSeparator(full[i])) {
      i += (IsLeadByte(static_cast<unsigned char>(full[i]), charSet) && full[i + 1] != 0) ? 2 : 1;
    }
    // The last component names the file itself and is never tried as an archive.
    if (full[i] == 0 || i == start) return -1;
    char candidate[1024];
    // Makes room for the dot, the extension and its terminator.
    if (i + 1 + extension >= sizeof(candidate)) return -1;
    memcpy(candidate, full, i);
    candidate[i] = '.';
    memcpy(candidate + i + 1, ArchiveExtension, extension + 1);
    const int found = AcquireArchive(-1, candidate);
    if (found >= 0) {
      memcpy(mapping.archivePath, candidate, strlen(candidate) + 1);
      mapping.prefixLength = i;
      mapping.slot = found;
      *slot = found;
      CopyInner(full, i, inner);
      return 0;
    }
    // Steps past the separator to the next component.
    ++i;
  }
}

}  // namespace LmLib
