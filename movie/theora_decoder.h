#pragma once
// The library's own Ogg Theora decoder: a page index built in one pass at open, a decoding
// thread that keeps a small stock of decoded frames ahead of the frame shown, and the output of
// the shown frame into a 32-bit image or a YUV surface of the device.
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <atomic>
#include <cstdint>

#include "file/stream.h"
#include "graphics/device/d3d_types.h"
#include "image/base_image.h"
#include "platform/thread.h"

namespace LmLib {

struct PageIndexEntry {  // 16 bytes
  int32_t offset;        // file offset of the page
  int32_t firstFrame;    // first frame whose packet was taken after the page was read
  int32_t keyframe;      // a keyframe packet came from this page
  int32_t packets;       // frame packets counted for this page
};

struct FrameStockEntry {
  std::atomic<int> inUse;  // set after the planes were copied
  std::atomic<int> frame;  // read by the search of the shown frame while entries change
  uint8_t* planes[3];      // luma, blue difference, red difference
  int lumaWidth, lumaHeight, lumaStride;
  int chromaWidth, chromaHeight, chromaStride;
};

enum TheoraThreadState {
  kThreadStockFull = 0,
  kThreadDecoding = 1,
  kThreadSeeking = 2,
  kThreadEnded = 3,
  kThreadPaused = 4,
};

struct TheoraMovie {
  // Reader
  StreamReadOps ops;
  StreamHandle stream;
  // Ogg state
  ogg_sync_state sync;
  ogg_page page;
  ogg_stream_state theoraStream;
  int streamReady;
  ogg_packet packet;
  // Theora state
  th_info info;
  th_comment comment;
  th_setup_info* setup;
  th_dec_ctx* decoder;
  int headerCount;

  PageIndexEntry* pageIndex;
  int pageCount, pageCapacity;
  uint8_t* keyframeFlags;
  int flagCapacity;
  int64_t frameCount;

  std::atomic<int> outputFrame;
  int decodedFrame;  // decoding thread only (and TheoraSeek while the thread is paused)
  FrameStockEntry* stock;
  int stockCount;

  // Thread control
  PlatformThread thread;
  std::atomic<int> threadState;
  std::atomic<int> pauseRequest;
  std::atomic<int> quitRequest;
  std::atomic<int> seekRequest;
  int seekTarget;
  std::atomic<int> endReached;
  int64_t fileOffset;  // where the next block read starts (page offsets for the index)

  // Output marks for the current output frame
  int imageDone, surfaceDone;
  BaseImage frameImage;

  // YUV surface (main thread only)
  DevSurface* surface;
  DevFormat surfaceFormat;
  int surfaceLost;
};

// Opens an Ogg file with a Theora stream. `ops`/`stream` stay the caller's (closed by it after
// CloseTheora). Null when the file is not Ogg Theora or cannot be indexed.
TheoraMovie* OpenTheora(const StreamReadOps* ops, StreamHandle stream, int stockCount, int worker);
void CloseTheora(TheoraMovie* movie);
void TheoraInfo(const TheoraMovie* movie, double* framesPerSecond, int64_t* frameCount, int* width,
                int* height);
void TheoraSeek(TheoraMovie* movie, int frame);
void TheoraAdvance(TheoraMovie* movie, int frames);
// 1 when the requested outputs happened (or were done already), 0 when the frame cannot come.
int TheoraOutputFrame(TheoraMovie* movie, int toImage, int toSurface, int worker);
// Makes (again) the YUV surface on the device path; no surface when the device takes none.
void CreateTheoraSurface(TheoraMovie* movie, int worker);
void ReleaseTheoraSurface(TheoraMovie* movie);

// Internal steps shared by the open, the thread and the output.
unsigned LM_THREAD_CALL TheoraThread(void* argument);
int ReadTheoraBlock(TheoraMovie* movie);  // bytes fed to the sync state; 0 at the end
// The next page into movie->page (its file offset into *pageOffset). 1, or 0 at the end.
int NextTheoraPage(TheoraMovie* movie, int64_t* pageOffset);
void RepositionTheora(TheoraMovie* movie, int64_t offset);

}  // namespace LmLib
