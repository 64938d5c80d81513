// The application's side of a Theora movie: choosing the shown frame and bringing it from the
// stock into the frame image or the device's YUV surface.
#include <initializer_list>

#include "file/main_thread_calls.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_state.h"
#include "movie/theora_decoder.h"
#include "movie/yuv_convert.h"

namespace LmLib {

namespace {

constexpr DevFormat FourCc(char a, char b, char c, char d) {
  return (DevFormat)(uint8_t)a | ((DevFormat)(uint8_t)b << 8) | ((DevFormat)(uint8_t)c << 16) |
         ((DevFormat)(uint8_t)d << 24);
}
constexpr DevFormat kFmtYv12 = FourCc('Y', 'V', '1', '2');
constexpr DevFormat kFmtYuy2 = FourCc('Y', 'U', 'Y', '2');
constexpr DevFormat kFmtUyvy = FourCc('U', 'Y', 'V', 'Y');

void MakeSurfaceNow(TheoraMovie* m) {
  ReleaseTheoraSurface(m);
  // Only pictures with half-size chroma fit these layouts; others always go through the image.
  if (!DeviceState.device || m->info.pixel_fmt != TH_PF_420) return;
  for (DevFormat format : {kFmtYv12, kFmtYuy2, kFmtUyvy}) {
    DevSurface* surface = nullptr;
    if (DevCreateOffscreenPlainSurface(m->info.frame_width, m->info.frame_height, format,
                                       kPoolDefault, &surface) >= 0 &&
        surface) {
      m->surface = surface;
      m->surfaceFormat = format;
      return;
    }
  }
}

struct MakeSurfaceCall {
  MainThreadCall call;
  TheoraMovie* movie;
};
int RunMakeSurface(MainThreadCall* call) {
  MakeSurfaceNow(reinterpret_cast<MakeSurfaceCall*>(call)->movie);
  return 0;
}

YuvPlanes PlanesOf(const FrameStockEntry& e) {
  YuvPlanes p;
  p.y = e.planes[0];
  p.u = e.planes[1];
  p.v = e.planes[2];
  p.width = e.lumaWidth;
  p.height = e.lumaHeight;
  p.yStride = e.lumaStride;
  p.chromaWidth = e.chromaWidth;
  p.chromaHeight = e.chromaHeight;
  p.chromaStride = e.chromaStride;
  return p;
}

// Waits until the stock holds the shown frame. Its index, or -1 when it cannot come.
int WaitForOutputFrame(TheoraMovie* m) {
  const int wanted = m->outputFrame.load();
  for (;;) {
    for (int i = 0; i < m->stockCount; i++)
      if (m->stock[i].inUse.load(std::memory_order_acquire) && m->stock[i].frame == wanted)
        return i;
    const int state = m->threadState.load();
    if (state == kThreadEnded || m->endReached) return -1;
    PlatformSleep(state == kThreadDecoding || state == kThreadPaused ? 0 : 1);
  }
}

void OutputToSurface(TheoraMovie* m, const YuvPlanes* planes, int worker) {
  if (!HalfChroma(planes)) return;
  for (int attempt = 0; attempt < 3 && m->surface; attempt++) {
    DevLockedRect locked = {};
    if (DevSurfaceLockRect(m->surface, &locked, nullptr, 0) >= 0 && locked.pBits) {
      uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
      if (m->surfaceFormat == kFmtYv12)
        WriteYv12(planes, bits, locked.Pitch);
      else if (m->surfaceFormat == kFmtYuy2)
        WriteYuy2(planes, bits, locked.Pitch);
      else
        WriteUyvy(planes, bits, locked.Pitch);
      DevSurfaceUnlockRect(m->surface);
      m->surfaceDone = 1;
      return;
    }
    CreateTheoraSurface(m, worker);
  }
}

void OutputToImage(TheoraMovie* m, const YuvPlanes* planes) {
  BaseImage& image = m->frameImage;
  // The decoder's picture is the encoded frame size; a smaller image takes what fits.
  YuvPlanes fit = *planes;
  if (fit.width > image.width) fit.width = image.width;
  if (fit.height > image.height) fit.height = image.height;
  uint8_t* out = static_cast<uint8_t*>(image.pixels);
  if (HalfChroma(planes))
    YuvToBgrxTables(&fit, out, image.pitch);
  else
    YuvToBgrxPerPixel(&fit, out, image.pitch);
  m->imageDone = 1;
}

}  // namespace

void CreateTheoraSurface(TheoraMovie* m, int worker) {
  if (worker && OnAsyncWorker()) {
    MakeSurfaceCall call{{RunMakeSurface, 0, 0}, m};
    CallOnMainThread(&call.call);
    return;
  }
  MakeSurfaceNow(m);
}

void ReleaseTheoraSurface(TheoraMovie* m) {
  if (m->surface) DevRelease(m->surface);
  m->surface = nullptr;
  m->surfaceFormat = 0;
  m->surfaceLost = 0;
}

void TheoraSeek(TheoraMovie* m, int frame) {
  if (frame == m->outputFrame.load()) return;
  m->imageDone = m->surfaceDone = 0;
  // The thread acknowledges this pause request (and no earlier one) by writing its state 4.
  m->threadState = -1;
  m->pauseRequest = 1;
  for (;;) {
    const int state = m->threadState.load();
    if (state == kThreadPaused || state == kThreadEnded) break;
    PlatformSleep(0);
  }
  if (frame < 0) frame = 0;
  if (frame > m->frameCount - 1) frame = (int)(m->frameCount - 1);
  // The stock is emptied here, while the thread is paused, so that the search for the new
  // frame never takes an entry the thread is about to reuse.
  for (int i = 0; i < m->stockCount; i++) m->stock[i].inUse = 0;
  m->seekTarget = frame;
  m->outputFrame = frame;
  m->seekRequest = 1;
  m->pauseRequest = 0;
}

void TheoraAdvance(TheoraMovie* m, int frames) {
  if (frames <= 0) return;
  int64_t frame = (int64_t)m->outputFrame.load() + frames;
  if (frame >= m->frameCount) frame -= m->frameCount;
  if (frame >= m->frameCount) frame %= m->frameCount;
  m->outputFrame = (int)frame;
  m->imageDone = m->surfaceDone = 0;
}

int TheoraOutputFrame(TheoraMovie* m, int toImage, int toSurface, int worker) {
  // A surface given up with the device's resources is made again once a device is back.
  if (toSurface && m->surfaceLost && DeviceState.device) CreateTheoraSurface(m, worker);
  const bool surfaceWanted = toSurface && !m->surfaceDone && m->surface && !m->surfaceLost;
  const bool imageWanted = toImage && !m->imageDone;
  if (!surfaceWanted && !imageWanted) return 1;
  const int index = WaitForOutputFrame(m);
  if (index < 0) return 0;
  const YuvPlanes planes = PlanesOf(m->stock[index]);
  if (surfaceWanted) OutputToSurface(m, &planes, worker);
  if (imageWanted) OutputToImage(m, &planes);
  return 1;
}

}  // namespace LmLib
