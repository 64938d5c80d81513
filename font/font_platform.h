#pragma once
// The platform font behind a font handle: creating it, reading its metrics and asking it for one
// glyph's bitmap. The Windows build answers with GDI (CreateFontA, GetTextMetricsA,
// GetGlyphOutlineA); the host build with a small synthetic face that tests can shape, so the
// cache and drawing logic runs against the simulated device.
#include <cstdint>

namespace LmLib {

struct PlatformFontMetrics {
  int height;           // tmHeight
  int ascent;           // tmAscent
  int internalLeading;  // tmInternalLeading
  int externalLeading;  // tmExternalLeading
  int maxCharWidth;     // tmMaxCharWidth
};

struct PlatformGlyphInfo {
  int blackBoxX, blackBoxY;  // size of the glyph's bitmap
  int originX, originY;      // top-left of the black box from the pen (y up)
  int cellIncX;              // advance
};

// Platform character sets (the values CreateFontA takes).
constexpr int kPlatformDefaultCharSet = 1;
constexpr int kPlatformShiftJisCharSet = 128;

// Null when the platform refuses the font.
void* PlatformFontCreate(const char* face, int height, int weight, int italic, int platformCharSet);
void PlatformFontDelete(void* font);
// 0, or -1 when no device context could be had for the font.
int PlatformFontReadMetrics(void* font, PlatformFontMetrics* metrics);

// Glyph bitmaps: 1 bit per pixel (gray 0) or one byte per pixel holding 0..16 (gray 1), rows
// padded to 4 bytes. A context holds the font selected for a run of glyphs; null when it
// cannot be made.
struct PlatformGlyphContext;
PlatformGlyphContext* PlatformGlyphOpen(void* font);
void PlatformGlyphClose(PlatformGlyphContext* context);
// code: the byte of a single-byte character, or lead byte x 256 + trail byte. With a null
// buffer returns the size the bitmap needs; else fills it. -1 on failure.
int PlatformGlyphOutline(PlatformGlyphContext* context, unsigned code, int gray,
                         PlatformGlyphInfo* info, void* buffer, uint32_t bufferSize);

}  // namespace LmLib
