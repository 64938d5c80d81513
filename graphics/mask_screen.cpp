// Mask handles and the mask screen they are stamped into: making, loading, filling and
// deleting masks, DrawMask and FillMaskScreen, and the open rectangles of the mask screen.
#include "graphics/mask_screen.h"

#include <cstring>

#include "core/handle_type.h"
#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "graphics/graphics_settings.h"
#include "image/base_image.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"

namespace LmLib {

HandleTable MaskTable;
MaskScreenRecord MaskScreen;

namespace {

int DeleteMaskRecord(HandleHeader* header) {
  auto* record = reinterpret_cast<MaskRecord*>(header);
  if (record->bits) TrackedFree(record->bits);
  record->bits = nullptr;
  return 0;
}

MaskRecord* MaskCheck(int handle) { return HandleRecord<MaskRecord>(&MaskTable, handle); }

// A new mask handle with its (clear) pixels; -1 when either cannot be had.
int CreateMask(int width, int height) {
  if (!MaskTable.initialised || width < 1 || height < 1 || width > kMaxMaskSide ||
      height > kMaxMaskSide)
    return -1;
  auto* bits = static_cast<uint8_t*>(TrackedAllocZeroed((uint32_t)width * (uint32_t)height, "", 0));
  if (!bits) {
    LogAdd("マスクデータを格納するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  const int handle = HandleCreate(&MaskTable, -1);
  MaskRecord* record = handle < 0 ? nullptr : MaskCheck(handle);
  if (!record) {
    TrackedFree(bits);
    return -1;
  }
  record->width = width;
  record->height = height;
  record->bits = bits;
  return handle;
}

// The mask screen's pixels, made (all open) the first time they are written; null when the
// memory cannot be had.
uint8_t* MaskScreenBits() {
  MaskScreenRecord& m = MaskScreen;
  if (m.bits) return m.bits;
  const int w = ScreenSettings.screenWidth, h = ScreenSettings.screenHeight;
  if (w < 1 || h < 1) return nullptr;
  m.bits = static_cast<uint8_t*>(TrackedAllocZeroed((uint32_t)w * (uint32_t)h, "", 0));
  if (!m.bits) {
    LogAdd("マスクスクリーンを格納するメモリ領域の確保に失敗しました\n");
    return nullptr;
  }
  m.width = w;
  m.height = h;
  return m.bits;
}

// Runs of open pixels of one row of a width-wide target; the pixels right of the mask screen
// are open.
void PutRowRuns(int y, int top, int bottom, int width, void (*put)(void*, int, int, int, int),
                void* context) {
  const MaskScreenRecord& m = MaskScreen;
  if (!m.bits || y >= m.height) {
    put(context, 0, top, width, bottom);
    return;
  }
  const uint8_t* row = m.bits + (size_t)y * m.width;
  const int covered = width < m.width ? width : m.width;
  int x = 0;
  while (x < width) {
    while (x < covered && row[x]) x++;
    if (x >= width) break;
    int end = x;
    while (end < covered && !row[end]) end++;
    if (end == covered) end = width;
    put(context, x, top, end, bottom);
    x = end;
  }
}

bool SameRows(int a, int b, int width) {
  const MaskScreenRecord& m = MaskScreen;
  if (!m.bits) return true;
  if (a >= m.height || b >= m.height) return a >= m.height && b >= m.height;
  const int covered = width < m.width ? width : m.width;
  return memcmp(m.bits + (size_t)a * m.width, m.bits + (size_t)b * m.width, (size_t)covered) == 0;
}

}  // namespace

void ForEachOpenRect(int width, int height, void (*put)(void*, int, int, int, int), void* context) {
  // Rows with the same pattern are sent as one band, so a rectangular mask costs a few copies.
  int band = 0;
  for (int y = 1; y <= height; y++) {
    if (y < height && SameRows(band, y, width)) continue;
    PutRowRuns(band, band, y, width, put, context);
    band = y;
  }
}

int StartMaskTable() {
  if (MaskTable.initialised) return 0;
  return HandleTableInitType(&MaskTable, kHandleTypeMaskImage, sizeof(MaskRecord), nullptr,
                             DeleteMaskRecord);
}

void EndMaskTable() {
  MaskStepOut();
  MaskScreen.inUse = 0;
  MaskReleaseDevice();
  if (MemImgIsValid(&MaskScreen.softWork)) MemImgRelease(&MaskScreen.softWork);
  if (MaskScreen.bits) TrackedFree(MaskScreen.bits);
  memset(&MaskScreen, 0, sizeof(MaskScreen));
  if (MaskTable.initialised) HandleTableTerm(&MaskTable);
}

int MakeMask(int width, int height) {
  ClearLastError();
  return CreateMask(width, height);
}

int LoadMask(const char* fileName) {
  ClearLastError();
  if (!MaskTable.initialised || !fileName) return -1;
  LoaderSettings settings;
  MakeLoaderSettings(&settings);
  BaseImage image;
  memset(&image, 0, sizeof(image));
  if (LoadBaseImage(&settings, fileName, nullptr, 0, 0, 0, 0, &image, nullptr, nullptr) < 0)
    return -1;
  int handle = -1;
  BaseImage argb;
  if (image.width <= kMaxMaskSide && image.height <= kMaxMaskSide &&
      CreateArgb32Image(image.width, image.height, &argb) == 0) {
    ImageRect all = {0, 0, image.width, image.height};
    if (ConvertPixels(argb.pixels, argb.pitch, &argb.format, image.pixels, image.pitch,
                      &image.format, nullptr, 0, nullptr, 0, 0, &all, 0, 0, 0, 0, 0) == 0)
      handle = CreateMask(image.width, image.height);
    if (MaskRecord* m = handle < 0 ? nullptr : MaskCheck(handle)) {
      for (int y = 0; y < m->height; y++) {
        const uint8_t* p = static_cast<const uint8_t*>(argb.pixels) + (size_t)y * argb.pitch;
        uint8_t* out = m->bits + (size_t)y * m->width;
        // Bytes of an A8R8G8B8 pixel: blue, green, red, alpha.
        for (int x = 0; x < m->width; x++, p += 4)
          out[x] = p[3] >= 128 && p[0] + p[1] + p[2] >= 3 * 128 ? 1 : 0;
      }
    }
    ReleaseBaseImage(&argb);
  }
  ReleaseBaseImage(&image);
  return handle;
}

int SetMaskData(int mask, const unsigned char* data, int pitch) {
  ClearLastError();
  MaskRecord* m = MaskCheck(mask);
  if (!m || !data || pitch < m->width) return -1;
  for (int y = 0; y < m->height; y++)
    for (int x = 0; x < m->width; x++)
      m->bits[(size_t)y * m->width + x] = data[(size_t)y * pitch + x] ? 1 : 0;
  return 0;
}

int DeleteMask(int mask) {
  ClearLastError();
  if (!MaskCheck(mask)) return -1;
  return HandleDelete(&MaskTable, mask);
}

int DrawMask(int x, int y, int mask, int mode) {
  ClearLastError();
  MaskRecord* m = MaskCheck(mask);
  if (!m || mode < MaskCover || mode > MaskCopy) return -1;
  const MaskScreenRecord& s = MaskScreen;
  const int64_t width = s.bits ? s.width : ScreenSettings.screenWidth;
  const int64_t height = s.bits ? s.height : ScreenSettings.screenHeight;
  // In 64 bits: a mask far off the screen must not wrap round onto it.
  const int64_t left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  const int64_t right = (int64_t)x + m->width < width ? (int64_t)x + m->width : width;
  const int64_t bottom = (int64_t)y + m->height < height ? (int64_t)y + m->height : height;
  if (left >= right || top >= bottom) return 0;
  // What was drawn so far keeps the mask it was drawn under.
  ApplyMaskScreen();
  uint8_t* screen = MaskScreenBits();
  if (!screen) return -1;
  for (int64_t sy = top; sy < bottom; sy++) {
    const uint8_t* in = m->bits + (size_t)(sy - y) * m->width + (size_t)(left - x);
    uint8_t* out = screen + (size_t)sy * s.width;
    for (int64_t sx = left; sx < right; sx++, in++) {
      if (mode == MaskCopy)
        out[sx] = *in;
      else if (*in)
        out[sx] = mode == MaskCover ? 1 : 0;
    }
  }
  return 0;
}

int FillMaskScreen(int flag) {
  ClearLastError();
  if (!MaskTable.initialised || (flag != 0 && flag != 1)) return -1;
  ApplyMaskScreen();
  uint8_t* screen = MaskScreenBits();
  if (!screen) return -1;
  memset(screen, flag, (size_t)MaskScreen.width * MaskScreen.height);
  return 0;
}

}  // namespace LmLib
