// The back-buffer read benchmark: locking the back buffer directly against going through a
// temporary render target. The faster way is used to read the screen back later.
#include <cstring>

#include "core/log.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/graphics_settings.h"

namespace LmLib {
namespace {

// Two bytes per pixel for the four 16-bit display formats listed and four for any other, so R5G6B5
// gives 2 and X8R8G8B8 gives 4; CopyRows uses this to size each row.
int DisplayBytesPerPixel() {
  switch (DeviceFormats.display) {
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4: return 2;
    default: return 4;
  }
}

// Copies the top-left size-by-size square one row at a time. Each side steps by its own Pitch,
// because a pitch can be wider than the copied row. At size 256 and 4 bytes per pixel, each of the
// 256 rows moves 1024 bytes.
void CopyRows(const DevLockedRect& from, const DevLockedRect& to, int size) {
  size_t rowBytes = (size_t)size * DisplayBytesPerPixel();
  for (int y = 0; y < size; y++)
    memcpy(static_cast<char*>(to.pBits) + (size_t)y * to.Pitch,
           static_cast<const char*>(from.pBits) + (size_t)y * from.Pitch, rowBytes);
}

// Nulls the pointer after releasing it. That lets RunRound release early on its success path and
// still run its common cleanup without a double release.
void Release(DevSurface*& surface) {
  if (surface) DevRelease(surface);
  surface = nullptr;
}

// One round; the two times are -1 when their way failed.
void RunRound(int size, int64_t* lockTime, int64_t* targetTime) {
  *lockTime = *targetTime = -1;
  // Both ways read the same square in the display format and copy it into the same system-memory
  // surface, so the two times measure comparable work.
  DevFormat display = DeviceFormats.display;
  DevRect square = {0, 0, size, size};
  DevSurface* system = nullptr;
  DevLockedRect systemLock = {};
  bool systemLocked = false;
  // The destination surface stays locked for the whole round. If creating or locking it fails,
  // both ways are skipped and both times stay -1.
  if (DevSucceeded(DevCreateOffscreenPlainSurface(size, size, display, kPoolSystemMem, &system)))
    systemLocked = DevSucceeded(DevSurfaceLockRect(system, &systemLock, nullptr, kLockReadOnly));

  // The lock way reads the back buffer in place and copies straight into the destination. It is
  // timed from the lock to the unlock.
  int64_t start = DevMicroseconds();
  DevLockedRect backLock = {};
  if (systemLocked && DeviceState.backBuffer &&
      DevSucceeded(DevSurfaceLockRect(DeviceState.backBuffer, &backLock, &square, kLockReadOnly))) {
    CopyRows(backLock, systemLock, size);
    DevSurfaceUnlockRect(DeviceState.backBuffer);
    *lockTime = DevMicroseconds() - start;
  }

  // The target way stretches the square into a new render target, pulls that into a system-memory
  // copy, then locks the copy and copies rows. Its time includes creating the two surfaces.
  start = DevMicroseconds();
  DevSurface* target = nullptr;
  DevSurface* copy = nullptr;
  if (systemLocked && DeviceState.backBuffer &&
      DevSucceeded(DevCreateRenderTarget(size, size, display, kMultisampleNone, 0, 0, &target)) &&
      DevSucceeded(DevCreateOffscreenPlainSurface(size, size, display, kPoolSystemMem, &copy)) &&
      DevSucceeded(
          DevStretchRect(DeviceState.backBuffer, &square, target, nullptr, kTexFilterNone)) &&
      DevSucceeded(DevGetRenderTargetData(target, copy))) {
    DevLockedRect copyLock = {};
    if (DevSucceeded(DevSurfaceLockRect(copy, &copyLock, nullptr, kLockReadOnly))) {
      CopyRows(copyLock, systemLock, size);
      DevSurfaceUnlockRect(copy);
      // Releasing before the clock stops counts the releases in the target way's time. The cleanup
      // below then finds both pointers null.
      Release(target);
      Release(copy);
      *targetTime = DevMicroseconds() - start;
    }
  }
  // This frees whatever a failed step left behind.
  Release(target);
  Release(copy);
  if (systemLocked) DevSurfaceUnlockRect(system);
  Release(system);
}

}  // namespace

// Halves from 256 until the square fits both dimensions, stopping at 1. For 200x150, 256 does not
// fit and 128 does, so the result is 128.
int BackBufferTestSize(int width, int height) {
  int size = 256;
  while (size > 1 && (size > width || size > height)) size /= 2;
  return size;
}

void RunBackBufferReadBenchmark() {
  // Cleared first so that any early return leaves the lock way off.
  DeviceCaps.useBackBufferLock = 0;
  int size = BackBufferTestSize(ScreenSettings.screenWidth, ScreenSettings.screenHeight);
  int64_t lockTime = -1, targetTime = -1;
  // RunRound resets both times to -1 at its start, so only the third round's results are judged.
  for (int round = 0; round < 3; round++) RunRound(size, &lockTime, &targetTime);
  // If either way failed in the last round, the lock way stays off.
  if (lockTime == -1 || targetTime == -1) {
    LogAdd("バックバッファロックはロックできません\n");
    return;
  }
  LogAddFormat(
      "バックバッファロック転送の時間:%dnsec  一時的な描画可能バッファを使用した転送の時間:%dnsec",
      (int)(uint32_t)lockTime, (int)(uint32_t)targetTime);
  // Ties go to the temporary render target; the lock way is chosen only when it is strictly
  // faster.
  if (lockTime >= targetTime) {
    LogAdd("バックバッファロックを使用しません\n");
  } else {
    DeviceCaps.useBackBufferLock = 1;
    LogAdd("バックバッファロックを使用します\n");
  }
}

}  // namespace LmLib
