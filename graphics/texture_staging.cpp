// The pool of system-memory textures that default-pool textures are filled through, kept
// between uploads so that loading many graphics does not create and destroy textures each time.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/texture_set.h"

namespace LmLib {

namespace {

// Keeps a table of system-memory dynamic textures, allocated on first use and keyed by width,
// height, level count and kind. AcquireStagingTexture returns the index of an idle matching entry.
// Failing that, it fills a free slot, or replaces the idle entry with the lowest use count. The
// caller gets the texture with StagingTexture and must give the index back with
// ReleaseStagingTexture. ReleaseStagingTextures drops only the device textures and keeps the
// entries, so RecreateStagingTextures can remake them, and FreeStagingPool also frees the table.
constexpr int kStagingEntries = 2048;
constexpr int kMaxBusyMatches = 16;

// inUse marks a filled slot, busy covers the time between acquire and release, and useCount counts
// how often the entry was handed out.
struct StagingEntry {
  uint8_t inUse, busy;
  uint16_t width, height;
  uint8_t levels, kind;
  uint32_t useCount;
  DevTexture* texture;
};

// Allocated on first use so the library's static data stays small.
StagingEntry* Pool = nullptr;

bool EnsurePool() {
  if (!Pool)
    Pool = static_cast<StagingEntry*>(
        TrackedAllocZeroed(sizeof(StagingEntry) * kStagingEntries, "", 0));
  return Pool != nullptr;
}

int CreateEntryTexture(StagingEntry* e) {
  if (DevSucceeded(DevCreateTexture(e->width, e->height, e->levels, kUsageDynamic,
                                    DeviceFormats.kind[e->kind], kPoolSystemMem, &e->texture)))
    return 0;
  e->texture = nullptr;
  LogAdd("メモリテクスチャの作成に失敗しました\n");
  return -1;
}

}  // namespace

int AcquireStagingTexture(int width, int height, int levels, int kind) {
  if (!EnsurePool()) return -1;
  int busyMatches = 0;
  for (int i = 0; i < kStagingEntries; i++) {
    StagingEntry* e = &Pool[i];
    if (!e->inUse || e->width != width || e->height != height || e->levels != levels ||
        e->kind != kind)
      continue;
    if (!e->busy) {
      e->busy = 1;
      e->useCount++;
      return i;
    }
    // After 16 matching entries all found busy, it returns -1 rather than making another copy;
    // WriteTile then sleeps and retries.
    if (++busyMatches >= kMaxBusyMatches) return -1;
  }
  int slot = -1;
  for (int i = 0; i < kStagingEntries && slot < 0; i++)
    if (!Pool[i].inUse) slot = i;
  if (slot < 0) {
    for (int i = 0; i < kStagingEntries; i++)
      if (!Pool[i].busy && (slot < 0 || Pool[i].useCount <= Pool[slot].useCount)) slot = i;
    if (slot < 0) return -1;
    if (Pool[slot].texture) DevRelease(Pool[slot].texture);
    // The evicted entry's texture is released, and the slot is zeroed before reuse.
    memset(&Pool[slot], 0, sizeof(StagingEntry));
  }
  StagingEntry* e = &Pool[slot];
  e->width = (uint16_t)width;
  e->height = (uint16_t)height;
  e->levels = (uint8_t)levels;
  e->kind = (uint8_t)kind;
  if (CreateEntryTexture(e) < 0) {
    // A failed creation leaves the slot empty rather than half filled.
    memset(e, 0, sizeof(*e));
    return -1;
  }
  e->inUse = 1;
  e->busy = 1;
  e->useCount = 1;
  return slot;
}

DevTexture* StagingTexture(int index) {
  return Pool && index >= 0 && index < kStagingEntries ? Pool[index].texture : nullptr;
}

void ReleaseStagingTexture(int index) {
  if (Pool && index >= 0 && index < kStagingEntries) Pool[index].busy = 0;
}

void ReleaseStagingTextures() {
  if (!Pool) return;
  for (int i = 0; i < kStagingEntries; i++)
    if (Pool[i].texture) {
      DevRelease(Pool[i].texture);
      Pool[i].texture = nullptr;
    }
}

void RecreateStagingTextures() {
  if (!Pool) return;
  for (int i = 0; i < kStagingEntries; i++) {
    StagingEntry* e = &Pool[i];
    // Entries whose texture cannot be remade are dropped from the pool.
    if (e->inUse && !e->texture && CreateEntryTexture(e) < 0) memset(e, 0, sizeof(*e));
  }
}

void FreeStagingPool() {
  ReleaseStagingTextures();
  TrackedFree(Pool);
  Pool = nullptr;
}

}  // namespace LmLib
