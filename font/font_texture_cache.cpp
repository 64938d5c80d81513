// The texture cache of a font: one 16-bit graphic holding the glyph cells (and, for edged
// fonts, their edges in a right half), filled from the staging image: the cells rendered since
// the last batch was drawn go up together, with one lock, just before the next batch is drawn.
#include <cstring>

#include "core/log.h"
#include "file/main_thread_calls.h"
#include "font/font_record.h"
#include "graphics/batch_hooks.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"

namespace LmLib {

namespace {

// Fonts with cells waiting for the next batch, by handle (more fonts than the table holds only
// through handles made again, which write at once when the list is full).
constexpr int kMaxWaitingFonts = 64;
int WaitingFonts[kMaxWaitingFonts];
int WaitingFontCount = 0;

void FillStaging(FontRecord* f) {
  uint32_t clear = GlyphPixel(&f->glyphFormat, 0);
  int bpp = f->glyphFormat.bytesPerPixel;
  for (int y = 0; y < f->stagingHeight; y++)
    for (int x = 0; x < f->stagingWidth; x++) {
      uint8_t* p = f->staging + (size_t)y * f->stagingPitch + (size_t)x * bpp;
      if (bpp == 2) {
        uint16_t s = (uint16_t)clear;
        memcpy(p, &s, 2);
      } else {
        memcpy(p, &clear, 4);
      }
    }
}

// Writes the staging rectangle (x, y, w, h) into the same place of the cache graphic. The view
// starts at the rectangle and is transferred from (-x, -y), so only that rectangle of the
// graphic's textures is locked and written.
// The usual case, a managed one-texture cache in the glyph format itself, is written with one
// lock and a copy of rows: the general transfer converts pixel by pixel.
int CopyRectDirect(FontRecord* f, int x, int y, int w, int h) {
  GraphicRecord* g = GraphicCheckManaged(f->bodyGraphic);
  if (!g || !g->textureSet) return 1;
  TextureSet* set = g->textureSet;
  const TextureTile* t = &set->tiles[0];
  if (set->tileCount != 1 || !set->params.v[kTpDevicePath] || !set->params.v[kTpManaged] ||
      set->mipLevels > 1 || !t->texture || t->x != 0 || t->y != 0 || x + w > t->textureWidth ||
      y + h > t->textureHeight)
    return 1;
  const ColorFormat* device = ColorFormatForDeviceFormat(DeviceFormats.kind[set->kind]);
  if (!device || !SameColorLayout(device, &f->glyphFormat)) return 1;
  DevRect rect = {x, y, x + w, y + h};
  DevLockedRect locked;
  if (!DevSucceeded(DevTextureLockRect(t->texture, 0, &locked, &rect, 0))) {
    LogAdd("テクスチャのロックに失敗しました\n");
    return -1;
  }
  int bpp = f->glyphFormat.bytesPerPixel;
  for (int row = 0; row < h; row++)
    memcpy(static_cast<uint8_t*>(locked.pBits) + (size_t)row * locked.Pitch,
           f->staging + (size_t)(y + row) * f->stagingPitch + (size_t)x * bpp, (size_t)w * bpp);
  DevTextureUnlockRect(t->texture, 0);
  return 0;
}

int TransferRect(FontRecord* f, int x, int y, int w, int h) {
  if (x >= f->stagingWidth || y >= f->stagingHeight) return 0;
  if (w > f->stagingWidth - x) w = f->stagingWidth - x;
  if (h > f->stagingHeight - y) h = f->stagingHeight - y;
  int direct = CopyRectDirect(f, x, y, w, h);
  if (direct <= 0) return direct;
  BaseImage view;
  memset(&view, 0, sizeof(view));
  view.format = f->glyphFormat;
  view.width = w;
  view.height = h;
  view.pitch = f->stagingPitch;
  view.pixels = f->staging + (size_t)y * f->stagingPitch + (size_t)x * f->glyphFormat.bytesPerPixel;
  return TransferImage(&view, nullptr, -x, -y, f->bodyGraphic, 0, 0);
}

int CreateOnThisThread(FontRecord* f) {
  int edged = (f->fontType & kFontEdgeBit) != 0;
  int aa = (f->fontType & kFontAntialiasBit) != 0;
  if (f->edgeGraphic != -1) DeleteGraphic(f->edgeGraphic);
  f->edgeGraphic = -1;
  if (f->bodyGraphic != -1) DeleteGraphic(f->bodyGraphic);
  f->bodyGraphic = -1;
  GraphicSettingsRecord s = GraphicSettings;
  s.colorBits = 16;
  s.emptyWithAlpha = aa;
  s.alphaTest = !aa;
  s.drawTarget = 0;
  s.blendGraphic = 0;
  s.mipLevelCount = 0;
  s.keepNoRestoreSource = 1;
  int width = edged ? 2 * f->textureWidth : f->textureWidth;
  f->bodyGraphic = CreateEmptyGraphic(&s, width, f->textureHeight);
  if (f->bodyGraphic < 0) {
    f->bodyGraphic = -1;
    return -1;
  }
  if (edged) {
    f->edgeGraphic =
        DeriveGraphicHandle(f->textureWidth, 0, f->textureWidth, f->textureHeight, f->bodyGraphic);
    if (f->edgeGraphic < 0) {
      f->edgeGraphic = -1;
      DeleteGraphic(f->bodyGraphic);
      f->bodyGraphic = -1;
      return -1;
    }
  }
  // Deleting the graphic (a device restart does) marks the cache for re-creation.
  GraphicCheckManaged(f->bodyGraphic)->deleteNotify = &f->textureLost;
  if (f->staging) {
    FillStaging(f);
    TransferRect(f, 0, 0, f->stagingWidth, f->stagingHeight);
  }
  f->textureLost = 0;
  ResetGlyphCache(f);
  return 0;
}

struct CreateCall {
  MainThreadCall call;
  FontRecord* font;
};

int RunCreate(MainThreadCall* call) {
  return CreateOnThisThread(reinterpret_cast<CreateCall*>(call)->font);
}

}  // namespace

int CreateCacheTexture(FontRecord* f) {
  if (!f->useTexture || !f->textureLost) return 0;
  if (OnAsyncWorker()) {
    CreateCall c = {{RunCreate, 0, 0}, f};
    return CallOnMainThread(&c.call);
  }
  return CreateOnThisThread(f);
}

int UploadDirtyCells(FontRecord* f) {
  if (f->dirtyRight == 0) return 0;
  int x = f->dirtyLeft, y = f->dirtyTop, w = f->dirtyRight - x, h = f->dirtyBottom - y;
  f->dirtyLeft = f->dirtyTop = f->dirtyRight = f->dirtyBottom = 0;
  // A cache texture lost with the device comes back blank with an empty cache: nothing to write.
  if (f->textureLost || f->bodyGraphic < 0 || !f->staging) return -1;
  // The edge half never spills into the body: the rectangle stops at the half's edge.
  if (w > f->textureWidth - x) w = f->textureWidth - x;
  // An edged font's rectangle reaches on into the same cells of the edge half, so both halves go
  // up with one lock; what lies between is the staging image's own copy, written back unchanged.
  if (f->fontType & kFontEdgeBit) w += f->textureWidth;
  return TransferRect(f, x, y, w, h);
}

void MarkCellWritten(FontRecord* f, int x, int y) {
  int right = x + f->cellSize, bottom = y + f->cellSize;
  if (f->dirtyRight == 0) {
    f->dirtyLeft = x;
    f->dirtyTop = y;
    f->dirtyRight = right;
    f->dirtyBottom = bottom;
  } else {
    if (x < f->dirtyLeft) f->dirtyLeft = x;
    if (y < f->dirtyTop) f->dirtyTop = y;
    if (right > f->dirtyRight) f->dirtyRight = right;
    if (bottom > f->dirtyBottom) f->dirtyBottom = bottom;
  }
  if (f->writeQueued || BatchHooks.beforeFlush != WriteWaitingCells ||
      WaitingFontCount == kMaxWaitingFonts)
    return;
  WaitingFonts[WaitingFontCount++] = f->header.handle;
  f->writeQueued = 1;
}

void WriteCellsUnlessDeferred(FontRecord* f) {
  if (f->useTexture && f->dirtyRight != 0 && !f->writeQueued) UploadDirtyCells(f);
}

void WriteWaitingCells() {
  // The list is taken first: a font queued again while these are written waits for the next
  // batch, and a font deleted since it was queued is no longer found.
  int handles[kMaxWaitingFonts];
  int count = WaitingFontCount;
  memcpy(handles, WaitingFonts, sizeof(int) * (size_t)count);
  WaitingFontCount = 0;
  for (int i = 0; i < count; i++)
    if (FontRecord* f = FontCheckManaged(handles[i])) {
      f->writeQueued = 0;
      UploadDirtyCells(f);
    }
}

void StartDeferredCellWrites() {
  WaitingFontCount = 0;
  BatchHooks.beforeFlush = WriteWaitingCells;
}

void EndDeferredCellWrites() {
  BatchHooks.beforeFlush = nullptr;
  WaitingFontCount = 0;
}

void ReleaseCacheTexture(FontRecord* f) {
  if (f->edgeGraphic != -1) DeleteGraphic(f->edgeGraphic);
  f->edgeGraphic = -1;
  if (f->bodyGraphic != -1) DeleteGraphic(f->bodyGraphic);
  f->bodyGraphic = -1;
}

}  // namespace LmLib
