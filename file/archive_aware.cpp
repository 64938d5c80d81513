// The archive-aware stream set: the open-file table and the twelve operations.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "file/archive_layer.h"
#include "file/native_stream.h"
#include "platform/directory.h"

namespace LmLib {

namespace {

// One open stream: inArchive picks whether native or archived is in use, and archiveSlot names the
// registry slot handed to ReleaseArchive when an archived stream closes.
struct OpenFile {
  int inArchive;
  StreamHandle native;
  int archiveSlot;
  ArchivedStream archived;
};

// One listing: either a native find handle or an archive search, plus the slot released at
// FindClose. The struct's own address is the FindHandle given to callers.
struct LayerSearch {
  int inArchive;
  int archiveSlot;
  FindHandle native;
  ArchiveSearch* archived;
};

// Indexed by the handle's low 28 bits; null marks a free slot. openCount counts the non-null
// slots, and open and close change both only while holding the layer lock.
OpenFile* openFiles[kOpenFileSlots];
int openCount = 0;

OpenFile* FileOf(StreamHandle handle) {
  // A handle must carry all of kLayerHandleBits; then its low 28 bits are the slot. Slot 3 comes
  // back as 3 | kLayerHandleBits, and an out-of-range or empty slot gives null.
  if ((handle & kLayerHandleBits) != kLayerHandleBits) return nullptr;
  const uint32_t slot = static_cast<uint32_t>(handle & 0x0FFFFFFFu);
  return slot < static_cast<uint32_t>(kOpenFileSlots) ? openFiles[slot] : nullptr;
}

bool OpenInArchive(OpenFile* file, const char* path, int async) {
  char inner[1024];
  int slot = -1;
  // On failure the fields are reset, so the caller frees a record that points at neither store.
  if (MapPathToArchive(path, &slot, inner) != 0) return false;
  file->inArchive = 1;
  file->archiveSlot = slot;
  if (ArchivedOpen(&file->archived, &ArchiveRegistry[slot]->context, inner, async) != 0) {
    ReleaseArchive(slot);
    file->inArchive = 0;
    file->archiveSlot = -1;
    return false;
  }
  return true;
}

// 1 opened, 0 failed. In the default order an archive found for the path is final: the disk is
// not tried for a file the archive lacks.
int OpenDefaultOrder(OpenFile* file, const char* path, int useCache, int async) {
  char inner[1024];
  int slot = -1;
  if (MapPathToArchive(path, &slot, inner) == 0) {
    file->inArchive = 1;
    file->archiveSlot = slot;
    if (ArchivedOpen(&file->archived, &ArchiveRegistry[slot]->context, inner, async) == 0) return 1;
    // The slot is released here; the caller then frees the record without calling close.
    ReleaseArchive(slot);
    return 0;
  }
  file->native = NativeOpen(path, useCache, 1, async);
  return file->native != 0 ? 1 : 0;
}

int OpenLooseFirst(OpenFile* file, const char* path, int useCache, int async) {
  // The disk is tried first, and the archive is tried only when NativeOpen returns 0.
  file->native = NativeOpen(path, useCache, 1, async);
  if (file->native != 0) return 1;
  return OpenInArchive(file, path, async) ? 1 : 0;
}

}  // namespace

// A setting: values of 0 or less, or of kOpenFileSlots or more, mean the whole table.
int OpenFileLimit = kOpenFileSlots;

int ArchiveAwareOpenCount() { return openCount; }

// Returns slot | kLayerHandleBits, or 0 for a null path, a full table, no memory or a failed open.
// The third parameter is not used.
StreamHandle ArchiveAwareOpen(const char* path, int useCache, int unused, int async) {
  if (path == nullptr) return 0;
  ArchiveLayerStart();
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  // For example, OpenFileLimit 0 or 500 (when the table is smaller) gives kOpenFileSlots.
  const int limit =
      OpenFileLimit > 0 && OpenFileLimit < kOpenFileSlots ? OpenFileLimit : kOpenFileSlots;
  if (openCount >= limit) {
    PlatformLockLeave(lock);
    LogAdd("同時に開けるファイルの数が限界を超えました\n");
    return 0;
  }
  int slot = 0;
  while (openFiles[slot] != nullptr) ++slot;
  OpenFile* file = static_cast<OpenFile*>(TrackedAllocZeroed(sizeof(OpenFile), "", 0));
  if (file == nullptr) {
    PlatformLockLeave(lock);
    LogAdd("ファイルの情報を格納するメモリの確保に失敗しました\n");
    return 0;
  }
  // Zeroed memory would leave slot 0, which is a real registry slot.
  file->archiveSlot = -1;
  const int opened = LooseFilesFirst ? OpenLooseFirst(file, path, useCache, async)
                                     : OpenDefaultOrder(file, path, useCache, async);
  if (!opened) {
    TrackedFree(file);
    PlatformLockLeave(lock);
    return 0;
  }
  // The slot is filled only after a successful open, so FileOf never sees a half-built record.
  openFiles[slot] = file;
  ++openCount;
  PlatformLockLeave(lock);
  return static_cast<StreamHandle>(static_cast<uint32_t>(slot) | kLayerHandleBits);
}

// Returns -1 for a handle that FileOf rejects, else 0 after closing and freeing the record.
int ArchiveAwareClose(StreamHandle handle) {
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  OpenFile* file = FileOf(handle);
  if (file == nullptr) {
    PlatformLockLeave(lock);
    return -1;
  }
  if (file->inArchive) {
    ReleaseArchive(file->archiveSlot);
    ArchivedClose(&file->archived);
  } else {
    NativeClose(file->native);
  }
  TrackedFree(file);
  // FileOf has already checked this handle, so its low bits are a valid slot.
  openFiles[handle & 0x0FFFFFFFu] = nullptr;
  --openCount;
  PlatformLockLeave(lock);
  return 0;
}

int ArchiveAwareTell(StreamHandle handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (!file->inArchive) return NativeTell(file->native);
  // Any asynchronous read still pending is completed first, so the position is current. A damaged
  // stream reports -1.
  ArchivedFinishPending(&file->archived, true);
  if (file->archived.damaged) return -1;
  return static_cast<int>(file->archived.position);
}

int ArchiveAwareSeek(StreamHandle handle, int offset, int origin) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (!file->inArchive) return NativeSeek(file->native, offset, origin);
  return ArchivedSeek(&file->archived, offset, origin);
}

size_t ArchiveAwareRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle) {
  OpenFile* file = FileOf(handle);
  // An empty slot reads nothing: a count of −1 would read as a huge number of elements.
  if (file == nullptr || elementSize == 0 || count == 0) return 0;
  if (!file->inArchive) return NativeRead(buffer, elementSize, count, file->native);
  ArchivedStream* state = &file->archived;
  ArchivedFinishPending(state, true);
  // Whole elements only, as the native reader does: a partial element is left unread rather
  // than consumed and dropped.
  const uint32_t remaining = state->fields.size - state->position;
  // For example, 10 bytes left and elementSize 4 give count 2, and 2 bytes stay unread.
  if (count > remaining / elementSize) count = remaining / elementSize;
  // Less than one element left: the stream is marked at its end and nothing is read.
  if (count == 0 && remaining > 0) {
    state->eof = 1;
    return 0;
  }
  // A short ArchivedRead is rounded down to whole elements.
  return ArchivedRead(state, buffer, static_cast<uint32_t>(count * elementSize)) / elementSize;
}

int ArchiveAwareEof(StreamHandle handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (!file->inArchive) return NativeEof(file->native);
  ArchivedFinishPending(&file->archived, true);
  // For an archived stream: -1 at the end, 0 otherwise.
  return file->archived.eof ? -1 : 0;
}

int ArchiveAwareIsIdle(StreamHandle handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (!file->inArchive) return NativeIsIdle(file->native);
  return ArchivedIsIdle(&file->archived);
}

int ArchiveAwareChangeDirectory(const char* path) {
  // Only the process's current directory changes; no archive's currentDir is touched. Always
  // returns 0.
  PlatformSetCurrentDirectory(path);
  return 0;
}

int ArchiveAwareGetDirectory(char* buffer) {
  // The buffer must hold 256 bytes; on failure it gets an empty string. Always returns 0.
  if (PlatformGetCurrentDirectory(buffer, 256) == 0) buffer[0] = 0;
  return 0;
}

// Returns -1 for a null pattern, no memory, or a first search that finds nothing. A pattern mapped
// into an archive searches the archive; any other goes to the native search.
FindHandle ArchiveAwareFindFirst(const char* pattern, FindFileInfo* info) {
  if (pattern == nullptr) return -1;
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  LayerSearch* search = static_cast<LayerSearch*>(TrackedAllocZeroed(sizeof(LayerSearch), "", 0));
  if (search == nullptr) {
    PlatformLockLeave(lock);
    return -1;
  }
  char inner[1024];
  int slot = -1;
  bool ok;
  if (MapPathToArchive(pattern, &slot, inner) == 0) {
    search->inArchive = 1;
    search->archiveSlot = slot;
    search->archived = ArchiveFindFirst(&ArchiveRegistry[slot]->context, inner, info);
    ok = search->archived != nullptr;
    if (!ok) ReleaseArchive(slot);
  } else {
    search->native = NativeFindFirst(pattern, info);
    ok = search->native != -1;
  }
  if (!ok) TrackedFree(search);
  PlatformLockLeave(lock);
  return ok ? reinterpret_cast<FindHandle>(search) : -1;
}

int ArchiveAwareFindNext(FindHandle handle, FindFileInfo* info) {
  // Runs without the layer lock; 0 and -1 are rejected as handles.
  if (handle == -1 || handle == 0) return -1;
  LayerSearch* search = reinterpret_cast<LayerSearch*>(handle);
  if (search->inArchive) return ArchiveFindNext(search->archived, info);
  return NativeFindNext(search->native, info);
}

int ArchiveAwareFindClose(FindHandle handle) {
  if (handle == -1 || handle == 0) return -1;
  LayerSearch* search = reinterpret_cast<LayerSearch*>(handle);
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  if (search->inArchive) {
    // The archive search's memory comes from TrackedAllocZeroed in ArchiveFindFirst, so it is
    // freed here.
    TrackedFree(search->archived);
    ReleaseArchive(search->archiveSlot);
  } else {
    NativeFindClose(search->native);
  }
  TrackedFree(search);
  PlatformLockLeave(lock);
  return 0;
}

// Filled in the member order of StreamFunctions.
const StreamFunctions ArchiveAwareStreamFunctions = {
    ArchiveAwareOpen,         ArchiveAwareClose,
    ArchiveAwareTell,         ArchiveAwareSeek,
    ArchiveAwareRead,         ArchiveAwareEof,
    ArchiveAwareIsIdle,       ArchiveAwareChangeDirectory,
    ArchiveAwareGetDirectory, ArchiveAwareFindFirst,
    ArchiveAwareFindNext,     ArchiveAwareFindClose,
};

}  // namespace LmLib
