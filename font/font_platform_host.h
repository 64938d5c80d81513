#pragma once
// Host build only: the synthetic platform font that stands in for GDI, shaped by the tests.
//
// Faces: a null or empty name and "ＭＳ ゴシック" always exist, "HostSans" too; any other name
// is refused, so the fall-back order can be followed. For a height h (0 or less: 16):
// tmHeight h, internal leading h x leadingSixteenths / 16, ascent h - h / 8, tmMaxCharWidth
// h (or maxCharWidth when set). Glyphs: a single-byte character has a black box of
// (h / 2 - 1) x (3h / 4), a double-byte one (h - 2) x (3h / 4), origin (1, ascent - 1),
// advance box width + 2 (boxScale multiplies box and advance); the spaces have an empty bitmap.
// Pixels follow HostGlyphLevel. As GDI does, a bitmap asked for with too small a buffer fails.
namespace LmLib {

struct HostFontRecord {
  int leadingSixteenths;  // default 2
  int maxCharWidth;       // 0: the height
  int refuseDefaultFace;  // also refuse "ＭＳ ゴシック"
  int refuseAll;
  unsigned failCode;  // GetGlyphOutline fails for this code (0: none)
  int liveFonts;
  int liveContexts;
  int glyphCalls;    // bitmap requests
  int outlineCalls;  // every GetGlyphOutline call: size questions, bitmaps and refusals
  int boxScale;      // 2 or more: black boxes that many times larger (wider than any cell)
  // The last creations: face ("" for none), height, platform character set, italic.
  struct Creation {
    char face[64];
    int height, charSet, italic, ok;
  } creations[16];
  int creationCount;
};
extern HostFontRecord HostFont;
void HostFontReset();

// Level 0..16 of pixel (x, y) of the glyph for the code (gray) or its bit (0 / 16).
int HostGlyphLevel(unsigned code, int x, int y, int gray);

}  // namespace LmLib
