// The colour volume table.
#include "graphics/shaders/max_brightness.h"

#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "graphics/device/device_ops.h"

namespace LmLib {

// Clamps each channel to 0 ... 255, then finds the largest, smallest and middle channel and
// returns the same hue and saturation with the largest channel at 255. For example, (200, 100, 50)
// gives s = 150 * 255 / 200 = 191, so red becomes 255, blue 255 - 191 = 64, and green 255 - 191 *
// (255 - 85) / 255 = 128.
void MaxBrightnessColor(int r, int g, int b, int* outR, int* outG, int* outB) {
  if (r > 255) r = 255;
  if (g > 255) g = 255;
  if (b > 255) b = 255;
  // Negative inputs mean no light in that channel.
  if (r < 0) r = 0;
  if (g < 0) g = 0;
  if (b < 0) b = 0;
  // Black and grey return white here, before any division: a zero sum would make max 0, and equal
  // channels would make max - min 0.
  if (r + g + b == 0 || (r == g && g == b)) {
    *outR = *outG = *outB = 255;
    return;
  }
  int* out[3] = {outR, outG, outB};
  int in[3] = {r, g, b};
  int hi, lo;  // channel numbers: 0 red, 1 green, 2 blue
  // Ties fall through to a consistent choice, and hi always names a channel holding the maximum
  // while lo names one holding the minimum.
  if (g < r) {
    if (b < r) {
      hi = 0;
      lo = b < g ? 2 : 1;
    } else {
      hi = 2;
      lo = 1;
    }
  } else {
    if (b < g) {
      hi = 1;
      lo = b < r ? 2 : 0;
    } else {
      hi = 2;
      lo = 0;
    }
  }
  // The channel numbers 0, 1 and 2 add up to 3, so the one neither hi nor lo is what remains.
  int mid = 3 - hi - lo;
  int max = in[hi], min = in[lo], third = in[mid];
  // s is the saturation on a 0 ... 255 scale, (max - min) / max times 255, in integer arithmetic
  // that rounds down.
  int s = (max - min) * 255 / max;
  *out[hi] = 255;
  *out[lo] = 255 - s;
  *out[mid] = 255 - s * (255 - (third - min) * 255 / (max - min)) / 255;
}

namespace {

// Logs the message, then releases and clears both textures through their addresses, so every
// failure path returns -1 with neither texture kept.
int Fail(const char* message, DevVolumeTexture** a, DevVolumeTexture** b) {
  LogAdd(message);
  DevReleaseAndClear(*a);
  DevReleaseAndClear(*b);
  return -1;
}

}  // namespace

// Each of the 128 cells per side stands for twice its index: x for red, y for green, z for blue.
// For example, cell (100, 50, 25) is the colour (200, 100, 50), stored as 0xFFFF8040.
int CreateMaxBrightnessTable() {
  constexpr uint32_t kSide = 128;
  if (!DeviceState.device) return -1;
  // The old table is dropped first, so if any step fails the device field stays cleared.
  DevReleaseAndClear(DeviceState.colorVolumeTexture);
  DevVolumeTexture* table = nullptr;
  DevVolumeTexture* source = nullptr;
  if (!DevSucceeded(
          DevCreateVolumeTexture(kSide, kSide, kSide, 1, 0, kFmtX8R8G8B8, kPoolDefault, &table)) ||
      !table)
    return Fail(
        "RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました"
        "\n",
        &table, &source);
  // The staging volume is in system memory so it can be locked and written; its contents reach the
  // default-pool table through DevUpdateTexture.
  if (!DevSucceeded(DevCreateVolumeTexture(kSide, kSide, kSide, 1, 0, kFmtX8R8G8B8, kPoolSystemMem,
                                           &source)) ||
      !source)
    return Fail(
        "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗し"
        "ました\n",
        &table, &source);
  DevLockedBox box;
  if (!DevSucceeded(DevVolumeLockBox(source, 0, &box, nullptr, 0)) || !box.pBits)
    return Fail(
        "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャのロックに失敗"
        "しました\n",
        &table, &source);
  auto* bits = static_cast<unsigned char*>(box.pBits);
  for (uint32_t z = 0; z < kSide; z++) {
    for (uint32_t y = 0; y < kSide; y++) {
      // Rows and slices are addressed with the pitches the lock returned, not with kSide * 4,
      // because the driver may pad them.
      auto* row =
          reinterpret_cast<uint32_t*>(bits + (size_t)z * box.SlicePitch + (size_t)y * box.RowPitch);
      for (uint32_t x = 0; x < kSide; x++) {
        int r = 255, g = 255, b = 255;
        // The darkest corner has no usable hue: it stays white.
        if (x >= 8 || y >= 8 || z >= 8)
          MaxBrightnessColor((int)x * 2, (int)y * 2, (int)z * 2, &r, &g, &b);
        // X8R8G8B8 packing puts red in bits 16 ... 23, green in 8 ... 15 and blue in 0 ... 7; the
        // top byte is filled with 0xFF.
        row[x] = 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
      }
    }
  }
  DevVolumeUnlockBox(source, 0);
  DevUpdateTexture(source, table);
  DevRelease(source);
  // The table is stored only after it has been fully filled and copied.
  DeviceState.colorVolumeTexture = table;
  return 0;
}

}  // namespace LmLib
