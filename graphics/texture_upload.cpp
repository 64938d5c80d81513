// Filling a graphic's textures from a BaseImage: the transparent colour and the alpha image
// become texture alpha, the edge is repeated into the unused part of a texture, mip levels are
// built or copied, and default-pool textures are written through staging textures.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/graphic_record.h"
#include "image/convert_pixels.h"
#include "platform/thread.h"
#include "graphics/present_link.h"

namespace LmLib {

namespace {

// Fills a graphic's pixels from a BaseImage. TransferImage cuts the request to the image and
// writes software sets through the memory image. It decodes block-compressed sources the texture
// cannot take as they are, then either sends the rectangle to a draw target through one
// system-memory texture or walks the tiles, cutting each to the graphic and the image. WriteTile
// locks managed textures directly; for default-pool textures it fills a pooled staging texture and
// copies it with DevUpdateTexture. One-level tiles go through UploadTile, and mipmapped tiles
// either copy the image's own levels or build them by halving.
const char kDxtMismatch[] =
    "DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n";

bool IsDxtFormat(DevFormat f) {
  return f == kFmtDxt1 || f == kFmtDxt2 || f == kFmtDxt3 || f == kFmtDxt4 || f == kFmtDxt5;
}

// The image is block compressed in exactly the texture's format.
bool SameDxt(const BaseImage* image, DevFormat f) {
  // Compression n selects the nth format in the evenly spaced DXT sequence, so 1 matches Dxt1 and
  // 3 matches two steps past it.
  return image->format.compression && IsDxtFormat(f) &&
         f == kFmtDxt1 + (uint32_t)(image->format.compression - 1) * (kFmtDxt2 - kFmtDxt1);
}

// Everything one transfer shares, built once in TransferImage and passed to every tile.
struct UploadJob {
  const BaseImage* image;
  const BaseImage* alpha;
  const ColorFormat* texFormat;
  DevFormat deviceFormat;
  int colorKey;
  // The set's transparent colour as 0xRRGGBB.
  uint32_t keyColor;
  // Taken from the blend-graphic flag and passed to the converter.
  int alphaFromRed;
};

int Convert(const UploadJob& j, void* dest, int pitch, const ColorFormat* destFormat,
            const ImageRect& rect) {
  return ConvertPixels(dest, pitch, destFormat, j.image->pixels, j.image->pitch, &j.image->format,
                       j.alpha ? j.alpha->pixels : nullptr, j.alpha ? j.alpha->pitch : 0,
                       j.alpha ? &j.alpha->format : nullptr, 0, 0, &rect, j.colorKey, j.keyColor, 0,
                       j.alphaFromRed, 0);
}

// Repeats the last row and the last column once so that filtering at the image's edge does
// not reach into the texture's unused area.
void DuplicateEdge(unsigned char* bits, int pitch, int bpp, int w, int h, int addRow, int addCol) {
  // Only called with addRow when the texture has a spare row below the used height, so row h
  // exists.
  if (addRow) memcpy(bits + (size_t)h * pitch, bits + (size_t)(h - 1) * pitch, (size_t)w * bpp);
  if (!addCol) return;
  // Runs over the duplicated row too, so the corner pixel is filled as well.
  for (int y = 0; y < h + addRow; y++) {
    unsigned char* row = bits + (size_t)y * pitch;
    memcpy(row + (size_t)w * bpp, row + (size_t)(w - 1) * bpp, (size_t)bpp);
  }
}

int UploadTile(const UploadJob& j, DevTexture* tex, const ImageRect& tileRect,
               const ImageRect& imageRect, const TextureTile* t) {
  // Example: 44 used columns of a 64 texture and a tileRect ending at 44 give addCol 1, and the
  // lock reaches column 45.
  int addCol = tileRect.right == t->usedWidth && t->usedWidth < t->textureWidth;
  int addRow = tileRect.bottom == t->usedHeight && t->usedHeight < t->textureHeight;
  DevRect lock = {tileRect.left, tileRect.top, tileRect.right + addCol, tileRect.bottom + addRow};
  DevLockedRect locked;
  if (!DevSucceeded(DevTextureLockRect(tex, 0, &locked, &lock, 0))) {
    LogAdd("テクスチャのロックに失敗しました\n");
    return -1;
  }
  bool whole = lock.left == 0 && lock.top == 0 && lock.right == t->textureWidth &&
               lock.bottom == t->textureHeight;
  if (IsDxtFormat(j.deviceFormat)) {
    // DXT textures only take a raw copy of the whole texture in the same format; anything else is
    // logged and still returns 0.
    if (whole && SameDxt(j.image, j.deviceFormat)) {
      // At 4 bits per pixel a 256x256 texture takes 32768 bytes.
      uint64_t bytes =
          (uint64_t)j.image->format.bitsPerPixel * t->textureHeight * t->textureWidth / 8;
      uint64_t have = BaseImageDataSize(j.image);
      // The copy is capped at the image's data size.
      memcpy(locked.pBits, j.image->pixels, (size_t)(bytes < have ? bytes : have));
    } else {
      LogAdd(kDxtMismatch);
    }
    DevTextureUnlockRect(tex, 0);
    return 0;
  }
  Convert(j, locked.pBits, locked.Pitch, j.texFormat, imageRect);
  int bpp = j.texFormat->bytesPerPixel;
  // Edge repetition is done only for 2- and 4-byte pixels.
  if (bpp == 2 || bpp == 4)
    DuplicateEdge(static_cast<unsigned char*>(locked.pBits), locked.Pitch, bpp,
                  imageRect.right - imageRect.left, imageRect.bottom - imageRect.top, addRow,
                  addCol);
  DevTextureUnlockRect(tex, 0);
  return 0;
}

int LockLevel(DevTexture* tex, int level, const DevRect* rect, DevLockedRect* locked) {
  if (DevSucceeded(DevTextureLockRect(tex, (uint32_t)level, locked, rect, 0))) return 0;
  LogAdd("ミップマップテクスチャのロックに失敗しました\n");
  return -1;
}

// Copies the image's own levels, stored one after another, level by level.
int CopyOwnLevels(const UploadJob& j, DevTexture* tex, int levels, const TextureTile* t) {
  const unsigned char* src = static_cast<const unsigned char*>(j.image->pixels);
  uint64_t have = BaseImageDataSize(j.image), used = 0;
  bool dxt = j.image->format.compression != 0;
  uint64_t bytes =
      dxt ? (uint64_t)j.image->format.bitsPerPixel * t->textureHeight * t->textureWidth / 8
          : (uint64_t)j.image->format.bytesPerPixel * t->textureHeight * t->textureWidth;
  int w = t->textureWidth, h = t->textureHeight;
  for (int level = 0; level < levels; level++) {
    DevLockedRect locked;
    if (LockLevel(tex, level, nullptr, &locked) < 0) return -1;
    uint64_t n = bytes;
    // Copies only what remains of the image's data, and nothing once it is used up.
    if (used + n > have) n = used < have ? have - used : 0;
    if (dxt) {
      memcpy(locked.pBits, src + used, (size_t)n);
    } else {
      // Rows of the image are packed; the texture's pitch may be wider.
      int rowBytes = w * j.image->format.bytesPerPixel;
      for (int y = 0; y < h && (uint64_t)(y + 1) * rowBytes <= n; y++)
        memcpy(static_cast<unsigned char*>(locked.pBits) + (size_t)y * locked.Pitch,
               src + used + (size_t)y * rowBytes, (size_t)rowBytes);
    }
    DevTextureUnlockRect(tex, (uint32_t)level);
    // Advances by the full level size even when the copy was cut short, so later levels read
    // nothing.
    used += bytes;
    // DXT levels shrink by a quarter with an 8-byte floor (32768, 8192, ... 8); other formats are
    // recomputed from the halved sides just below.
    bytes = dxt ? (bytes / 4 < 8 ? 8 : bytes / 4) : bytes / 4;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    if (!dxt) bytes = (uint64_t)w * h * j.image->format.bytesPerPixel;
  }
  return 0;
}

int BuildLevels(const UploadJob& j, DevTexture* tex, int levels, const ImageRect& tileRect,
                const ImageRect& imageRect) {
  int rw = imageRect.right - imageRect.left, rh = imageRect.bottom - imageRect.top;
  // The work image is the region rounded up to powers of two: 44 columns give W 64.
  int W = 1, H = 1;
  while (W < rw) W *= 2;
  while (H < rh) H *= 2;
  int bpp = j.texFormat->bytesPerPixel;
  // Two buffers of half bytes each; levels alternate between them.
  uint64_t half = (uint64_t)W * H * bpp;
  // A work area of 2^31 bytes or more is refused.
  if (half * 2 > 0x7FFFFFFF) return -1;
  auto* work = static_cast<unsigned char*>(TrackedAllocZeroed((uint32_t)(half * 2), "", 0));
  if (!work) {
    LogAdd("テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  Convert(j, work, W * bpp, j.texFormat, imageRect);
  int w = W, h = H, result = 0;
  unsigned char* cur = work;
  for (int level = 0; level < levels; level++) {
    if (level > 0) {
      // Each level halves the previous one into the other buffer.
      unsigned char* next = cur == work ? work + half : work;
      HalveImage(j.texFormat, next, (w > 1 ? w / 2 : 1) * bpp, cur, w * bpp, w, h);
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      cur = next;
    }
    // The tile rectangle scales with the level: columns 0..44 become 0..11 at level 2.
    DevRect r = {tileRect.left >> level, tileRect.top >> level, tileRect.right >> level,
                 tileRect.bottom >> level};
    // Every level writes at least one pixel, even when the shift empties the rectangle.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    DevLockedRect locked;
    if (LockLevel(tex, level, &r, &locked) < 0) {
      result = -1;
      break;
    }
    ImageRect all = {0, 0, r.right - r.left, r.bottom - r.top};
    // The work image holds the region from its top-left, so it is copied from its origin into the
    // locked rectangle.
    ConvertPixels(locked.pBits, locked.Pitch, j.texFormat, cur, w * bpp, j.texFormat, nullptr, 0,
                  nullptr, 0, 0, &all, 0, 0, 0, 0, 0);
    DevTextureUnlockRect(tex, (uint32_t)level);
  }
  TrackedFree(work);
  return result;
}

int UploadTileMips(const UploadJob& j, DevTexture* tex, int levels, const ImageRect& tileRect,
                   const ImageRect& imageRect, const TextureTile* t) {
  bool whole = tileRect.left == 0 && tileRect.top == 0 && tileRect.right == t->textureWidth &&
               tileRect.bottom == t->textureHeight;
  // The image must carry at least as many levels as the texture.
  bool ownLevels = j.image->mipLevels >= levels;
  if (whole && ownLevels && SameDxt(j.image, j.deviceFormat))
    return CopyOwnLevels(j, tex, levels, t);
  if (IsDxtFormat(j.deviceFormat)) {
    LogAdd(kDxtMismatch);
    return 0;
  }
  // The image's own levels are used only when they are laid out exactly as the texture's.
  if (whole && ownLevels && SameColorLayout(&j.image->format, j.texFormat) &&
      j.image->width == t->textureWidth && j.image->height == t->textureHeight)
    return CopyOwnLevels(j, tex, levels, t);
  return BuildLevels(j, tex, levels, tileRect, imageRect);
}

int WriteTile(const UploadJob& j, TextureSet* set, TextureTile* t, const ImageRect& tileRect,
              const ImageRect& imageRect) {
  if (!t->texture) return -1;
  // Managed textures are locked and written directly.
  if (set->params.v[kTpManaged]) {
    return set->mipLevels < 2
               ? UploadTile(j, t->texture, tileRect, imageRect, t)
               : UploadTileMips(j, t->texture, set->mipLevels, tileRect, imageRect, t);
  }
  int index;
  // Waits for a staging texture to become free, giving up with -1 once the library is ending.
  while ((index = AcquireStagingTexture(t->textureWidth, t->textureHeight, set->mipLevels,
                                        set->kind)) < 0) {
    if (PresentLibraryEnding()) return -1;
    PlatformSleep(1);
  }
  DevTexture* staging = StagingTexture(index);
  int r = set->mipLevels < 2 ? UploadTile(j, staging, tileRect, imageRect, t)
                             : UploadTileMips(j, staging, set->mipLevels, tileRect, imageRect, t);
  // The device texture is updated only after a successful fill; the staging index is handed back
  // either way.
  if (r == 0) DevUpdateTexture(staging, t->texture);
  ReleaseStagingTexture(index);
  return r;
}

// Draw targets are written through one system-memory texture and UpdateSurface.
int TransferToTarget(const UploadJob& j, GraphicRecord* g, const ImageRect& rect) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  DevTexture* tex = nullptr;
  // The texture covers only the cut rectangle, with its origin at the rectangle's top-left.
  if (!DevSucceeded(DevCreateTexture(w, h, 1, 0, j.deviceFormat, kPoolSystemMem, &tex))) {
    LogAdd("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
    return -1;
  }
  DevLockedRect locked;
  // Without the lock nothing was converted: sending the texture would fill the target with
  // whatever the texture held, and the caller would take that for the picture.
  if (!DevSucceeded(DevTextureLockRect(tex, 0, &locked, nullptr, 0))) {
    DevRelease(tex);
    return -1;
  }
  Convert(j, locked.pBits, locked.Pitch, j.texFormat, rect);
  DevTextureUnlockRect(tex, 0);
  DevSurface* src = nullptr;
  if (DevSucceeded(DevGetSurfaceLevel(tex, 0, &src))) {
    for (int i = 0; i < g->pieceCount; i++) {
      const DrawPiece* p = &g->pieces[i];
      DevRect sr = {p->destX, p->destY, p->destX + p->width, p->destY + p->height};
      int32_t point[2] = {p->srcX, p->srcY};
      // Each piece is copied into its tile's surface and, when present, its multisample surface.
      if (p->tile->surface) DevUpdateSurface(src, &sr, p->tile->surface, point);
      if (p->tile->multiSampleSurface)
        DevUpdateSurface(src, &sr, p->tile->multiSampleSurface, point);
    }
    DevRelease(src);
  }
  DevRelease(tex);
  return 0;
}

// A decoded copy of a DXT image, for textures that do not hold that DXT format.
int DecodedCopy(const BaseImage* image, BaseImage* copy) {
  *copy = *image;
  uint32_t size = BaseImageDataSize(image);
  // An empty image still gets a 1-byte buffer, so a null pointer means only allocation failure.
  copy->pixels = TrackedAlloc(size ? size : 1, "", 0);
  if (!copy->pixels) return -1;
  memcpy(copy->pixels, image->pixels, size);
  // On failure the copy owns no memory.
  if (DecompressImage(copy) < 0) {
    TrackedFree(copy->pixels);
    copy->pixels = nullptr;
    return -1;
  }
  return 0;
}

}  // namespace

int TransferImage(const BaseImage* image, const BaseImage* alphaImage, int srcX, int srcY,
                  int handle, int colorKey, int allTiles) {
  GraphicRecord* g = GraphicCheckManaged(handle);
  if (!g || !g->textureSet || !image || !image->pixels) return -1;
  // The requested position is recorded before any of the checks below.
  g->transferX = srcX;
  g->transferY = srcY;
  TextureSet* set = g->textureSet;
  // The rectangle is cut to the image, so an image smaller than the graphic (a file that
  // changed before a restore) never lets the upload read past its pixels.
  ImageRect rect = {srcX < 0 ? 0 : srcX, srcY < 0 ? 0 : srcY, srcX + g->width, srcY + g->height};
  if (rect.right > image->width) rect.right = image->width;
  if (rect.bottom > image->height) rect.bottom = image->height;
  // An alpha image smaller than the cut rectangle is dropped, and the transfer continues without
  // alpha.
  if (alphaImage && (alphaImage->width < rect.right || alphaImage->height < rect.bottom))
    alphaImage = nullptr;
  // An empty cut rectangle succeeds without writing.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return 0;
  if (!set->params.v[kTpDevicePath]) {
    // The colour key applies only without an alpha image and when the set keeps a transparent
    // colour.
    int key = colorKey && !alphaImage && !set->params.v[kTpNoTransparentColor];
    // The destination is where the cut rectangle falls in the set: srcX -5 gives rect.left 0 and a
    // destination x of 5 plus offsetX.
    return MemImgFromImage(const_cast<BaseImage*>(image), const_cast<BaseImage*>(alphaImage),
                           &set->softImage, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, rect.left - srcX + g->offsetX,
                           rect.top - srcY + g->offsetY, key) < 0
               ? -1
               : 0;
  }
  // No device to upload to while it is released: the restore after the rebuild fills the
  // graphic from its source.
  if (!DeviceState.device) return DeviceState.deviceReleased ? 0 : -1;
  DevFormat deviceFormat = DeviceFormats.kind[set->kind];
  BaseImage decoded = {}, decodedAlpha = {};
  const BaseImage* src = image;
  const BaseImage* alpha = alphaImage;
  // A compressed source is decoded unless the texture takes exactly its DXT format.
  if (image->format.compression && !SameDxt(image, deviceFormat)) {
    if (DecodedCopy(image, &decoded) < 0) {
      LogAdd("標準イメージ用のメモリ確保に失敗しました\n");
      return -1;
    }
    src = &decoded;
  }
  // A compressed alpha image is always decoded, because alpha is only read as plain pixels.
  if (alpha && alpha->format.compression) {
    if (DecodedCopy(alpha, &decodedAlpha) < 0) {
      LogAdd("標準イメージ用のメモリ確保に失敗しました\n");
      if (decoded.pixels) TrackedFree(decoded.pixels);
      return -1;
    }
    alpha = &decodedAlpha;
  }
  // Null for DXT formats, so those tiles go through the DXT branches.
  const ColorFormat* texFormat = ColorFormatForDeviceFormat(deviceFormat);
  UploadJob j = {src,
                 alpha,
                 texFormat,
                 deviceFormat,
                 0,
                 (uint32_t)set->transparentColor,
                 set->params.v[kTpBlendGraphic]};
  // The key colour becomes alpha only when the texture has alpha bits and no alpha image is given.
  j.colorKey = colorKey && texFormat && texFormat->alphaBitCount && !alpha;
  int result = 0;
  // A format that is neither describable nor DXT cannot be written at all.
  if (!texFormat && !IsDxtFormat(deviceFormat)) {
    result = -1;
  } else if (set->params.v[kTpDrawTarget]) {
    result = TransferToTarget(j, g, rect);
  } else {
    int x0 = srcX - g->offsetX, y0 = srcY - g->offsetY;  // image position of the set's origin
    for (int i = 0; i < set->tileCount && result == 0; i++) {
      TextureTile* t = &set->tiles[i];
      // The tile's used area in set coordinates, cut to the graphic and to the image rectangle.
      int left = t->x, top = t->y, right = t->x + t->usedWidth, bottom = t->y + t->usedHeight;
      // With allTiles the tile's whole used area is filled, not just the part inside the graphic.
      if (!allTiles) {
        if (left < g->offsetX) left = g->offsetX;
        if (top < g->offsetY) top = g->offsetY;
        if (right > g->offsetX + g->width) right = g->offsetX + g->width;
        if (bottom > g->offsetY + g->height) bottom = g->offsetY + g->height;
      }
      // Cut to the image rectangle in set coordinates: with srcX 10 and offsetX 0, image column 10
      // is set column 0.
      if (left < rect.left - x0) left = rect.left - x0;
      if (top < rect.top - y0) top = rect.top - y0;
      if (right > rect.right - x0) right = rect.right - x0;
      if (bottom > rect.bottom - y0) bottom = rect.bottom - y0;
      if (left >= right || top >= bottom) continue;
      // Example: a tile at x 256 with left 256 and x0 0 gives tileRect.left 0 and imageRect.left
      // 256.
      ImageRect tileRect = {left - t->x, top - t->y, right - t->x, bottom - t->y};
      ImageRect imageRect = {left + x0, top + y0, right + x0, bottom + y0};
      // The loop stops at the first failing tile.
      result = WriteTile(j, set, t, tileRect, imageRect);
    }
  }
  // Decoded copies are freed on every path that reaches here.
  if (decoded.pixels) TrackedFree(decoded.pixels);
  if (decodedAlpha.pixels) TrackedFree(decodedAlpha.pixels);
  return result;
}

}  // namespace LmLib
