// Pixel transfer into software images, the shared formats per image type and the product table.
#include <cstring>

#include "image/memimg.h"

namespace LmLib {

// Filled by MemImgBuildTables; until that runs, every entry is zero like any static array.
int MemImgProductTable[256][256];
MemImgDrawSettingsRecord MemImgDrawSettings;

namespace {

// Built once, on the first call to MemImgFormatFor. Callers keep pointers into this array, and its
// entries never move.
ColorFormat Formats[4][2][2];  // [type][alpha][palette]
bool FormatsBuilt = false;

// Each channel mask covers the whole pixel, so red, green, blue and alpha all read the same 8- or
// 16-bit value. Types 2 and 3 use this format in all four alpha/palette slots.
void BuildChannelFormat(ColorFormat* f, int bytes, uint32_t mask) {
  memset(f, 0, sizeof(*f));
  f->bytesPerPixel = (uint8_t)bytes;
  f->bitsPerPixel = (uint8_t)(bytes * 8);
  f->redFieldMask = f->greenFieldMask = f->blueFieldMask = f->alphaFieldMask = mask;
  f->redBitCount = f->greenBitCount = f->blueBitCount = f->alphaBitCount = (uint8_t)(bytes * 8);
}

void BuildFormats() {
  for (int alpha = 0; alpha < 2; alpha++) {
    for (int palette = 0; palette < 2; palette++) {
      uint32_t a0 = alpha ? 0xFF0000u : 0, a1 = alpha ? 0xFF000000u : 0;
      // Type 0 is 5-6-5 at 16 bits. With alpha it widens to 32 bits, with the alpha mask 0xFF0000
      // just above the colour fields. With a palette it is stored as 8-bit indices.
      int bits0 = palette ? 8 : alpha ? 32 : 16;
      MakeColorFormat(&Formats[0][alpha][palette], bits0, 0xF800, 0x07E0, 0x001F, a0, 0, 0, 0);
      MakeColorFormat(&Formats[1][alpha][palette], palette ? 8 : 32, 0xFF0000, 0xFF00, 0xFF, a1, 0,
                      0, 0);
      BuildChannelFormat(&Formats[2][alpha][palette], 1, 0xFF);
      BuildChannelFormat(&Formats[3][alpha][palette], 2, 0xFFFF);
    }
  }
  FormatsBuilt = true;
}

// Clips a rectangle of a source of the given size so that it and its destination position stay
// inside both buffers. False when nothing is left.
bool ClipTransfer(ImageRect* r, int sourceWidth, int sourceHeight, int* destX, int* destY,
                  int destWidth, int destHeight) {
  // Negative source edges move the destination right or down; negative destination positions trim
  // the source instead. Example: left -5 with destX 3 becomes left 0, destX 8; destX -4 with left
  // 0 becomes left 4, destX 0.
  if (r->left < 0) *destX -= r->left, r->left = 0;
  if (r->top < 0) *destY -= r->top, r->top = 0;
  if (*destX < 0) r->left -= *destX, *destX = 0;
  if (*destY < 0) r->top -= *destY, *destY = 0;
  // The far edges are then cut to the source size and to the room left in the destination.
  // Example: a source 20 wide with left 0, and a destination 10 wide at destX 4, gives right 6.
  if (r->right > sourceWidth) r->right = sourceWidth;
  if (r->bottom > sourceHeight) r->bottom = sourceHeight;
  if (r->right - r->left > destWidth - *destX) r->right = r->left + destWidth - *destX;
  if (r->bottom - r->top > destHeight - *destY) r->bottom = r->top + destHeight - *destY;
  return r->left < r->right && r->top < r->bottom;
}

// The key colour as 0x00RRGGBB from the base's transparent pixel value.
uint32_t KeyColor(const MemImgBase* base) {
  // Type 1 and palette images already hold the key as 0x00RRGGBB in the low 24 bits. Other formats
  // are unpacked through their format and repacked.
  if (base->type == 1 || base->palette) return base->transparent & 0xFFFFFF;
  int r = 0, g = 0, b = 0, a = 0;
  UnpackColor(base->format, base->transparent, &r, &g, &b, &a);
  return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

// Both halves get the same entries, read from the source palette in blue, green, red order. Type 1
// entries take 4 bytes each; every other type takes 2 bytes in 5-6-5.
void FillPalette(MemImgBase* base, const ColorFormat* source) {
  for (int half = 0; half < 2; half++) {
    uint8_t* table = half ? base->paletteSecond : base->paletteTable;
    for (int i = 0; i < 256; i++) {
      uint32_t blue = source->paletteEntries[i][0], green = source->paletteEntries[i][1],
               red = source->paletteEntries[i][2];
      if (base->type == 1) {
        uint32_t v = (red << 16) | (green << 8) | blue;
        memcpy(table + i * 4, &v, 4);
      } else {
        // Example: red 255, green 128, blue 64 gives 31<<11 | 32<<5 | 8 = 0xFC08.
        uint16_t v = (uint16_t)((blue >> 3) | ((green >> 2) << 5) | ((red >> 3) << 11));
        memcpy(table + i * 2, &v, 2);
      }
    }
  }
}

}  // namespace

const ColorFormat* MemImgFormatFor(int type, int alphaFlag, int paletteFlag) {
  if (type < 0 || type > 3) return nullptr;
  // Any nonzero flag selects slot 1. A type outside 0..3 returns null before anything is built.
  if (!FormatsBuilt) BuildFormats();
  return &Formats[type][alphaFlag ? 1 : 0][paletteFlag ? 1 : 0];
}

int MemImgCopy(MEMIMG* dest, const MEMIMG* source, const ImageRect* sourceRect, int destX,
               int destY) {
  // Returns -1 when either view is invalid or clipping leaves nothing; otherwise returns the
  // converter's result. destX and destY are local copies, and clipping adjusts those.
  if (!MemImgIsValid(dest) || !MemImgIsValid(source)) return -1;
  // A null rectangle means the whole source view.
  ImageRect r = sourceRect ? *sourceRect : ImageRect{0, 0, source->width, source->height};
  if (!ClipTransfer(&r, source->width, source->height, &destX, &destY, dest->width, dest->height))
    return -1;
  return ConvertPixels(dest->pixels, dest->base->pitch, dest->base->format, source->pixels,
                       source->base->pitch, source->base->format, nullptr, 0, nullptr, destX, destY,
                       &r, 0, 0, 0, 0, 0);
}

int MemImgFromImage(BaseImage* image, BaseImage* alphaImage, MEMIMG* view, int sourceX, int sourceY,
                    int width, int height, int destX, int destY, int colorKeyFlag) {
  if (!image || !image->pixels || !MemImgIsValid(view)) return -1;
  MemImgBase* base = view->base;
  ImageRect r = {sourceX, sourceY, sourceX + width, sourceY + height};
  // Clipping uses the smaller of the image and alpha-image sizes, so alpha reads stay inside the
  // alpha image. An alpha image without pixels counts as none.
  int limitWidth = image->width, limitHeight = image->height;
  if (alphaImage && alphaImage->pixels) {
    if (alphaImage->width < limitWidth) limitWidth = alphaImage->width;
    if (alphaImage->height < limitHeight) limitHeight = alphaImage->height;
  } else {
    alphaImage = nullptr;
  }
  if (!ClipTransfer(&r, limitWidth, limitHeight, &destX, &destY, view->width, view->height))
    return -1;
  int result;
  // Value types 2 and 3 pass neither an alpha image nor a colour key.
  if (base->type >= 2) {
    result = ConvertPixels(view->pixels, base->pitch, base->format, image->pixels, image->pitch,
                           &image->format, nullptr, 0, nullptr, destX, destY, &r, 0, 0, 1, 1, 0);
    return result;
  }
  result =
      ConvertPixels(view->pixels, base->pitch, base->format, image->pixels, image->pitch,
                    &image->format, alphaImage ? alphaImage->pixels : nullptr,
                    alphaImage ? alphaImage->pitch : 0, alphaImage ? &alphaImage->format : nullptr,
                    destX, destY, &r, colorKeyFlag, KeyColor(base), 0, 0, 0);
  if (result < 0) return result;
  // For palette images, paletteUsed becomes the converter's result plus one, but only when no
  // alpha image was given. Both palette halves are then refilled from the source image's palette.
  if (base->palette) {
    if (!alphaImage) base->paletteUsed = result + 1;
    FillPalette(base, &image->format);
  }
  return result;
}

// Integer division rounds down: [128][128] is 16384 / 255 = 64, and [255][b] is b. Always returns
// 0.
int MemImgBuildTables() {
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) MemImgProductTable[a][b] = a * b / 255;
  return 0;
}

void MemImgSetDrawArea(const ImageRect* area) {
  // A null area leaves the stored one unchanged.
  if (area) MemImgDrawSettings.drawArea = *area;
}
void MemImgSetBlendMode(int mode, int parameter) {
  MemImgDrawSettings.blendMode = mode;
  MemImgDrawSettings.blendParameter = parameter;
}
void MemImgSetBrightness(int red, int green, int blue) {
  MemImgDrawSettings.brightRed = red;
  MemImgDrawSettings.brightGreen = green;
  MemImgDrawSettings.brightBlue = blue;
}
void MemImgSetBlendImage(const MEMIMG* image, int x, int y, int borderParameter, int borderRange) {
  // Only the pointer is stored; the view's contents are not copied.
  MemImgDrawSettings.blendImage = image;
  MemImgDrawSettings.blendX = x;
  MemImgDrawSettings.blendY = y;
  MemImgDrawSettings.blendBorderParameter = borderParameter;
  MemImgDrawSettings.blendBorderRange = borderRange;
}

}  // namespace LmLib
