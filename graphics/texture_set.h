#pragma once
// The pixels of a graphic: a set of power-of-two Direct3D textures (tiles) covering the image,
// the draw pieces the drawing code walks, and the settings a graphic is created with.
#include <cstdint>

#include "graphics/device/d3d_types.h"
#include "image/base_image.h"
#include "image/memimg.h"

namespace LmLib {

// TextureParams byte numbers.
enum TextureParamIndex {
  kTpDevicePath = 0,
  kTpHasAlpha = 1,
  kTpDrawTarget = 2,
  kTpSoftwarePath = 3,
  kTpManaged = 4,
  kTpCompression = 5,
  kTpMipLevels = 6,
  kTpAlphaTest = 7,
  kTpFloat = 8,
  kTpColorBits = 9,
  kTpChannels = 10,
  kTpChannelBits = 11,
  kTpBlendGraphic = 12,
  kTpNoTransparentColor = 13,
  kTpMultiSampleCount = 14,
  kTpMultiSampleQuality = 15,
};
struct TextureParams {
  uint8_t v[16];
};

struct GraphicSettingsRecord {
  int transparentColor;
  int colorBits;
  int targetChannelBits;
  int alphaTest;
  int emptyWithAlpha;
  int blendGraphic;
  int managedTextures;
  int drawTarget;
  int drawTargetAlpha;
  int targetFloat;
  int targetChannels;
  int multiSampleCount;
  int multiSampleQuality;
  int mipLevelCount;
  int maxTextureSize;
  int noTransparentColor;
  int keepNoRestoreSource;
};
// The library's settings; no operation of the library changes them.
extern GraphicSettingsRecord GraphicSettings;
void DefaultGraphicSettings(GraphicSettingsRecord* settings);

struct TextureTile {
  DevTexture* texture;
  DevSurface* surface;             // level 0
  DevSurface* multiSampleSurface;  // draw targets with multisampling
  DevSurface* depthSurface;        // draw targets that need their own
  int x, y;
  int usedWidth, usedHeight;
  int textureWidth, textureHeight;
};

// A division needing more tiles is refused, so the table is never written past its end.
constexpr int kMaxTextureTiles = 16;

struct TextureSet {
  int refCount;
  int kind;  // TextureFormatKind
  TextureParams params;
  int transparentColor;
  int width, height;
  int largeTarget;
  int mipLevels;
  int tileCount;
  TextureTile tiles[kMaxTextureTiles];
  MEMIMG softImage;  // software path: the set's pixels
};

struct DrawCorner {
  float x, y, u, v;
};
struct DrawPiece {
  int destX, destY;
  int srcX, srcY;
  int width, height;
  DrawCorner corners[4];  // top-left, top-right, bottom-left, bottom-right
  uint8_t cornerFlags[4];
  TextureTile* tile;
};

void MakeTextureParams(TextureParams* out, const GraphicSettingsRecord* settings, int mipLevels,
                       int width, int height, int hasAlpha, int paletteWithoutAlpha,
                       int compression);
int ChooseTextureKind(const TextureParams* params);
// Number of textures along one axis, their sizes in sizes[] (room for kMaxTextureTiles);
// -1 when more would be needed.
int SplitAxis(int size, int maxTextureSize, int drawTarget, int* sizes);
// The largest texture side the device takes (256 for a side it reports as 0).
int DeviceTextureLimit();

struct GraphicRecord;
int CreateTextureSet(const GraphicSettingsRecord* settings, int handle, int width, int height,
                     int hasAlpha, int paletteWithoutAlpha, int compression, int mipLevels);
int CreateTileTextures(TextureSet* set);
void ReleaseTileObjects(TextureSet* set);
// Drops one reference; at 0 the device objects and the set go.
void ReleaseTextureSet(TextureSet* set);
// Returns the (possibly moved) record, or null on failure (logged).
GraphicRecord* BuildDrawPieces(int handle);

// colorKey: apply the set's transparent colour (when the texture has alpha and no alpha image
// is given). allTiles: fill every tile of the set rather than the graphic's pieces.
int TransferImage(const BaseImage* image, const BaseImage* alphaImage, int srcX, int srcY,
                  int handle, int colorKey, int allTiles);

void ReleaseDeviceTextures();
void RecreateDeviceTextures();

// Staging textures for default-pool uploads.
int AcquireStagingTexture(int width, int height, int levels, int kind);
DevTexture* StagingTexture(int index);
void ReleaseStagingTexture(int index);
void ReleaseStagingTextures();
void RecreateStagingTextures();
void FreeStagingPool();

}  // namespace LmLib
