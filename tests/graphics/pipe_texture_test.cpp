// Tile division, texture kinds, and what an upload leaves in the textures.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device_formats.h"
#include "image/convert_pixels.h"
#include "pipe_fixture.h"

using namespace LmLib;
using namespace lmtest;

namespace {

// Sets the device limits that SplitAxis reads and fixes the screen at 640 x 480, which draw-target
// sizes are compared with. It then returns the tile sizes along one axis, or {-1} when SplitAxis
// reports failure with a negative count. The power-of-two requirement defaults to on and the
// conditional non-power-of-two allowance is always cleared.
std::vector<int> Split(int n, int limit, int drawTarget = 0, int pow2 = 1, int maxSetting = 0) {
  DeviceCaps.maxTextureWidth = DeviceCaps.maxTextureHeight = limit;
  DeviceCaps.pow2Required = pow2;
  DeviceCaps.nonPow2Conditional = 0;
  ScreenSettings.screenWidth = 640;
  ScreenSettings.screenHeight = 480;
  int sizes[kMaxTextureTiles];
  int count = SplitAxis(n, maxSetting, drawTarget, sizes);
  if (count < 0) return {-1};
  return std::vector<int>(sizes, sizes + count);
}

// Each row is the size, the texture limit, the draw-target flag, the power-of-two flag and the
// expected tiles. Sizes within the limit round up to one power of two, so 9 gives 16. Longer sizes
// take whole tiles at the limit, and the rest rounds up: 3000 at 2048 leaves 952, which becomes
// 1024. At 256, 816 leaves 48 after three tiles, and that gives 32 + 16.
TEST(PipeTexture, SplitAxisTable) {
  struct Case {
    int n, limit, drawTarget, pow2;
    std::vector<int> want;
  } cases[] = {
      {816, 2048, 0, 1, {1024}},
      {880, 2048, 0, 1, {1024}},
      {2048, 2048, 0, 1, {2048}},
      {3000, 2048, 0, 1, {2048, 1024}},
      {1500, 1024, 0, 1, {1024, 512}},
      {816, 256, 0, 1, {256, 256, 256, 32, 16}},
      {5, 2048, 0, 1, {8}},
      {8, 2048, 0, 1, {8}},
      {9, 2048, 0, 1, {16}},
      {512, 512, 0, 1, {512}},
      {1000, 512, 0, 1, {512, 512}},
      {700, 2048, 1, 1, {512, 128, 64}},  // draw target wider than the screen
      {200, 2048, 1, 1, {256}},
      {700, 2048, 0, 1, {1024}},
      {700, 2048, 1, 0, {700}},  // no power-of-two requirement: exact size
      {32768, 256, 0, 1, {-1}},  // would need more tiles than a set holds
  };
  // The fourth argument of Split, the largest-setting value, is left at 0 for every row.
  for (auto& c : cases)
    EXPECT_EQ(Split(c.n, c.limit, c.drawTarget, c.pow2), c.want) << c.n << " / " << c.limit;
}

// Direct3DActive is forced on while the kind is chosen and restored at the end, so other tests see
// it unchanged.
TEST(PipeTexture, TextureKindFromSettings) {
  GraphicSettingsRecord s;
  DefaultGraphicSettings(&s);
  int saved = Direct3DActive;
  Direct3DActive = 1;
  struct Case {
    int screenBits, hasAlpha, want;
  } cases[] = {
      {32, 0, kTextureAlphaTest32},
      {32, 1, kTextureAlpha32},
      {16, 0, kTextureAlphaTest16},
      {16, 1, kTextureAlpha32},  // an image with alpha keeps 32 bits on a 16-bit screen
  };
  // With default settings an opaque image gets an alpha-test kind at the screen's depth, while an
  // image with alpha always gets the 32-bit alpha kind.
  for (auto& c : cases) {
    ScreenSettings.colorBits = c.screenBits;
    TextureParams p;
    MakeTextureParams(&p, &s, -1, 64, 64, c.hasAlpha, 0, 0);
    EXPECT_EQ(ChooseTextureKind(&p), c.want) << c.screenBits << " " << c.hasAlpha;
  }
  // With alpha testing off, an opaque image falls to the plain 32-bit kind. Setting the last
  // MakeTextureParams argument to 1 selects the compressed kind instead.
  s.alphaTest = 0;
  ScreenSettings.colorBits = 32;
  TextureParams p;
  MakeTextureParams(&p, &s, -1, 64, 64, 0, 0, 0);
  EXPECT_EQ(ChooseTextureKind(&p), kTexturePlain32);
  MakeTextureParams(&p, &s, -1, 64, 64, 0, 0, 1);
  EXPECT_EQ(ChooseTextureKind(&p), kTextureCompressed1);
  s.drawTarget = 1;
  MakeTextureParams(&p, &s, -1, 64, 64, 0, 0, 0);
  EXPECT_EQ(ChooseTextureKind(&p), kTextureTarget32);
  // A level count of -1 asks for every level; each halving stops at 1 on an axis that has already
  // reached it.
  s.mipLevelCount = -1;
  s.drawTarget = 0;
  MakeTextureParams(&p, &s, -1, 64, 16, 0, 0, 0);
  EXPECT_EQ(p.v[kTpMipLevels], 7);  // 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1
  Direct3DActive = saved;
}

// Adds nothing to SimGraphicsTest; it only groups the tests that upload into simulated textures.
class PipeTextureSim : public SimGraphicsTest {};

// An ARGB image whose pixel encodes its position, with a black pixel at (3, 2).
void MakeTestImage(BaseImage* image, int w, int h, bool withAlpha) {
  // Red is x, green is y and blue is 0x40; with alpha the top byte is (x * 7 + y) & 255. For
  // example, (5, 1) gives 0x24050140. Without alpha the top byte is 0.
  if (withAlpha)
    ASSERT_EQ(CreateArgb32Image(w, h, image), 0);
  else
    ASSERT_EQ(CreateXrgb32Image(w, h, image), 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t a = withAlpha ? (uint32_t)((x * 7 + y) & 255) << 24 : 0;
      uint32_t c = a | (uint32_t)((x & 255) << 16) | (uint32_t)((y & 255) << 8) | 0x40;
      // Clearing the three colour bytes keeps only the alpha byte, so in an opaque image the pixel
      // at (3, 2) becomes 0.
      if (x == 3 && y == 2) c &= 0xFF000000u;
      *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image->pixels) +
                                   (size_t)y * image->pitch + (size_t)x * 4) = c;
    }
}

// 816 and 880 both round up to 1024, so one tile holds the whole image, and its texture
// coordinates stop at 816 / 1024 and 880 / 1024. Even an opaque image is created with an alpha
// format, because default settings choose the alpha-test kind.
TEST_F(PipeTextureSim, DivisionOf816x880IsOne1024Tile) {
  BaseImage image;
  MakeTestImage(&image, 816, 880, false);
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(h, 0);
  GraphicRecord* g = GraphicCheck(h);
  ASSERT_NE(g, nullptr);
  TextureSet* set = g->textureSet;
  ASSERT_EQ(set->tileCount, 1);
  EXPECT_EQ(set->kind, kTextureAlphaTest32);
  EXPECT_EQ(set->tiles[0].textureWidth, 1024);
  EXPECT_EQ(set->tiles[0].textureHeight, 1024);
  EXPECT_EQ(set->tiles[0].usedWidth, 816);
  EXPECT_EQ(set->tiles[0].usedHeight, 880);
  ASSERT_EQ(g->pieceCount, 1);
  EXPECT_FLOAT_EQ(g->pieces[0].corners[1].u, 816.0f / 1024);
  EXPECT_FLOAT_EQ(g->pieces[0].corners[3].v, 880.0f / 1024);
  EXPECT_FLOAT_EQ(g->pieces[0].corners[3].x, 816);
  int created = SimFindCall(kCallCreateTexture);
  ASSERT_GE(created, 0);
  EXPECT_EQ(SimDevice.calls[created].arg[0], 1024u);
  EXPECT_EQ(SimDevice.calls[created].arg[2], (uint32_t)kFmtA8R8G8B8);
}

// 20 x 10 rounds up to a 32 x 16 texture. Every pixel is uploaded with alpha 0xFF, except the
// black pixel, which becomes 0 as the transparent colour.
TEST_F(PipeTextureSim, UploadCarriesTransparentColorAndRepeatsEdges) {
  BaseImage image;
  MakeTestImage(&image, 20, 10, false);
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ASSERT_GE(h, 0);
  TextureTile* t = &GraphicCheck(h)->textureSet->tiles[0];
  ASSERT_EQ(t->textureWidth, 32);
  ASSERT_EQ(t->textureHeight, 16);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++) {
      uint32_t src = *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                                  (size_t)y * image.pitch + (size_t)x * 4);
      uint32_t want = (x == 3 && y == 2) ? 0x00000000u : (0xFF000000u | (src & 0xFFFFFF));
      ASSERT_EQ(TexturePixel(t->texture, x, y), want) << x << "," << y;
    }
  // One column to the right and one row below repeat the edge; beyond stays untouched.
  EXPECT_EQ(TexturePixel(t->texture, 20, 4), TexturePixel(t->texture, 19, 4));
  // The repeated row and column stop after one step, and texels further out read 0.
  EXPECT_EQ(TexturePixel(t->texture, 7, 10), TexturePixel(t->texture, 7, 9));
  EXPECT_EQ(TexturePixel(t->texture, 20, 10), TexturePixel(t->texture, 19, 9));
  EXPECT_EQ(TexturePixel(t->texture, 21, 4), 0u);
  EXPECT_EQ(TexturePixel(t->texture, 7, 11), 0u);
  // The image is released only here because the loop above compares against its pixels.
  ReleaseBaseImage(&image);
}

// With image alpha the pixels go up unchanged. The black pixel (3, 2) keeps its own alpha, 3 * 7 +
// 2 = 23, and is not turned into the transparent colour.
TEST_F(PipeTextureSim, UploadKeepsImageAlphaAndTakesAlphaImage) {
  BaseImage image;
  MakeTestImage(&image, 16, 16, true);
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ASSERT_GE(h, 0);
  TextureTile* t = &GraphicCheck(h)->textureSet->tiles[0];
  EXPECT_EQ(GraphicCheck(h)->textureSet->kind, kTextureAlpha32);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      uint32_t src = *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                                  (size_t)y * image.pitch + (size_t)x * 4);
      ASSERT_EQ(TexturePixel(t->texture, x, y), src) << x << "," << y;  // black stays opaque-ish
    }
  ReleaseBaseImage(&image);

  // An opaque image plus an alpha image: alpha from the alpha image's red channel.
  BaseImage rgb, alpha;
  MakeTestImage(&rgb, 8, 8, false);
  // The alpha image's red channel is x * 30 in every row, so column 3 carries 90 and column 5
  // carries 150.
  ASSERT_EQ(CreateXrgb32Image(8, 8, &alpha), 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(alpha.pixels) +
                                   (size_t)y * alpha.pitch + (size_t)x * 4) = (uint32_t)(x * 30)
                                                                              << 16;
  int h2 = CreateGraphicFromBaseImage(&rgb, &alpha);
  ASSERT_GE(h2, 0);
  TextureTile* t2 = &GraphicCheck(h2)->textureSet->tiles[0];
  EXPECT_EQ(GraphicCheck(h2)->textureSet->kind, kTextureAlpha32);
  EXPECT_EQ(TexturePixel(t2->texture, 3, 2) >> 24,
            90u);  // the black pixel keeps the alpha image's alpha
  // (5, 1) combines alpha 150 from the alpha image with red 5, green 1 and blue 0x40 from the
  // opaque image.
  EXPECT_EQ(TexturePixel(t2->texture, 5, 1), (150u << 24) | (5u << 16) | (1u << 8) | 0x40);
  ReleaseBaseImage(&rgb);
  ReleaseBaseImage(&alpha);
}

// The pixel (x, y) of one level of a simulated texture.
uint32_t LevelPixel(DevTexture* texture, int level, int x, int y) {
  // Returns a marker when the object is not a simulated texture or the level has no memory. Its
  // blue byte is not 0x40, so it cannot match an expected pixel. The texture is read as 4 bytes
  // per pixel at that level's pitch.
  SimObject* o = SimCast(texture, kSimTexture);
  if (!o || !o->pixels[level]) return 0xDEADBEEF;
  return *reinterpret_cast<uint32_t*>(o->pixels[level] + (size_t)y * o->pitch[level] +
                                      (size_t)x * 4);
}

// In block(bx, by), red is bx * 32 and green is by * 32, so averaging a uniform 2 x 2 block leaves
// that block's colour exactly.
TEST_F(PipeTextureSim, MipLevelsAreBuiltByHalvingAndSentThroughAStagingTexture) {
  // Each 2 x 2 block is one colour, so level 1 is exactly the block colours.
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(16, 16, &image), 0);
  auto block = [](int bx, int by) {
    return 0xFF000000u | (uint32_t)(bx * 32) << 16 | by * 32u << 8 | 0x40u;
  };
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                   (size_t)y * image.pitch + (size_t)x * 4) = block(x / 2, y / 2);
  GraphicSettings.mipLevelCount = -1;  // every level down to 1 x 1
  // Clearing the log first means the later search for UpdateTexture sees only this upload.
  ClearCalls();
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(h, 0);
  TextureSet* set = GraphicCheck(h)->textureSet;
  EXPECT_EQ(set->mipLevels, 5);  // 16, 8, 4, 2, 1
  DevTexture* tex = set->tiles[0].texture;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(LevelPixel(tex, 1, x, y), block(x, y)) << x << "," << y;
  // The last level holds the average of everything: red and green 112, blue 0x40.
  uint32_t last = LevelPixel(tex, 4, 0, 0);
  // The eight block values 0, 32, ..., 224 average to 112 on each axis. A difference of 1 is
  // allowed for rounding across the halvings.
  EXPECT_NEAR((int)(last >> 16 & 255), 112, 1);
  EXPECT_NEAR((int)(last >> 8 & 255), 112, 1);
  EXPECT_EQ(last & 255, 0x40u);
  // Only an unmanaged texture is expected to be filled through an UpdateTexture call.
  if (!set->params.v[kTpManaged]) EXPECT_GE(SimFindCall(kCallUpdateTexture), 0);
  EXPECT_EQ(DeleteGraphic(h), 0);
}

// A draw-target texture is filled from a 40 x 20 texture of the image's exact size, and the
// surface update must come after that texture is created.
TEST_F(PipeTextureSim, DrawTargetsAreFilledThroughASystemMemoryTexture) {
  BaseImage image;
  MakeTestImage(&image, 40, 20, false);
  GraphicSettings.drawTarget = 1;
  ClearCalls();
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(h, 0);
  EXPECT_EQ(GraphicCheck(h)->textureSet->kind, kTextureTarget32);
  // A system-memory texture of the image's size carries the pixels to the target's surface.
  int staging = -1;
  // The loop keeps the last matching CreateTexture call, so the surface update is compared with
  // the latest staging texture.
  for (int i = 0; i < SimDevice.callCount; i++)
    if (SimDevice.calls[i].id == kCallCreateTexture && SimDevice.calls[i].arg[0] == 40u &&
        SimDevice.calls[i].arg[1] == 20u)
      staging = i;
  ASSERT_GE(staging, 0) << "no 40 x 20 system-memory texture";
  int update = SimFindCall(kCallUpdateSurface);
  ASSERT_GE(update, 0);
  EXPECT_GT(update, staging);
  EXPECT_EQ(DeleteGraphic(h), 0);
}

// Caps the texture size at 256 so that moderate images must be split into several tiles.
class PipeTextureSmallDevice : public SimGraphicsTest {
 protected:
  int MaxTexture() override { return 256; }
};

TEST_F(PipeTextureSmallDevice, ImageLargerThanOneTextureIsCutIntoTiles) {
  BaseImage image;
  MakeTestImage(&image, 300, 260, false);
  int h = CreateGraphicFromBaseImage(&image, nullptr);
  ASSERT_GE(h, 0);
  GraphicRecord* g = GraphicCheck(h);
  TextureSet* set = g->textureSet;
  // 300 -> 256, 32, 16 ; 260 -> 256, 8 : a 3 x 2 grid, rows outer.
  ASSERT_EQ(set->tileCount, 6);
  // The columns are x, y, texture width, texture height, used width and used height. 300 splits as
  // 256 + 32 + 12, with 12 used in a 16-wide texture, and 260 splits as 256 + 4, with 4 used in an
  // 8-high texture.
  const int want[6][6] = {{0, 0, 256, 256, 256, 256}, {256, 0, 32, 256, 32, 256},
                          {288, 0, 16, 256, 12, 256}, {0, 256, 256, 8, 256, 4},
                          {256, 256, 32, 8, 32, 4},   {288, 256, 16, 8, 12, 4}};
  for (int i = 0; i < 6; i++) {
    const TextureTile& t = set->tiles[i];
    EXPECT_EQ(t.x, want[i][0]);
    EXPECT_EQ(t.y, want[i][1]);
    EXPECT_EQ(t.textureWidth, want[i][2]);
    EXPECT_EQ(t.textureHeight, want[i][3]);
    EXPECT_EQ(t.usedWidth, want[i][4]);
    EXPECT_EQ(t.usedHeight, want[i][5]);
  }
  ASSERT_EQ(g->pieceCount, 6);
  const DrawPiece* pieces = g->pieces;  // the record grew past its four built-in pieces
  EXPECT_EQ(pieces[5].destX, 288);
  EXPECT_EQ(pieces[5].destY, 256);
  // Every image pixel sits in its tile; the pixel (299, 259) in the last tile at (11, 3).
  EXPECT_EQ(TexturePixel(set->tiles[5].texture, 11, 3) & 0xFFFFFF,
            ((299u & 255) << 16) | ((259u & 255) << 8) | 0x40);
  // Tile 1 starts at (256, 0), where red 256 & 255 and green 0 are both 0, leaving only blue 0x40.
  EXPECT_EQ(TexturePixel(set->tiles[1].texture, 0, 0) & 0xFFFFFF, 0x40u);
  // The record grows to hold more than four pieces; a derived graphic of the bottom-right
  // corner shows the parts of the tiles it overlaps.
  int part = DeriveGraphicHandle(250, 250, 100, 100, h);
  ASSERT_GE(part, 0);
  GraphicRecord* p = GraphicCheck(part);
  EXPECT_EQ(p->width, 50);
  EXPECT_EQ(p->height, 10);
  ASSERT_EQ(p->pieceCount, 6);
  EXPECT_EQ(p->pieces[0].srcX, 250);
  EXPECT_EQ(p->pieces[0].width, 6);
  EXPECT_EQ(p->pieces[1].destX, 6);
  EXPECT_EQ(p->pieces[1].srcX, 0);
  // The source can go; the derived graphic keeps the textures.
  EXPECT_EQ(DeleteGraphic(h), 0);
  ASSERT_NE(GraphicCheck(part), nullptr);
  EXPECT_NE(GraphicCheck(part)->textureSet->tiles[5].texture, nullptr);
  ReleaseBaseImage(&image);

  BaseImage wide;
  // 1100 = 4 * 256 + 64 + 12, with the last 12 held in a 16-wide texture. The height of 8 makes
  // one row, so the last piece starts at x = 1088.
  MakeTestImage(&wide, 1100, 8, false);  // 256 x 4, 64, 16
  int hw = CreateGraphicFromBaseImage(&wide, nullptr);
  ASSERT_GE(hw, 0);
  EXPECT_EQ(GraphicCheck(hw)->pieceCount, 6);  // 256, 256, 256, 256, 64, 16
  const DrawPiece* widePieces = GraphicCheck(hw)->pieces;
  EXPECT_EQ(widePieces[5].destX, 1088);
  ReleaseBaseImage(&wide);
}

}  // namespace
