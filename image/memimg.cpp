// Creating, deriving, releasing and filling software images.
#include "image/memimg.h"

#include <cstring>

#include "core/memory.h"

namespace LmLib {
namespace {

// The type MemImgCreateScreen uses when it is passed -1; MemImgSetScreenType stores any value
// without checking it.
int ScreenType = 0;

// A palette image always uses one byte per pixel. Type 0 uses two bytes, or four with alpha; type
// 1 uses four; type 2 uses one; type 3 and any other value use two.
int BytesPerPixelFor(int type, int palette, int alpha) {
  if (palette) return 1;
  switch (type) {
    case 0: return alpha ? 4 : 2;
    case 1: return 4;
    case 2: return 1;
    default: return 2;
  }
}

// Returns n, where 2^n is the first power of two not below minimum, but only when pitch equals
// that power; otherwise it returns -1. Example: minimum 600 gives 1024, so pitch 1024 returns 10
// and pitch 608 returns -1.
int ExponentOf(int pitch, int minimum) {
  int64_t p = 1;
  int n = 0;
  while (p < minimum) p <<= 1, n++;
  return p == pitch ? n : -1;
}

// Pixels are freed only when they were allocated here; the palette and then the base itself
// follow.
void FreeBase(MemImgBase* base) {
  if (!base->externalPixels && base->pixels) TrackedFree(base->pixels);
  if (base->paletteTable) TrackedFree(base->paletteTable);
  TrackedFree(base);
}

}  // namespace

int MemImgBytesPerPixel(const MemImgBase* base) {
  return BytesPerPixelFor(base->type, base->palette, base->alpha);
}

int MemImgCreate(MEMIMG* view, int width, int height, int pitch, uint32_t transparent, int type,
                 int paletteFlag, int alphaFlag, void* externalPixels) {
  // A view already marked valid is refused, so the image must be released before the view is
  // reused.
  if (!view || view->validMark == kMemImgValidMark) return -1;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || type < 0 ||
      type > 3)
    return -1;
  // Palette and alpha are allowed only for types 0 and 1, and a palette rules out alpha.
  int palette = type <= 1 && paletteFlag;
  int alpha = type <= 1 && !palette && alphaFlag;
  int bpp = BytesPerPixelFor(type, palette, alpha);
  int rowBytes = width * bpp;
  // Without a given pitch the row is rounded up to a multiple of 16 bytes: width 10 at two bytes
  // gives 20, padded to 32.
  int realPitch = pitch > 0 ? pitch : (rowBytes + 15) & ~15;
  if (realPitch < rowBytes || (uint64_t)realPitch * height > kMaxImageBytes) return -1;

  MemImgBase* base = view->base;
  // A base already attached to the view is reused in place and wiped; otherwise a new one is
  // allocated, and it is freed again on failure.
  bool ownBase = base == nullptr;
  if (ownBase) base = static_cast<MemImgBase*>(TrackedAllocZeroed(sizeof(MemImgBase), "", 0));
  if (!base) return -1;
  memset(base, 0, sizeof(*base));
  base->refCount = 1;
  base->width = width;
  base->height = height;
  base->transparent = transparent;
  base->type = type;
  base->palette = palette;
  base->alpha = alpha;
  base->pitch = realPitch;
  // The exponent is measured against the given pitch, or against the row bytes when no pitch is
  // given. Example: a 20-byte row with pitch 32 matches the first power of two at or above 20, so
  // the exponent is 5.
  base->pitchExponent = ExponentOf(realPitch, pitch > 0 ? pitch : rowBytes);
  base->format = MemImgFormatFor(type, alpha, palette);
  if (palette) {
    // One zeroed 2048-byte block is allocated; paletteSecond points at its second half, so only
    // paletteTable is ever freed.
    base->paletteTable = static_cast<uint8_t*>(TrackedAllocZeroed(2048, "", 0));
    base->paletteSecond = base->paletteTable ? base->paletteTable + 1024 : nullptr;
  }
  base->externalPixels = externalPixels != nullptr;
  base->pixels = externalPixels
                     ? static_cast<uint8_t*>(externalPixels)
                     : static_cast<uint8_t*>(TrackedAlloc((uint32_t)realPitch * height, "", 0));
  // On failure a reused base is emptied but stays attached to the view, while a base allocated
  // here is freed and the view's pointer cleared. In neither case is the view marked valid.
  if (!base->format || !base->pixels || (palette && !base->paletteTable)) {
    if (ownBase) {
      FreeBase(base);
      view->base = nullptr;
    } else {
      if (!base->externalPixels && base->pixels) TrackedFree(base->pixels);
      if (base->paletteTable) TrackedFree(base->paletteTable);
      memset(base, 0, sizeof(*base));
    }
    return -1;
  }
  view->base = base;
  view->validMark = kMemImgValidMark;
  view->width = width;
  view->height = height;
  view->pixels = base->pixels;
  return 0;
}

int MemImgSetScreenType(int type) {
  ScreenType = type;
  return 0;
}

int MemImgScreenType() { return ScreenType; }

int MemImgCreateScreen(MEMIMG* view, int width, int height, int type) {
  // The view is wiped first, so MemImgCreate never sees a stale valid mark or base.
  memset(view, 0, sizeof(*view));
  return MemImgCreate(view, width, height, -1, 0, type == -1 ? ScreenType : type, 0, 0, nullptr);
}

void MemImgDerive(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height) {
  if (!MemImgIsValid(source) || width < 0 || height < 0) return;
  // A sub-rectangle that reaches outside the source is ignored, and the view is left unchanged.
  if (x < 0 || y < 0 || x + width > source->width || y + height > source->height) return;
  MemImgBase* base = source->base;
  uint8_t* pixels =
      source->pixels + (size_t)x * MemImgBytesPerPixel(base) + (size_t)y * base->pitch;
  // Deriving a view into itself only moves its window; a different view takes a new reference on
  // the shared base.
  if (view != source) {
    // A view that still held an image would otherwise keep it alive for ever.
    if (view->validMark == kMemImgValidMark) MemImgRelease(view);
    base->refCount++;
  }
  view->validMark = kMemImgValidMark;
  view->width = width;
  view->height = height;
  view->pixels = pixels;
  view->base = base;
}

int MemImgIsValid(const MEMIMG* view) {
  return view && view->validMark == kMemImgValidMark && view->base ? 1 : 0;
}

void MemImgRelease(MEMIMG* view) {
  if (!view || view->validMark != kMemImgValidMark) return;
  MemImgBase* base = view->base;
  // The base is freed when its last view releases it, and clearing the mark makes a second release
  // a no-op.
  if (base && --base->refCount <= 0) FreeBase(base);
  view->base = nullptr;
  view->validMark = 0;
}

int MemImgFill(MEMIMG* view, const ImageRect* rect, uint32_t value) {
  if (!MemImgIsValid(view)) return 0;
  // A null rect means the whole view, and any rectangle is clipped to the view.
  ImageRect r = rect ? *rect : ImageRect{0, 0, view->width, view->height};
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > view->width) r.right = view->width;
  if (r.bottom > view->height) r.bottom = view->height;
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  int bpp = MemImgBytesPerPixel(view->base);
  if (bpp != 1 && bpp != 2 && bpp != 4) return 0;  // 3-byte images are not filled
  int pitch = view->base->pitch;
  size_t rowBytes = (size_t)(r.right - r.left) * bpp;
  uint8_t* first = view->pixels + (size_t)r.top * pitch + (size_t)r.left * bpp;
  // One pixel, doubled until the row is full; then the row is copied down.
  memcpy(first, &value, (size_t)bpp);
  for (size_t done = (size_t)bpp; done < rowBytes;) {
    // Each pass copies from the filled start, so the chunk doubles: four-byte pixels over 40 bytes
    // are copied as 4, 8 and 16 bytes, then the last 8.
    size_t n = done < rowBytes - done ? done : rowBytes - done;
    memcpy(first + done, first, n);
    done += n;
  }
  // Each following row is copied from the finished first row, stepping by the base's pitch.
  for (int y = r.top + 1; y < r.bottom; y++)
    memcpy(first + (size_t)(y - r.top) * pitch, first, rowBytes);
  return 0;
}

void MemImgDraw(MEMIMG*, const MEMIMG*, int) {}

}  // namespace LmLib
