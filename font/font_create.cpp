// CreateFontToHandle: the platform font (made again taller when the face has leading, so the
// glyphs themselves are the size asked for), the glyph cell and the glyph cache.
#include <cstring>

#include "base/lifecycle.h"
#include "core/log_lines.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "font/font.h"
#include "font/font_platform.h"
#include "font/font_record.h"
#include "graphics/device/device_state.h"
#include "graphics/graphics_settings.h"

namespace LmLib {

namespace {

// Used only when the record has no face name.
const char kDefaultFace[] = "ＭＳ ゴシック";

// Weight is thickness times 100, so the default 6 gives 600. A named face is tried with the asked
// character set, then the default set, then Shift-JIS, keeping italic. The default face drops
// italic on its second try, and the third try passes no face at all.
void* MakePlatformFont(const FontRecord* f, int height) {
  int weight = f->thickness * 100;
  int charSet = PlatformCharSetOf(f->charSet);
  if (f->faceName[0]) {
    void* font = PlatformFontCreate(f->faceName, height, weight, f->italic, charSet);
    if (!font)
      font = PlatformFontCreate(f->faceName, height, weight, f->italic, kPlatformDefaultCharSet);
    if (!font)
      font = PlatformFontCreate(f->faceName, height, weight, f->italic, kPlatformShiftJisCharSet);
    if (!font) LogAdd("指定のフォントの作成に失敗しました\n");
    return font;
  }
  void* font = PlatformFontCreate(kDefaultFace, height, weight, f->italic, charSet);
  if (!font) font = PlatformFontCreate(kDefaultFace, height, weight, 0, kPlatformDefaultCharSet);
  if (!font) font = PlatformFontCreate(nullptr, height, weight, 0, charSet);
  if (!font) LogAdd("フォントの作成に失敗しました\n");
  return font;
}

int ReadMetrics(void* font, PlatformFontMetrics* m) {
  if (PlatformFontReadMetrics(font, m) == 0) return 0;
  LogAdd("ＤＣの取得に失敗しました\n");
  return -1;
}

// Creation's platform part: the platform font at the adjusted height, and its metrics.
void* CreateAdjustedFont(FontRecord* f, PlatformFontMetrics* m) {
  // The first font is made at the requested size; heightAdjust is cleared so a face without
  // leading ends with 0.
  void* font = MakePlatformFont(f, f->size);
  if (!font) return nullptr;
  if (ReadMetrics(font, m) < 0) {
    PlatformFontDelete(font);
    return nullptr;
  }
  f->heightAdjust = 0;
  if (m->internalLeading + m->externalLeading <= 0) return font;
  int height = AdjustedFontHeight(f->size, m->internalLeading, m->externalLeading, m->height);
  if (height == f->size) return font;
  // The reported height of the first font is kept so the remade font's growth can be recorded: 16
  // then 19 gives heightAdjust 3.
  int firstHeight = m->height;
  PlatformFontDelete(font);
  font = MakePlatformFont(f, height);
  // By this point the first font has been deleted, so a failed remake leaves no font at all.
  if (!font) return nullptr;
  if (ReadMetrics(font, m) < 0) {
    PlatformFontDelete(font);
    return nullptr;
  }
  f->heightAdjust = m->height - firstHeight;
  return font;
}

// Returns 0 when the texture cache is ready, -1 on a failure that ends creation, and 1 when the
// caller should fall back to the memory cache.
int SetUpTextureCache(FontRecord* f) {
  int capacity;
  ComputeTextureCache(f->cellSize, FontSystem.requestedCacheSize, &f->textureWidth,
                      &f->textureHeight, &capacity);
  f->capacity = capacity;
  f->rows = f->textureHeight / f->cellSize;
  f->textureLost = 1;
  int aa = (f->fontType & kFontAntialiasBit) != 0;
  const ColorFormat* format = ColorFormatForTextureKind(aa ? kTextureAlpha16 : kTextureAlphaTest16);
  if (!format) return 1;
  f->glyphFormat = *format;
  // An edged font's staging image is twice the texture width.
  f->stagingWidth = f->textureWidth * ((f->fontType & kFontEdgeBit) ? 2 : 1);
  f->stagingHeight = f->textureHeight;
  f->stagingPitch = f->stagingWidth * format->bytesPerPixel;
  f->staging = static_cast<uint8_t*>(
      TrackedAllocZeroed((uint32_t)f->stagingPitch * (uint32_t)f->stagingHeight, "", 0));
  if (!f->staging) {
    LogAdd("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
    return -1;
  }
  if (CreateCacheTexture(f) == 0) return 0;
  LogAdd("テクスチャ文字キャッシュの作成に失敗しました\n");
  TrackedFree(f->staging);
  f->staging = nullptr;
  return 1;  // the memory cache takes over
}

int SetUpMemoryCache(FontRecord* f) {
  f->useTexture = 0;
  // Type 0 stores 1 bit per pixel and any other type 8. The pitch rounds up to whole bytes: a cell
  // of 20 gives 3 bytes at 1 bit and 20 at 8 bits.
  f->memBits = f->fontType == 0 ? 1 : 8;
  f->capacity = ComputeMemoryCacheCapacity(f->cellSize, FontSystem.requestedCacheSize);
  f->rows = f->capacity;
  f->memPitch = (f->memBits * f->cellSize + 7) / 8;
  // Computed in 64 bits, so a size of 0x7FFFFFFF or more is refused instead of wrapping into a
  // small allocation.
  uint64_t bytes = (uint64_t)f->memPitch * f->cellSize * f->capacity;
  f->memCache = bytes < 0x7FFFFFFF
                    ? static_cast<uint8_t*>(TrackedAllocZeroed((uint32_t)bytes, "", 0))
                    : nullptr;
  if (!f->memCache) {
    LogAdd("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
    return -1;
  }
  ResetGlyphCache(f);
  return 0;
}

// -1 in a field means its default. The font type keeps only the edge and antialias bits, and a
// character set outside the known range falls back to the library's.
void ApplyDefaults(FontSettingsRecord* s) {
  if (s->size == -1) s->size = 16;
  if (s->thickness == -1) s->thickness = 6;
  if (s->fontType == -1) s->fontType = 0;
  if (s->charSet == -1) s->charSet = LibraryCharSet();
  // Any negative edge would give a negative cell; it means the default like -1 does.
  if (s->edgeSize < 0) s->edgeSize = 1;
  s->fontType &= kFontEdgeBit | kFontAntialiasBit;
  if (s->charSet < 0 || s->charSet > kCharSetGb2312) s->charSet = LibraryCharSet();
}

// call is the first member, so the MainThreadCall pointer handed to RunDelete can be cast back to
// the whole record.
struct DeleteCall {
  MainThreadCall call;
  int handle;
};
int RunDelete(MainThreadCall* call) {
  return HandleDelete(&FontTable, reinterpret_cast<DeleteCall*>(call)->handle);
}

// Unpacks in the order QueueFontCreation packs: the settings block, then the handle. The handle's
// asynchronous state is ended before a failed font is deleted, and that deletion is sent to the
// main thread.
void CreateOnWorker(AsyncRequest* q) {
  FontSettingsRecord s;
  memset(&s, 0, sizeof(s));
  int offset = 0;
  UnpackBlockInto(q, &offset, &s, (int)sizeof(s));
  int handle = UnpackInt(q, &offset);
  FontRecord* f = FontCheckManaged(handle);
  int result = f ? CreateFontBody(f, &s, 1) : -1;
  HandleAsyncEnd(&FontTable, handle);
  if (result < 0) {
    DeleteCall d = {{RunDelete, 0, 0}, handle};
    CallOnMainThread(&d.call);
  }
}

// Packs twice: the first pass with no request only measures the size to allocate, and the second
// pass writes.
int QueueFontCreation(const FontSettingsRecord* s, int handle) {
  int size = 0;
  PackBlock(nullptr, &size, s, (int)sizeof(*s));
  PackInt(nullptr, &size, handle);
  AsyncRequest* q = AsyncRequestAlloc(size);
  if (!q) return -1;
  int offset = 0;
  PackBlock(q, &offset, s, (int)sizeof(*s));
  PackInt(q, &offset, handle);
  q->callback = CreateOnWorker;
  return AsyncLoadQueue(q, &FontTable, handle);
}

}  // namespace

// The settings are copied, so defaults and forced bits never reach the caller's record.
int CreateFontBody(FontRecord* f, const FontSettingsRecord* settings, int onWorker) {
  (void)onWorker;
  if (LibraryEnding) return -1;
  FontSettingsRecord s = *settings;
  ApplyDefaults(&s);
  // Only an edge larger than 1 forces the edge bit; size 1 leaves the caller's choice.
  if (s.edgeSize > 1) s.fontType |= kFontEdgeBit;
  // Antialiasing is dropped on an 8-bit screen.
  if ((s.fontType & kFontAntialiasBit) && ScreenSettings.colorBits == 8)
    s.fontType &= ~kFontAntialiasBit;

  TextCopyBounded(f->faceName, s.faceName, (int)sizeof(f->faceName) - 1);
  f->size = s.size;
  f->thickness = s.thickness;
  f->fontType = s.fontType;
  f->edgeSize = s.edgeSize;
  f->italic = s.italic;
  f->charSet = s.charSet;
  f->spacing = 0;
  f->useTexture = Direct3DActive && !FontSystem.textureCacheOff;

  PlatformFontMetrics m;
  // A failure here returns before the record's previous platform font is touched.
  void* font = CreateAdjustedFont(f, &m);
  if (!font) return -1;
  int edged = (f->fontType & kFontEdgeBit) != 0;
  ComputeFontCell(m.maxCharWidth, m.height, f->edgeSize, edged, &f->cellSize, &f->cellHeight);
  f->ascent = m.ascent;
  // The glyph context is closed before the old platform font is deleted and replaced.
  CloseGlyphContext(f);
  if (f->platformFont) PlatformFontDelete(f->platformFont);
  f->platformFont = font;

  // A result of 1 falls through to the memory cache with useTexture still set; SetUpMemoryCache
  // clears it.
  if (f->useTexture) {
    int r = SetUpTextureCache(f);
    if (r < 0) return -1;
    if (r == 0) {
      f->lostFlag = nullptr;
      return 0;
    }
  }
  if (SetUpMemoryCache(f) < 0) return -1;
  f->lostFlag = nullptr;
  return 0;
}

int CreateFontHandle(const char* face, int size, int thickness, int fontType, int charSet,
                     int edgeSize, int italic, int handle, int asynchronous) {
  if (!FontTable.initialised) return -1;
  FontSettingsRecord s;
  memset(&s, 0, sizeof(s));
  if (face) TextCopyBounded(s.faceName, face, (int)sizeof(s.faceName) - 1);
  s.size = size;
  s.thickness = thickness;
  s.fontType = fontType;
  s.charSet = charSet;
  s.edgeSize = edgeSize;
  s.italic = italic;
  // A managed font already at this handle is deleted first, so HandleCreate can hand out the same
  // number again.
  if (handle != -1 && FontCheckManaged(handle)) DeleteFont(handle);
  int h = HandleCreate(&FontTable, handle);
  if (h < 0) return -1;
  // Only a call made off the async worker is queued; on the worker the font is built at once. A
  // queued handle is returned before its font exists, and a failed queue frees the handle.
  if (asynchronous && !OnAsyncWorker()) {
    if (QueueFontCreation(&s, h) < 0) {
      HandleDelete(&FontTable, h);
      return -1;
    }
    return h;
  }
  FontRecord* f = FontCheckManaged(h);
  // A failed synchronous creation frees the handle, so the caller gets -1 and no slot is left
  // behind.
  if (!f || CreateFontBody(f, &s, OnAsyncWorker()) < 0) {
    HandleDelete(&FontTable, h);
    return -1;
  }
  return h;
}

// A game's call also follows the library-wide switch (SetAsyncLoad); the library's own fonts
// (the default font, the log's, re-creation after a device rebuild) are used at once and are
// always made on the spot through CreateFontHandle.
int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int handle, int asynchronous) {
  ClearLastError();
  // A program makes a font again only at a handle it holds: any other value would take a slot
  // of the font table out from under the table's own numbering.
  if (handle != -1 && !FontCheck(handle)) return -1;
  // The font is made asynchronously when either the caller or the library-wide setting asks for
  // it.
  return CreateFontHandle(face, size, thickness, fontType, charSet, edgeSize, italic, handle,
                          asynchronous || AsyncLoadSetting ? 1 : 0);
}

}  // namespace LmLib
