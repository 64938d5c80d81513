// The record a graphic's pixels are fetched from again after the device was rebuilt, and the
// restore pass that refills every graphic.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "file/async_loader.h"
#include "file/path.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"

namespace LmLib {

void (*GraphicsRestoreCallback)() = nullptr;

namespace {

// The pointer is cleared before the count drops. Blocks shared through SetRestoreSource's
// shareFrom are freed only when the last graphic lets go.
void DropRestoreSource(GraphicRecord* g) {
  RestoreSource* s = g->restoreSource;
  g->restoreSource = nullptr;
  if (s && --s->refCount <= 0) TrackedFree(s);
}

// One block: the header, then the file name, the image copies with their pixels and the
// memory copies. Returns null on failure (logged by the caller).
RestoreSource* AllocSource(uint64_t dataBytes) {
  uint64_t size = sizeof(RestoreSource) + dataBytes;
  // The allocator takes a 32-bit size, so anything over 2^31-1 bytes fails here.
  if (size > 0x7FFFFFFF) return nullptr;
  // Zeroed memory leaves every source pointer that is not filled in null.
  auto* s = static_cast<RestoreSource*>(TrackedAllocZeroed((uint32_t)size, "", 0));
  // Each new block starts with one owner.
  if (s) s->refCount = 1;
  return s;
}

// Rounds up to a multiple of 16: 17 gives 32, and 16 stays 16.
uint64_t Align(uint64_t n) { return (n + 15) & ~uint64_t(15); }

BaseImage* CopyImageInto(unsigned char** at, const BaseImage* image) {
  // The image header is copied first, then its pixels at the next 16-byte boundary. The copy's
  // pixel pointer is moved onto them and the cursor is advanced past both.
  auto* copy = reinterpret_cast<BaseImage*>(*at);
  *copy = *image;
  *at += Align(sizeof(BaseImage));
  uint32_t bytes = BaseImageDataSize(image);
  copy->pixels = *at;
  memcpy(*at, image->pixels, bytes);
  *at += Align(bytes);
  return copy;
}

RestoreSource* MakeFromFile(const char* fileName) {
  char path[260];
  RestoreSource* s = nullptr;
  // The absolute path is stored, so a later restore does not depend on the current directory.
  if (MakeAbsolutePath(fileName, path, nullptr) == 0) s = AllocSource(strlen(path) + 1);
  if (!s) {
    LogAdd("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
    return nullptr;
  }
  s->fileName = reinterpret_cast<char*>(s + 1);
  strcpy(s->fileName, path);
  return s;
}

RestoreSource* MakeFromMemory(const void* memory, int size, const void* alpha, int alphaSize) {
  if (size < 0 || alphaSize < 0) return nullptr;
  // The alpha data starts at the 16-byte boundary after the main data, which is why only the main
  // size is aligned.
  RestoreSource* s = AllocSource(Align((uint64_t)size) + (alpha ? (uint64_t)alphaSize : 0));
  if (!s) {
    LogAdd("転送する画像データを保存するメモリ領域の確保に失敗しました\n");
    return nullptr;
  }
  auto* at = reinterpret_cast<unsigned char*>(s + 1);
  s->memory = at;
  s->memorySize = size;
  memcpy(at, memory, (size_t)size);
  if (alpha) {
    s->alphaMemory = at + Align((uint64_t)size);
    s->alphaMemorySize = alphaSize;
    memcpy(s->alphaMemory, alpha, (size_t)alphaSize);
  }
  return s;
}

RestoreSource* MakeFromImages(const BaseImage* image, const BaseImage* alpha) {
  uint64_t bytes = 16 + Align(sizeof(BaseImage)) + Align(BaseImageDataSize(image));
  if (alpha) bytes += Align(sizeof(BaseImage)) + Align(BaseImageDataSize(alpha));
  RestoreSource* s = AllocSource(bytes);
  if (!s) {
    LogAdd("転送する基本イメージを保存するメモリ領域の確保に失敗しました\n");
    return nullptr;
  }
  auto* at = reinterpret_cast<unsigned char*>(s + 1);
  at += Align(sizeof(RestoreSource)) - sizeof(RestoreSource);
  s->image = CopyImageInto(&at, image);
  if (alpha) s->alphaImage = CopyImageInto(&at, alpha);
  return s;
}

}  // namespace

int SetRestoreSource(int keepNone, int handle, const char* fileName, const void* memory,
                     int memorySize, const void* alphaMemory, int alphaMemorySize,
                     const BaseImage* image, const BaseImage* alphaImage, int mirror,
                     int shareFrom) {
  GraphicRecord* g = GraphicCheckManaged(handle);
  if (!g) return -1;
  // Any old source is dropped first. On a failed copy the graphic is left with no source and -1.
  DropRestoreSource(g);
  if (keepNone) return 0;
  GraphicRecord* from = shareFrom >= 0 ? GraphicCheckManaged(shareFrom) : nullptr;
  bool anySource = fileName || memory || image;
  if (from) {
    // A graphic shown from another one's textures is refilled from that graphic's source.
    if ((g->restoreSource = from->restoreSource) != nullptr) g->restoreSource->refCount++;
    return 0;
  }
  if (!anySource) return 0;
  // When several sources are given, a file name wins over memory and memory over images.
  RestoreSource* s = fileName ? MakeFromFile(fileName)
                     : memory ? MakeFromMemory(memory, memorySize, alphaMemory, alphaMemorySize)
                              : MakeFromImages(image, alphaImage);
  if (!s) return -1;
  s->mirror = mirror;
  g->restoreSource = s;
  return 0;
}

int RestoreGraphics() {
  int saved = AsyncLoadSetting;
  // Asynchronous loading is switched off while restoring, so every reload finishes before the
  // restore returns. The previous value is put back afterwards.
  AsyncLoadSetting = 0;
  // An application callback replaces the built-in pass entirely.
  if (GraphicsRestoreCallback)
    GraphicsRestoreCallback();
  else
    RestoreAllGraphics();
  // Software images (soft image handles, software-path sets) live in main memory and come
  // through a rebuild untouched: only fonts have anything to make again.
  // Fonts are made again: their cache textures came back empty.
  if (GraphicsHooks.recreateFonts) GraphicsHooks.recreateFonts();
  AsyncLoadSetting = saved;
  return 0;
}

namespace {

// The last decoded source is kept so that consecutive graphics with the same source, such as
// derived graphics sharing one record, are decoded once.
struct LastLoad {
  int kind;  // 0 none, 1 file, 2 memory
  char fileName[260];
  const void* memory;
  const void* alphaMemory;
  int mirror;
  int ok;
  int hasAlpha;
  BaseImage image, alpha;
};

void ReleaseLast(LastLoad* last) {
  if (last->ok) {
    ReleaseBaseImage(&last->image);
    if (last->hasAlpha) ReleaseBaseImage(&last->alpha);
  }
  // Zeroing after release keeps fileName terminated for the strncpy in LoadForRestore.
  memset(last, 0, sizeof(*last));
}

bool SameAsLast(const LastLoad* last, const RestoreSource* s) {
  if (!last->ok || last->mirror != s->mirror) return false;
  if (s->fileName) return last->kind == 1 && strcmp(last->fileName, s->fileName) == 0;
  // Memory sources are matched by the address of the copied block, which is the same only when
  // graphics share one restore record.
  return last->kind == 2 && last->memory == s->memory && last->alphaMemory == s->alphaMemory;
}

bool LoadForRestore(LastLoad* last, const RestoreSource* s) {
  if (SameAsLast(last, s)) return true;
  ReleaseLast(last);
  LoaderSettings loader;
  MakeLoaderSettings(&loader);
  last->kind = s->fileName ? 1 : 2;
  if (s->fileName) strncpy(last->fileName, s->fileName, sizeof(last->fileName) - 1);
  last->memory = s->memory;
  last->alphaMemory = s->alphaMemory;
  last->mirror = s->mirror;
  int got = LoadBaseImageWithAlpha(&loader, s->fileName, s->memory, s->memorySize,
                                   s->fileName ? 0 : 1, s->alphaMemory, s->alphaMemorySize,
                                   s->fileName ? 0 : 1, &last->image, &last->alpha, s->mirror);
  // The inputs are recorded before loading, so a failed load is remembered with ok 0 and is tried
  // again next time.
  last->ok = got >= 0;
  last->hasAlpha = got == 0;
  return last->ok;
}

}  // namespace

int RestoreAllGraphics() {
  LogAdd("グラフィックを復帰します\n");
  LastLoad last;
  memset(&last, 0, sizeof(last));
  // The colour-key choice is read from the current settings, not from the settings the graphic was
  // made with.
  int colorKey = GraphicSettings.noTransparentColor == 0;
  if (GraphicTable.initialised && GraphicTable.count > 0) {
    for (int i = GraphicTable.lowestIndex; i <= GraphicTable.highestIndex; i++) {
      auto* g = reinterpret_cast<GraphicRecord*>(GraphicTable.slots[i]);
      if (!g || !g->restoreSource) continue;
      const RestoreSource* s = g->restoreSource;
      int handle = g->header.handle;
      if (s->image) {
        // Stored image copies need no decoding. transferX and transferY place a derived graphic's
        // part within the shared set.
        TransferImage(s->image, s->alphaImage, g->transferX, g->transferY, handle, colorKey, 0);
        continue;
      }
      if (!LoadForRestore(&last, s)) {
        if (s->fileName)
          LogAddFormat("ファイル:%s がロードできませんでした", s->fileName);
        else
          LogAddFormat("メモリからの画像データのローができませんでした");
        // A source that fails is logged and skipped, and the pass goes on with the next graphic.
        continue;
      }
      TransferImage(&last.image, last.hasAlpha ? &last.alpha : nullptr, g->transferX, g->transferY,
                    handle, colorKey, 0);
    }
  }
  ReleaseLast(&last);
  LogAdd("グラフィックの復帰が完了しました\n");
  return 0;
}

}  // namespace LmLib
