// Creating a graphic's texture set: the tile grid, the device textures of every tile and the
// draw pieces of the graphic.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "image/color_format.h"

namespace LmLib {

namespace {

// Builds and tears down a graphic's TextureSet. CreateTextureSet derives the params and sends
// non-device graphics to CreateSoftwareSet. Otherwise it divides the image into a tile grid,
// records each tile's position, texture size and used size, creates the device objects with
// CreateTileTextures, and lets BuildDrawPieces cut the tiles to the graphic's rectangle.
// CreateTextureSet and CreateSoftwareSet delete the graphic's handle on each failure after the
// record was found. Sets are reference counted: ReleaseTileObjects drops only device objects and
// nulls their pointers so CreateTileTextures can remake them, while ReleaseTextureSet frees
// everything at count zero.
constexpr uint32_t kTextureCapsSquareOnly = 0x00000020;

// Parallel arrays in tile order; count tells how many entries are filled.
struct TileGrid {
  int count;
  int x[kMaxTextureTiles], y[kMaxTextureTiles], w[kMaxTextureTiles], h[kMaxTextureTiles];
};

bool AddTile(TileGrid* g, int x, int y, int w, int h) {
  // Refuses a tile past the table's end, so callers must check the result.
  if (g->count >= kMaxTextureTiles) return false;
  g->x[g->count] = x;
  g->y[g->count] = y;
  g->w[g->count] = w;
  g->h[g->count] = h;
  g->count++;
  return true;
}

// Rows outer, columns inner; devices that take only square textures get each oblong tile cut
// into squares, the extra squares appended after all grid tiles.
bool DivideImage(const GraphicSettingsRecord* s, int width, int height, int drawTarget,
                 TileGrid* g) {
  int cols[kMaxTextureTiles], rows[kMaxTextureTiles];
  int nc = SplitAxis(width, s->maxTextureSize, drawTarget, cols);
  int nr = SplitAxis(height, s->maxTextureSize, drawTarget, rows);
  // The product check runs before any tile is added, so a grid too large for the table is refused
  // whole.
  if (nc < 0 || nr < 0 || nc * nr > kMaxTextureTiles) return false;
  g->count = 0;
  for (int r = 0, y = 0; r < nr; y += rows[r++])
    for (int c = 0, x = 0; c < nc; x += cols[c++]) AddTile(g, x, y, cols[c], rows[r]);
  // Only devices whose texture caps carry the square-only bit get their tiles cut further.
  if (!(DeviceState.caps.TextureCaps & kTextureCapsSquareOnly)) return true;
  // Taken before appending, so the squares added below are not cut again.
  int gridCount = g->count;
  for (int i = 0; i < gridCount; i++) {
    int side = g->w[i] < g->h[i] ? g->w[i] : g->h[i];
    // A 256x64 tile gives 4 steps: it shrinks to the first 64x64 square, and squares at x+64,
    // x+128 and x+192 are appended.
    int steps = (g->w[i] > g->h[i] ? g->w[i] : g->h[i]) / side;
    bool wide = g->w[i] > g->h[i];
    for (int k = 1; k < steps; k++)
      if (!AddTile(g, g->x[i] + (wide ? k * side : 0), g->y[i] + (wide ? 0 : k * side), side, side))
        return false;
    g->w[i] = g->h[i] = side;
  }
  return true;
}

void ReleaseObject(void* object) {
  if (object) DevRelease(object);
}

// Tries from the requested count down to 1 and returns the first count the HAL device accepts; 0
// means none, which also happens when 0 was requested.
uint32_t SupportedMultiSample(DevFormat format, uint32_t count) {
  while (count > 0) {
    if (DevSucceeded(
            DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, format, 1, count, nullptr)))
      return count;
    count--;
  }
  return 0;
}

int CreateTargetSurfaces(TextureSet* set, TextureTile* t, DevFormat format) {
  uint8_t* p = set->params.v;
  uint32_t ms = SupportedMultiSample(format, p[kTpMultiSampleCount]);
  // The params keep the count actually supported, so later code sees the real value; quality is
  // zeroed when multisampling is off.
  p[kTpMultiSampleCount] = (uint8_t)ms;
  if (ms == 0) p[kTpMultiSampleQuality] = 0;
  // An existing multisample surface is kept, so a repeated call only creates what is absent.
  if (ms && !t->multiSampleSurface &&
      !DevSucceeded(DevCreateRenderTarget(t->textureWidth, t->textureHeight, format, ms,
                                          p[kTpMultiSampleQuality], 0, &t->multiSampleSurface))) {
    LogAdd("書き込み専用サーフェスの作成に失敗しました\n");
    return -1;
  }
  bool screenMs = ScreenSettings.multiSampleType != 0;
  // A target gets its own depth surface when its multisampling differs from the screen's or it is
  // larger than the screen; otherwise any one kept from an earlier call is released.
  if ((ms != 0) != screenMs || set->largeTarget) {
    if (!t->depthSurface && !DevSucceeded(DevCreateDepthStencilSurface(
                                t->textureWidth, t->textureHeight, kFmtD16, ms,
                                p[kTpMultiSampleQuality], 0, &t->depthSurface))) {
      LogAdd("書き込み専用マルチサンプル深度サーフェスの作成に失敗しました\n");
      return -1;
    }
  } else if (t->depthSurface) {
    DevRelease(t->depthSurface);
    t->depthSurface = nullptr;
  }
  return 0;
}

}  // namespace

// Without the device a set is one software image of the whole picture.
int CreateSoftwareSet(const GraphicSettingsRecord* s, int handle, int width, int height,
                      int hasAlpha, const TextureParams* params) {
  auto* set = static_cast<TextureSet*>(TrackedAllocZeroed(sizeof(TextureSet), "", 0));
  if (!set) {
    LogAdd("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  set->refCount = 1;
  set->params = *params;
  set->transparentColor = s->transparentColor;
  set->width = width;
  set->height = height;
  int wide = params->v[kTpColorBits] != 16;
  // Arithmetic on the two flags: alpha and wide give 30, no alpha and wide 29, alpha and 16-bit
  // 28, neither 27.
  set->kind = 30 - (hasAlpha ? 0 : 1) - (wide ? 0 : 2);
  int type = wide ? 1 : 0;
  const ColorFormat* format = MemImgFormatFor(type, hasAlpha, 0);
  // Stays at this value when the set has no transparent colour or no memory format was found.
  uint32_t transparent = 0xFFFF;
  if (!params->v[kTpNoTransparentColor] && format)
    transparent = PackColor(format, s->transparentColor >> 16 & 255, s->transparentColor >> 8 & 255,
                            s->transparentColor & 255, 255);
  bool blend = params->v[kTpBlendGraphic] != 0;
  // A blend graphic is made with image type 2 and without the alpha flag; zero or negative sizes
  // fail before creation.
  if (width <= 0 || height <= 0 ||
      MemImgCreate(&set->softImage, width, height, -1, transparent, blend ? 2 : type, 0,
                   blend ? 0 : hasAlpha, nullptr) < 0) {
    LogAdd(blend ? "ブレンド画像用メモリイメージの作成に失敗しました\n"
                 : "メモリイメージの作成に失敗しました\n");
    TrackedFree(set);
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  // The record is fetched only after the allocations above succeeded.
  GraphicRecord* g = GraphicCheckManaged(handle);
  g->textureSet = set;
  g->offsetX = g->offsetY = 0;
  g->width = width;
  g->height = height;
  if (!BuildDrawPieces(handle)) {
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  return 0;
}

int CreateTileTextures(TextureSet* set) {
  // Software sets own no device objects, so there is nothing to create.
  if (set->params.v[kTpSoftwarePath]) return 0;
  // While the device is released the tiles stay empty until the rebuild creates them.
  if (!DeviceState.device) return DeviceState.deviceReleased ? 0 : -1;
  // A zero format means the device has no texture format for this kind.
  DevFormat format = DeviceFormats.kind[set->kind];
  if (format == 0) {
    LogAdd("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    return -1;
  }
  uint8_t* p = set->params.v;
  for (int i = 0; i < set->tileCount; i++) {
    TextureTile* t = &set->tiles[i];
    // With the extended device the managed pool is never used; this writes into the set's params,
    // so it persists for later rebuilds.
    if (DeviceState.deviceEx) p[kTpManaged] = 0;
    if (p[kTpDrawTarget] && CreateTargetSurfaces(set, t, format) < 0) return -1;
    uint32_t pool = p[kTpManaged] && !p[kTpDrawTarget] ? kPoolManaged : kPoolDefault;
    // Objects already present are skipped, so the call can repeat after ReleaseTileObjects or
    // after an earlier partial failure.
    if (!t->texture && !DevSucceeded(DevCreateTexture(
                           t->textureWidth, t->textureHeight, p[kTpMipLevels],
                           p[kTpDrawTarget] ? kUsageRenderTarget : 0, format, pool, &t->texture))) {
      t->texture = nullptr;
      LogAdd("テクスチャの作成に失敗しました\n");
      return -1;
    }
    if (!t->surface && !DevSucceeded(DevGetSurfaceLevel(t->texture, 0, &t->surface))) {
      t->surface = nullptr;
      LogAdd("テクスチャのサーフェスアドレスの取得に失敗しました\n");
      return -1;
    }
    // Fresh draw targets are filled with 0xFF000000 so they do not start with undefined contents.
    if (p[kTpDrawTarget]) DevColorFill(t->surface, nullptr, 0xFF000000u);
  }
  return 0;
}

void ReleaseTileObjects(TextureSet* set) {
  for (int i = 0; i < set->tileCount; i++) {
    TextureTile* t = &set->tiles[i];
    ReleaseObject(t->surface);
    ReleaseObject(t->multiSampleSurface);
    ReleaseObject(t->depthSurface);
    ReleaseObject(t->texture);
    // Pointers are nulled so that CreateTileTextures recreates these objects and a second release
    // does nothing.
    t->surface = t->multiSampleSurface = t->depthSurface = nullptr;
    t->texture = nullptr;
  }
}

void ReleaseTextureSet(TextureSet* set) {
  // A null set, or one still referenced elsewhere, is left alone.
  if (!set || --set->refCount > 0) return;
  ReleaseTileObjects(set);
  if (MemImgIsValid(&set->softImage)) MemImgRelease(&set->softImage);
  TrackedFree(set);
}

int CreateTextureSet(const GraphicSettingsRecord* s, int handle, int width, int height,
                     int hasAlpha, int paletteWithoutAlpha, int compression, int mipLevels) {
  GraphicRecord* g = GraphicCheckManaged(handle);
  if (!g) return -1;
  TextureParams params;
  MakeTextureParams(&params, s, mipLevels, width, height, hasAlpha, paletteWithoutAlpha,
                    compression);
  TileGrid grid = {};
  bool device = params.v[kTpDevicePath] != 0;
  // The software path needs no tile grid.
  if (!device) return CreateSoftwareSet(s, handle, width, height, hasAlpha, &params);
  // Zero or negative sizes, or a grid that does not fit, fail here.
  if (width <= 0 || height <= 0 || !DivideImage(s, width, height, params.v[kTpDrawTarget], &grid)) {
    LogAdd("テクスチャの作成に失敗しました\n");
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  auto* set = static_cast<TextureSet*>(TrackedAllocZeroed(sizeof(TextureSet), "", 0));
  if (!set) {
    LogAdd("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  set->refCount = 1;
  set->params = params;
  set->transparentColor = s->transparentColor;
  set->width = width;
  set->height = height;
  // The set is attached before its device objects exist, so a later failure still reaches it from
  // the record.
  g->textureSet = set;
  g->offsetX = g->offsetY = 0;
  g->width = width;
  g->height = height;
  set->kind = ChooseTextureKind(&params);
  set->tileCount = grid.count;
  set->mipLevels = params.v[kTpMipLevels];
  for (int i = 0; i < grid.count; i++) {
    TextureTile* t = &set->tiles[i];
    t->x = grid.x[i];
    t->y = grid.y[i];
    t->textureWidth = grid.w[i];
    t->textureHeight = grid.h[i];
    // Used size is the part the image covers: a width of 300 split 256 and 64 gives the second
    // tile, at x 256, a used width of 44.
    t->usedWidth = width - t->x < t->textureWidth ? width - t->x : t->textureWidth;
    t->usedHeight = height - t->y < t->textureHeight ? height - t->y : t->textureHeight;
  }
  // Only the first tile is compared; a flagged target gets its own depth surface in
  // CreateTargetSurfaces.
  if (params.v[kTpDrawTarget] && (set->tiles[0].textureWidth > ScreenSettings.screenWidth ||
                                  set->tiles[0].textureHeight > ScreenSettings.screenHeight))
    set->largeTarget = 1;
  if (CreateTileTextures(set) < 0 || !BuildDrawPieces(handle)) {
    HandleDelete(&GraphicTable, handle);  // the record's delete releases the set
    return -1;
  }
  return 0;
}

GraphicRecord* BuildDrawPieces(int handle) {
  GraphicRecord* g = GraphicCheckManaged(handle);
  if (!g || !g->textureSet) return nullptr;
  TextureSet* set = g->textureSet;
  // A software graphic is a view of the set's image at the graphic's offset and size.
  if (set->params.v[kTpSoftwarePath]) {
    MemImgDerive(&g->softView, &set->softImage, g->offsetX, g->offsetY, g->width, g->height);
    return MemImgIsValid(&g->softView) ? g : nullptr;
  }
  int count = 0;
  for (int i = 0; i < set->tileCount; i++) {
    const TextureTile* t = &set->tiles[i];
    // Counts tiles whose used area overlaps the graphic's rectangle, which sets the piece count
    // before anything is written.
    if (t->x < g->offsetX + g->width && t->x + t->usedWidth > g->offsetX &&
        t->y < g->offsetY + g->height && t->y + t->usedHeight > g->offsetY)
      count++;
  }
  if (count == 0) {
    LogAdd("テクスチャ描画情報の作成に失敗しました\n");
    return nullptr;
  }
  // Pieces beyond those held inside the record need a bigger record; HandleResize may move it,
  // hence the fresh lookup.
  if (count > kPiecesInRecord) {
    int size = (int)(sizeof(GraphicRecord) + (count - kPiecesInRecord) * sizeof(DrawPiece));
    if (HandleResize(&GraphicTable, handle, size) < 0) {
      LogAdd("画像描画情報格納用メモリの確保に失敗しました\n");
      return nullptr;
    }
    g = GraphicCheckManaged(handle);
  }
  // Height over width, the slope used for the corner flags below.
  float ratio = (float)g->height / (float)g->width;
  int n = 0;
  for (int i = 0; i < set->tileCount; i++) {
    TextureTile* t = &set->tiles[i];
    int x0 = t->x > g->offsetX ? t->x : g->offsetX;
    int x1 =
        t->x + t->usedWidth < g->offsetX + g->width ? t->x + t->usedWidth : g->offsetX + g->width;
    int y0 = t->y > g->offsetY ? t->y : g->offsetY;
    int y1 = t->y + t->usedHeight < g->offsetY + g->height ? t->y + t->usedHeight
                                                           : g->offsetY + g->height;
    if (x0 >= x1 || y0 >= y1) continue;
    DrawPiece* p = &g->pieces[n++];
    p->destX = x0 - g->offsetX;
    p->destY = y0 - g->offsetY;
    p->srcX = x0 - t->x;
    p->srcY = y0 - t->y;
    p->width = x1 - x0;
    p->height = y1 - y0;
    p->tile = t;
    float l = (float)p->destX, r = (float)(p->destX + p->width);
    float top = (float)p->destY, b = (float)(p->destY + p->height);
    // Coordinates are divided by the full texture size, not the used size: 44 used pixels of a 64
    // texture give ur 0.6875.
    float ul = (float)p->srcX / t->textureWidth, ur = (float)(p->srcX + p->width) / t->textureWidth;
    float vt = (float)p->srcY / t->textureHeight,
          vb = (float)(p->srcY + p->height) / t->textureHeight;
    p->corners[0] = {l, top, ul, vt};
    p->corners[1] = {r, top, ur, vt};
    p->corners[2] = {l, b, ul, vb};
    p->corners[3] = {r, b, ur, vb};
    for (int c = 0; c < 4; c++)
      p->cornerFlags[c] = p->corners[c].y <= g->height - p->corners[c].x * ratio ? 1 : 0;
  }
  // Only overlapping tiles produced pieces, so n matches the count found above.
  g->pieceCount = n;
  return g;
}

}  // namespace LmLib
