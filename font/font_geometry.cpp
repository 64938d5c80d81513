// The sizing rules of a font: the height that compensates for leading, the glyph cell, the
// size of the texture and memory caches and where each cache slot sits.
#include <cmath>

#include "core/text.h"
#include "font/font_record.h"

namespace LmLib {

int AdjustedFontHeight(int size, int internalLeading, int externalLeading, int tmHeight) {
  int leading = internalLeading + externalLeading;
  // A leading as tall as the font itself would divide by zero or turn the height negative;
  // such a font is kept as it is.
  if (leading <= 0 || tmHeight <= 0 || leading >= tmHeight) return size;
  return (int)((double)size / (1.0 - (double)leading / (double)tmHeight));
}

void ComputeFontCell(int maxCharWidth, int tmHeight, int edgeSize, int edgeFont, int* cellSize,
                     int* cellHeight) {
  int width = maxCharWidth + (edgeFont ? 2 * edgeSize + 2 : 2);
  width = (width + 7) / 8 * 8;
  int height = tmHeight + (edgeFont ? 2 * edgeSize : 0);
  if (height & 1) height += 1;
  *cellHeight = height;
  *cellSize = width > height ? width : height;
}

void ComputeTextureCache(int cellSize, int requested, int* width, int* height, int* capacity) {
  if (cellSize < 1) cellSize = 1;
  int w, h, cap;
  if (requested > 0) {
    int side = ((int)std::sqrt((double)requested) + 1) * cellSize;
    int pow2 = 8;
    while (pow2 < side) pow2 *= 2;
    w = h = pow2;
    cap = (pow2 / cellSize) * (pow2 / cellSize);
  } else {
    w = h = 512;
    cap = (512 / cellSize) * (512 / cellSize);
    while (cap < 10) {
      if (h < w)
        h *= 2;
      else
        w *= 2;
      cap = (w / cellSize) * (h / cellSize);
    }
  }
  *width = w;
  *height = h;
  *capacity = cap > kMaxCacheCells ? kMaxCacheCells : cap;
}

int ComputeMemoryCacheCapacity(int cellSize, int requested) {
  int cap = requested;
  if (cap <= 0) {
    if (cellSize < 1) cellSize = 1;
    cap = 0x50000 / (cellSize * cellSize);
    if (cap < 20) cap = 20;
  }
  return cap > kMaxCacheCells ? kMaxCacheCells : cap;
}

void CellPosition(const FontRecord* f, int slot, int* x, int* y) {
  int rows = f->rows > 0 ? f->rows : 1;
  int margin = f->useTexture ? 1 : 0;
  *x = (slot / rows) * f->cellSize + margin;
  *y = (slot % rows) * f->cellSize + margin;
}

int PlatformCharSetOf(int charSet) {
  switch (charSet) {
    case kCharSetShiftJis: return 128;
    case kCharSetKorean: return 129;
    case kCharSetBig5: return 136;
    case kCharSetGb2312: return 134;
    default: return 1;
  }
}

int NextCharacter(const char* text, int i, int length, int charSet, unsigned* lookupCode,
                  unsigned* platformCode) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  if (i >= length || b[i] == 0) return 0;
  if (IsLeadByte(b[i], charSet) && i + 1 < length && b[i + 1] != 0) {
    *lookupCode = b[i] + 256u * b[i + 1];
    *platformCode = b[i] * 256u + b[i + 1];
    return 2;
  }
  *lookupCode = *platformCode = b[i];
  return 1;
}

}  // namespace LmLib
