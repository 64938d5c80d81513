#pragma once
// The archive-aware stream set: a path is served from the file on disk or, when a folder on its
// way has an archive beside it ("data" → "data.LMA"), from inside that archive.
#include <cstdint>

#include "file/archive.h"
#include "file/stream.h"
#include "platform/lock.h"

namespace LmLib {

constexpr int kArchiveRegistrySlots = 4096;
constexpr int kOpenFileSlots = 32768;
constexpr uint32_t kLayerHandleBits = 0xF0000000u;

// Settings (the library never changes them).
extern char ArchiveExtension[16];   // "LMA"
extern int UseArchiveKey;           // 1: open archives with ArchiveKeyString
extern char ArchiveKeyString[256];  // empty by default
extern int LooseFilesFirst;         // 1: try the disk before the archive
// How many files may be open at once through the layer: kOpenFileSlots by default, never more.
extern int OpenFileLimit;

struct ArchiveRecord {
  int referenceCount;
  ArchiveContext context;
  char path[256];
};

// The state of one file read from an archive.
struct ArchivedStream {
  ArchiveContext* context;
  const unsigned char* entry;
  ArchiveEntryFields fields;
  unsigned char* plain;   // whole decompressed file (compressed entries)
  unsigned char* packed;  // compressed block while it is being read
  StreamHandle stream;    // this file's own native stream of the archive file
  int eof;
  uint32_t position;
  int async;
  int pending;  // 0 none, 1 compressed block being read, 2 stored data being read
  uint32_t pendingPosition;
  unsigned char* pendingBuffer;
  uint32_t pendingLength;
  // An asynchronously opened compressed entry whose block turned out damaged: the open could
  // not fail any more, so Tell and Seek fail and reads find nothing, as for a file that is gone.
  int damaged;
};

int ArchiveLayerStart();
int ArchiveLayerEnd();

// The layer's lock (created on first use), guarding the tables below.
PlatformLock* ArchiveLayerLock();
extern ArchiveRecord* ArchiveRegistry[kArchiveRegistrySlots];
extern int ArchiveRegistryUsed;

// Full path from the platform's current directory, upper-cased (out: 1024 bytes). 0 or −1.
int ArchiveFullPath(const char* path, char* out);
// Finds the archive standing for a folder of path. On success holds one reference on the slot
// and writes the path inside the archive to inner (1024 bytes). 0 or −1.
int MapPathToArchive(const char* path, int* slot, char* inner);
int AcquireArchive(int hint, const char* archivePath);
// Gives back one reference (never below 0); the archive stays open until a sweep.
void ReleaseArchive(int slot);
void SweepArchives();
// Forgets the cached mapping (tests, and after the current directory changes).
void ResetArchiveMapping();

// Archived stream operations; the context must stay open while the stream lives.
int ArchivedOpen(ArchivedStream* state, ArchiveContext* context, const char* inner, int async);
// The same for an entry already found (its bytes in the file table); folders fail.
int ArchivedOpenEntry(ArchivedStream* state, ArchiveContext* context, const unsigned char* entry,
                      int async);
int ArchivedClose(ArchivedStream* state);
uint32_t ArchivedRead(ArchivedStream* state, void* buffer, uint32_t bytes);
int ArchivedSeek(ArchivedStream* state, int offset, int origin);
// 1 when nothing is pending after one attempt to finish it.
int ArchivedIsIdle(ArchivedStream* state);
void ArchivedFinishPending(ArchivedStream* state, bool wait);

StreamHandle ArchiveAwareOpen(const char* path, int useCache, int unused, int async);
int ArchiveAwareClose(StreamHandle handle);
int ArchiveAwareTell(StreamHandle handle);
int ArchiveAwareSeek(StreamHandle handle, int offset, int origin);
size_t ArchiveAwareRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
int ArchiveAwareEof(StreamHandle handle);
int ArchiveAwareIsIdle(StreamHandle handle);
int ArchiveAwareChangeDirectory(const char* path);
int ArchiveAwareGetDirectory(char* buffer);
FindHandle ArchiveAwareFindFirst(const char* pattern, FindFileInfo* info);
int ArchiveAwareFindNext(FindHandle search, FindFileInfo* info);
int ArchiveAwareFindClose(FindHandle search);

extern const StreamFunctions ArchiveAwareStreamFunctions;

// Number of files open through the layer.
int ArchiveAwareOpenCount();

}  // namespace LmLib
