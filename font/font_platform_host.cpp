// The synthetic platform font of the host build (see font_platform_host.h).
#include <cstring>

#include "font/font_platform.h"
#include "font/font_platform_host.h"

namespace LmLib {

HostFontRecord HostFont = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0};

void HostFontReset() {
  memset(&HostFont, 0, sizeof(HostFont));
  // Reset clears every counter, switch and recorded creation, then restores leadingSixteenths, the
  // one field that starts non-zero.
  HostFont.leadingSixteenths = 2;
}

namespace {

struct SimFont {
  int height;
};

const char kDefaultFace[] = "ＭＳ ゴシック";

bool FaceExists(const char* face) {
  if (HostFont.refuseAll) return false;
  // A null or empty face is accepted unless refuseAll is set.
  if (!face || !face[0]) return true;
  if (strcmp(face, kDefaultFace) == 0) return !HostFont.refuseDefaultFace;
  return strcmp(face, "HostSans") == 0;
}

}  // namespace

struct PlatformGlyphContext {
  int height;
};

int HostGlyphLevel(unsigned code, int x, int y, int gray) {
  // Gray levels run 0..16 from position and code: code 65 at (0, 0) gives 65 % 17 = 14; the
  // one-bit form sets a pixel unless x + y + code is a multiple of 3.
  int v = (int)((x * 7 + y * 3 + code) % 17);
  if (gray) return v;
  return ((x + y + code) % 3) != 0 ? 16 : 0;
}

void* PlatformFontCreate(const char* face, int height, int weight, int italic,
                         int platformCharSet) {
  (void)weight;
  bool ok = FaceExists(face);
  // Only the first 16 creations since the last reset are recorded; later fonts are still created.
  if (HostFont.creationCount < 16) {
    auto& c = HostFont.creations[HostFont.creationCount++];
    strncpy(c.face, face ? face : "", sizeof(c.face) - 1);
    c.height = height;
    c.charSet = platformCharSet;
    c.italic = italic;
    c.ok = ok;
  }
  if (!ok) return nullptr;
  auto* f = new struct SimFont;
  f->height = height > 0 ? height : 16;
  HostFont.liveFonts++;
  return f;
}

void PlatformFontDelete(void* font) {
  if (!font) return;
  delete static_cast<struct SimFont*>(font);
  HostFont.liveFonts--;
}

int PlatformFontReadMetrics(void* font, PlatformFontMetrics* m) {
  int h = static_cast<struct SimFont*>(font)->height;
  m->height = h;
  m->internalLeading = h * HostFont.leadingSixteenths / 16;
  m->externalLeading = 0;
  m->ascent = h - h / 8;
  m->maxCharWidth = HostFont.maxCharWidth ? HostFont.maxCharWidth : h;
  return 0;
}

PlatformGlyphContext* PlatformGlyphOpen(void* font) {
  HostFont.liveContexts++;
  return new PlatformGlyphContext{static_cast<struct SimFont*>(font)->height};
}

void PlatformGlyphClose(PlatformGlyphContext* c) {
  if (!c) return;
  HostFont.liveContexts--;
  delete c;
}

int PlatformGlyphOutline(PlatformGlyphContext* c, unsigned code, int gray, PlatformGlyphInfo* info,
                         void* buffer, uint32_t bufferSize) {
  HostFont.outlineCalls++;
  if (HostFont.failCode && code == HostFont.failCode) return -1;
  int h = c->height, ascent = h - h / 8;
  bool space = code == 0x20 || code == 0x8140;
  // For h = 16 a single-byte glyph is 7 × 12 with advance 9 and a double-byte one 14 × 12 with
  // advance 16; the two space codes get a 1 × 1 box, advance h / 2 or h, and return 0 with no
  // bitmap.
  int w = space ? 1 : code > 0xFF ? h - 2 : h / 2 - 1;
  int bh = space ? 1 : (3 * h) / 4;
  if (w < 1) w = 1;
  if (bh < 1) bh = 1;
  if (HostFont.boxScale > 1 && !space) {
    w *= HostFont.boxScale;
    bh *= HostFont.boxScale;
  }
  info->blackBoxX = w;
  info->blackBoxY = bh;
  info->originX = 1;
  info->originY = ascent - 1;
  info->cellIncX = space ? (code > 0xFF ? h : h / 2) : w + 2;
  if (space) return 0;
  // Rows are padded to 4 bytes: width 7 takes 8 bytes a row in gray and one 32-bit word in one-bit
  // form, so a 7 × 12 gray bitmap needs 96 bytes.
  int pitch = gray ? (w + 3) & ~3 : ((w + 31) / 32) * 4;
  int size = pitch * bh;
  if (!buffer) return size;
  if (bufferSize < (uint32_t)size) return -1;
  // Counted only once the size question and the buffer check have both passed.
  HostFont.glyphCalls++;
  auto* b = static_cast<unsigned char*>(buffer);
  memset(b, 0, (size_t)size);
  for (int y = 0; y < bh; y++)
    for (int x = 0; x < w; x++) {
      int v = HostGlyphLevel(code, x, y, gray);
      if (gray)
        b[y * pitch + x] = (unsigned char)v;
      else if (v)
        b[y * pitch + x / 8] |= (unsigned char)(0x80 >> (x & 7));
    }
  return size;
}

}  // namespace LmLib
