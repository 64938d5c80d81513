// How a texture set is described, which texture kind it gets and how one axis of an image is
// divided into power-of-two textures.
#include <cstring>

#include "graphics/device/device_state.h"
#include "core/log_lines.h"
#include "graphics/device_formats.h"
#include "graphics/graphics_settings.h"
#include "graphics/texture_set.h"
#include "image/color_format.h"

namespace LmLib {

// Holds the graphic settings and the setters that check and store them, and turns those settings
// plus one graphic's facts into the 16 TextureParams bytes. Those bytes then drive the rest:
// ChooseTextureKind maps them to a texture kind, and texture-set creation copies them into the
// set. SplitAxis separately divides one image axis into texture sizes within the device limit.
// MakeTextureParams reads Direct3DActive and DeviceState, while SplitAxis reads DeviceCaps and
// ScreenSettings; neither writes any of them.
GraphicSettingsRecord GraphicSettings = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void DefaultGraphicSettings(GraphicSettingsRecord* s) {
  // Zeroes every field, then sets the two that the static GraphicSettings initializer also starts
  // at 1: alphaTest and managedTextures.
  memset(s, 0, sizeof(*s));
  s->alphaTest = 1;
  s->managedTextures = 1;
}

int SetTransparentColor(int red, int green, int blue) {
  ClearLastError();
  // Any channel outside 0..255 fails with -1 and leaves the stored colour as it was.
  if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) return -1;
  // Packed as 0xRRGGBB: (255, 0, 128) is stored as 0xFF0080.
  GraphicSettings.transparentColor = red << 16 | green << 8 | blue;
  return 0;
}

int SetUseTransparentColor(int flag) {
  ClearLastError();
  // Stored inverted: a flag of 0 sets noTransparentColor to 1, and any nonzero flag clears it.
  GraphicSettings.noTransparentColor = flag == 0;
  return 0;
}

int SetGraphicColorBits(int bits) {
  ClearLastError();
  // 0 fixes no depth, so MakeTextureParams picks 32 bits for alpha images and otherwise the screen
  // depth.
  if (bits != 0 && bits != 16 && bits != 32) return -1;
  GraphicSettings.colorBits = bits;
  return 0;
}

int SetMipLevels(int levels) {
  ClearLastError();
  // The texture parameters keep the count in a byte; 16 levels already reach a 32768 texture.
  if (levels < -1 || levels > 16) return -1;
  // -1 asks for a full chain computed from the graphic's size; MakeTextureParams turns 0 into a
  // single level.
  GraphicSettings.mipLevelCount = levels;
  return 0;
}

namespace {

// Falls back to 16 when no screen depth has been recorded.
int ScreenColorBits() { return ScreenSettings.colorBits ? ScreenSettings.colorBits : 16; }

// Counts levels by halving both sides until each reaches 1: 8x2 goes 4x1, 2x1, 1x1, which gives 4
// levels.
int FullMipChain(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    levels++;
  }
  return levels;
}

}  // namespace

void MakeTextureParams(TextureParams* out, const GraphicSettingsRecord* s, int mipLevels, int width,
                       int height, int hasAlpha, int paletteWithoutAlpha, int compression) {
  uint8_t* p = out->v;
  memset(p, 0, sizeof(out->v));
  // A graphic made while a deactivated full-screen program has its device released (an
  // asynchronous load finishing then) belongs to the device path all the same: its textures
  // come with the rebuild and the restore fills them.
  p[kTpDevicePath] = Direct3DActive || DeviceState.deviceReleased ? 1 : 0;
  p[kTpManaged] = (uint8_t)s->managedTextures;
  p[kTpCompression] = (uint8_t)compression;
  // An explicit mipLevels argument wins; otherwise -1 in the settings means a full chain and 0
  // means one level.
  if (mipLevels != -1) {
    p[kTpMipLevels] = (uint8_t)mipLevels;
  } else if (s->mipLevelCount == -1) {
    p[kTpMipLevels] = (uint8_t)FullMipChain(width, height);
  } else {
    p[kTpMipLevels] = (uint8_t)(s->mipLevelCount ? s->mipLevelCount : 1);
  }
  // Draw targets take their alpha and multisampling from the settings, never use the managed pool
  // and always have one level.
  if (s->drawTarget) {
    p[kTpDrawTarget] = 1;
    p[kTpHasAlpha] = (uint8_t)s->drawTargetAlpha;
    p[kTpManaged] = 0;
    p[kTpMipLevels] = 1;
    p[kTpMultiSampleCount] = (uint8_t)s->multiSampleCount;
    p[kTpMultiSampleQuality] = (uint8_t)s->multiSampleQuality;
  } else {
    p[kTpHasAlpha] = (uint8_t)hasAlpha;
    p[kTpAlphaTest] = (uint8_t)s->alphaTest;
    p[kTpBlendGraphic] = (uint8_t)s->blendGraphic;
  }
  if (p[kTpDevicePath]) {
    // Fixed depth first, then 32 bits for an image whose hasAlpha is exactly 1, then the screen
    // depth.
    p[kTpColorBits] = (uint8_t)(s->colorBits    ? s->colorBits
                                : hasAlpha == 1 ? 32
                                                : ScreenColorBits());
    // Real alpha makes alpha testing redundant.
    if (p[kTpHasAlpha]) p[kTpAlphaTest] = 0;
    // A blend graphic is always a 32-bit alpha texture and never a draw target.
    if (p[kTpBlendGraphic]) {
      p[kTpColorBits] = 32;
      p[kTpHasAlpha] = 1;
      p[kTpDrawTarget] = 0;
      p[kTpAlphaTest] = 0;
    } else if (p[kTpDrawTarget]) {
      p[kTpChannels] = (uint8_t)s->targetChannels;
      p[kTpChannelBits] = (uint8_t)s->targetChannelBits;
      p[kTpFloat] = (uint8_t)s->targetFloat;
    }
  } else {
    // The software path has no compression, no managed pool and no mip levels.
    p[kTpCompression] = 0;
    p[kTpColorBits] = (uint8_t)(s->colorBits ? s->colorBits : ScreenColorBits());
    p[kTpSoftwarePath] = 1;
    p[kTpNoTransparentColor] = (uint8_t)paletteWithoutAlpha;
    p[kTpManaged] = 0;
    p[kTpDrawTarget] = p[kTpBlendGraphic] ? 0 : 1;
    p[kTpMipLevels] = 0;
    p[kTpAlphaTest] = 0;
  }
}

int ChooseTextureKind(const TextureParams* params) {
  const uint8_t* p = params->v;
  int bits = p[kTpColorBits], b = p[kTpChannelBits];
  // Compression values 1..5 map in order onto the consecutive compressed kinds.
  if (p[kTpCompression] >= 1 && p[kTpCompression] <= 5)
    return kTextureCompressed1 + p[kTpCompression] - 1;
  bool fl = p[kTpFloat] != 0;
  if (p[kTpChannels] == 1) {
    // A nonzero channel-bit count decides the size; otherwise the total colour bits decide. For
    // example, two channels, not float, no channel bits and 32 colour bits give
    // kTextureTwoChannel16.
    if (fl) return (b ? b < 32 : bits < 32) ? kTextureOneChannel16Float : kTextureOneChannel32Float;
    return (b ? b < 16 : bits < 16) ? kTextureOneChannel8 : kTextureOneChannel16;
  }
  if (p[kTpChannels] == 2) {
    if (fl) return (b ? b < 32 : bits < 64) ? kTextureTwoChannel16Float : kTextureTwoChannel32Float;
    return (b ? b < 16 : bits < 32) ? kTextureTwoChannel8 : kTextureTwoChannel16;
  }
  if (fl) return (b ? b < 32 : bits < 128) ? kTextureAbgr16Float : kTextureAbgr32Float;
  // More than 8 bits per channel selects the 16-bit-per-channel ABGR kind.
  if (b >= 9) return kTextureAbgr16;
  // Any depth other than 16, including 32 or an unusual value, counts as the wide variant.
  bool wide = bits != 16;
  if (p[kTpDrawTarget]) {
    // A draw target that has alpha or alpha testing always gets the 32-bit alpha target kind,
    // whatever the depth.
    if (p[kTpHasAlpha] == 1 || p[kTpAlphaTest] == 1) return kTextureTargetAlpha32;
    return wide ? kTextureTarget32 : kTextureTarget16;
  }
  if (p[kTpHasAlpha]) return wide ? kTextureAlpha32 : kTextureAlpha16;
  if (p[kTpAlphaTest]) return wide ? kTextureAlphaTest32 : kTextureAlphaTest16;
  return wide ? kTexturePlain32 : kTexturePlain16;
}

int DeviceTextureLimit() {
  // A side the device reports as 0 is treated as 256, and the smaller of the two sides is the
  // limit.
  int w = DeviceCaps.maxTextureWidth ? DeviceCaps.maxTextureWidth : 256;
  int h = DeviceCaps.maxTextureHeight ? DeviceCaps.maxTextureHeight : 256;
  return w < h ? w : h;
}

// Worked example with n 300, limit 256, not a draw target: e stays 256, which cannot double, so
// the tiles come out as 256, then 32 (remainder 44), then 8 and 8 (remainder 12). The last two
// merge into 16, giving 3 tiles covering 304.
int SplitAxis(int n, int maxTextureSize, int drawTarget, int* sizes) {
  // Zero or negative sizes fail.
  if (n <= 0) return -1;
  int limit = maxTextureSize ? maxTextureSize : DeviceTextureLimit();
  // Devices that take other sizes for targets get the exact size as a single texture.
  if (drawTarget && (!DeviceCaps.pow2Required || DeviceCaps.nonPow2Conditional) && n <= limit) {
    sizes[0] = n;
    return 1;
  }
  // Axes of up to 8 pixels get one 8-pixel texture.
  if (n <= 8) {
    sizes[0] = 8;
    return 1;
  }
  // e is halved from the limit until it is no larger than n or reaches 8.
  int e = limit;
  while (e > 8 && e > n) e /= 2;
  // Draw targets with an explicit maximum, or wider than the screen, are always split into tiles.
  bool singleAllowed = !(drawTarget && (maxTextureSize != 0 || n > ScreenSettings.screenWidth));
  if (singleAllowed && 2 * e <= limit) {
    // n 200 with limit 256 gives e 128, and the single texture becomes 256; an exact fit keeps e
    // itself.
    sizes[0] = e == n ? e : 2 * e;
    return 1;
  }
  int i = 0;
  for (;;) {
    // Needing more than kMaxTextureTiles sizes fails with -1 before sizes[] is written out of
    // range.
    if (i >= kMaxTextureTiles) return -1;
    sizes[i] = e;
    n -= e;
    if (n <= 0) break;
    // When the remainder after this tile is over three quarters of e, this tile doubles to 2e and
    // covers it, ending the loop.
    if (n > 3 * e / 4 && e < limit) {
      sizes[i] = 2 * e;
      break;
    }
    while (e > n && e > 8) e /= 2;
    i++;
  }
  // Two equal trailing sizes become one of double size if the limit allows, as 8 and 8 become 16.
  if (i > 0 && sizes[i - 1] == sizes[i] && 2 * sizes[i] <= limit) {
    sizes[i - 1] *= 2;
    i--;
  }
  return i + 1;
}

}  // namespace LmLib
