// Opening an Ogg Theora file: the header walk, the one-pass page index with the keyframe flags,
// the frame image and the stock; and closing it again.
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/memory.h"
#include "movie/theora_decoder.h"

namespace LmLib {

namespace {

constexpr int kBlockSize = 4096;
constexpr int kIndexGrowth = 1000;
// A frame count beyond this is no movie a game shows; it also keeps frame numbers in an int.
constexpr int64_t kMaxFrames = 0x3FFFFFFF;

// Offers the first packet of every beginning-of-stream page to the header decoder; the first
// stream that takes it is the Theora stream. 0 found, -1 not Theora.
int FindTheoraStream(TheoraMovie* m) {
  for (;;) {
    if (!NextTheoraPage(m, nullptr)) return -1;
    if (!ogg_page_bos(&m->page)) {
      // The headers of every stream begin before any data page: no Theora stream began.
      if (!m->streamReady) return -1;
      ogg_stream_pagein(&m->theoraStream, &m->page);
      return 0;
    }
    if (m->streamReady) continue;  // another stream's first page
    ogg_stream_state candidate;
    if (ogg_stream_init(&candidate, ogg_page_serialno(&m->page)) != 0) return -1;
    ogg_packet packet;
    if (ogg_stream_pagein(&candidate, &m->page) == 0 &&
        ogg_stream_packetout(&candidate, &packet) == 1 &&
        th_decode_headerin(&m->info, &m->comment, &m->setup, &packet) > 0) {
      m->theoraStream = candidate;
      m->streamReady = 1;
      m->headerCount = 1;
    } else {
      ogg_stream_clear(&candidate);
    }
  }
}

// The second and third header packets. 0, or -1 when a packet is refused or the file ends.
int ReadRemainingHeaders(TheoraMovie* m) {
  ogg_packet packet;
  while (m->headerCount < 3) {
    const int got = ogg_stream_packetout(&m->theoraStream, &packet);
    if (got < 0) return -1;
    if (got == 1) {
      if (th_decode_headerin(&m->info, &m->comment, &m->setup, &packet) <= 0) return -1;
      m->headerCount++;
      continue;
    }
    if (!NextTheoraPage(m, nullptr)) return -1;
    ogg_stream_pagein(&m->theoraStream, &m->page);
  }
  return 0;
}

int AddIndexEntry(TheoraMovie* m, int64_t offset) {
  if (m->pageCount == m->pageCapacity) {
    const int capacity = m->pageCapacity + kIndexGrowth;
    void* grown = TrackedRealloc(m->pageIndex, capacity * sizeof(PageIndexEntry), "", 0);
    if (!grown) {
      LogAdd("Theora ページ情報格納用メモリの確保に失敗しました\n");
      return -1;
    }
    m->pageIndex = static_cast<PageIndexEntry*>(grown);
    m->pageCapacity = capacity;
  }
  PageIndexEntry& e = m->pageIndex[m->pageCount++];
  e.offset = (int32_t)offset;
  e.firstFrame = (int32_t)m->frameCount;
  e.keyframe = 0;
  e.packets = 0;
  return 0;
}

int GrowKeyframeFlags(TheoraMovie* m) {
  if (m->frameCount < m->flagCapacity) return 0;
  const int capacity = m->flagCapacity + kIndexGrowth;
  void* grown = TrackedRealloc(m->keyframeFlags, capacity, "", 0);
  if (!grown) {
    LogAdd("Theora キーフレーム情報格納用メモリの確保に失敗しました\n");
    return -1;
  }
  m->keyframeFlags = static_cast<uint8_t*>(grown);
  memset(m->keyframeFlags + m->flagCapacity, 0, kIndexGrowth);
  m->flagCapacity = capacity;
  return 0;
}

// One pass over the file: an index entry for every page after which a frame packet was taken,
// and the keyframe flag of every frame.
int BuildPageIndex(TheoraMovie* m) {
  int64_t lastPage = 0;
  int pageSincePacket = 0;
  ogg_packet packet;
  for (;;) {
    const int got = ogg_stream_packetout(&m->theoraStream, &packet);
    if (got == 0) {
      int64_t offset = 0;
      if (!NextTheoraPage(m, &offset)) break;
      // Pages of other streams (the sound track) are refused here and never become entries.
      if (ogg_stream_pagein(&m->theoraStream, &m->page) == 0) {
        lastPage = offset;
        pageSincePacket = 1;
      }
      continue;
    }
    if (got < 0) continue;  // a gap in the stream: the packets after it still count
    const int key = th_packet_iskeyframe(&packet);
    if (key < 0) continue;  // header packets carry no frame
    if (m->frameCount >= kMaxFrames || lastPage > INT32_MAX) break;
    if (pageSincePacket || m->pageCount == 0) {
      if (AddIndexEntry(m, lastPage) < 0) return -1;
      pageSincePacket = 0;
    }
    if (GrowKeyframeFlags(m) < 0) return -1;
    if (key) {
      m->pageIndex[m->pageCount - 1].keyframe = 1;
      m->keyframeFlags[m->frameCount] = 1;
    }
    m->frameCount++;
    m->pageIndex[m->pageCount - 1].packets++;
  }
  if (m->frameCount == 0) return -1;
  m->pageIndex[0].offset = 0;
  return 0;
}

int AllocateStock(TheoraMovie* m, int stockCount) {
  m->stock = static_cast<FrameStockEntry*>(
      TrackedAllocZeroed(stockCount * sizeof(FrameStockEntry), "", 0));
  if (!m->stock) {
    LogAdd("Theora ムービーデコードフレームストック用のメモリ確保に失敗しました\n");
    return -1;
  }
  for (int i = 0; i < stockCount; i++) new (&m->stock[i]) FrameStockEntry();
  m->stockCount = stockCount;
  return 0;
}

int CreateFrameImage(TheoraMovie* m) {
  ColorFormat format;
  MakeXrgb32Format(&format);
  if (CreateBaseImage(m->info.frame_width, m->info.frame_height, &format, &m->frameImage) < 0 ||
      !m->frameImage.pixels) {
    LogAdd("Theora ムービーデコードフレームストック用画像バッファの確保に失敗しました\n");
    return -1;
  }
  // Alpha bytes are 255 from the start; every output writes them again.
  memset(m->frameImage.pixels, 0xFF, (size_t)m->frameImage.pitch * m->frameImage.height);
  return 0;
}

// Frame sizes the decoder can be trusted with: a forged header may not ask for a giant picture.
bool FrameSizeAcceptable(const th_info& info) {
  return info.frame_width > 0 && info.frame_height > 0 && info.frame_width <= kMaxImageSide &&
         info.frame_height <= kMaxImageSide &&
         (uint64_t)info.frame_width * info.frame_height * 4 <= kMaxImageBytes &&
         info.fps_numerator > 0 && info.fps_denominator > 0;
}

int StartThread(TheoraMovie* m) {
  m->threadState = kThreadStockFull;
  m->pauseRequest = 1;
  m->thread = PlatformThreadStart(TheoraThread, m);
  if (!m->thread) {
    LogAdd("Theora ムービーデコード用スレッドの作成に失敗しました\n");
    return -1;
  }
  return 0;
}

}  // namespace

// The next page of the file, reading blocks as needed. 1 page, 0 end of the file.
int NextTheoraPage(TheoraMovie* m, int64_t* pageOffset) {
  for (;;) {
    // fileOffset follows the bytes the sync state has given out, so it is where a page begins.
    const long got = ogg_sync_pageseek(&m->sync, &m->page);
    if (got > 0) {
      if (pageOffset) *pageOffset = m->fileOffset;
      m->fileOffset += got;
      return 1;
    }
    if (got < 0) {
      m->fileOffset -= got;  // bytes that were no page
      continue;
    }
    if (ReadTheoraBlock(m) == 0) return 0;
  }
}

int ReadTheoraBlock(TheoraMovie* m) {
  char* buffer = ogg_sync_buffer(&m->sync, kBlockSize);
  if (!buffer) return 0;
  const size_t got = m->ops.read(buffer, 1, kBlockSize, m->stream);
  if (got == 0) return 0;
  ogg_sync_wrote(&m->sync, (long)got);
  return (int)got;
}

void RepositionTheora(TheoraMovie* m, int64_t offset) {
  ogg_sync_reset(&m->sync);
  ogg_stream_reset(&m->theoraStream);
  m->ops.seek(m->stream, (int)offset, 0);
  m->fileOffset = offset;
}

TheoraMovie* OpenTheora(const StreamReadOps* ops, StreamHandle stream, int stockCount, int worker) {
  char magic[4] = {};
  if (ops->read(magic, 1, 4, stream) != 4 || memcmp(magic, "OggS", 4) != 0) {
    ops->seek(stream, 0, 0);
    return nullptr;
  }
  ops->seek(stream, 0, 0);
  void* memory = TrackedAllocZeroed(sizeof(TheoraMovie), "", 0);
  if (!memory) {
    LogAdd("Theora ムービーデコード処理用のメモリ確保に失敗しました\n");
    return nullptr;
  }
  TheoraMovie* m = new (memory) TheoraMovie();
  m->outputFrame = -1;
  m->decodedFrame = -1;
  ogg_sync_init(&m->sync);
  th_info_init(&m->info);
  th_comment_init(&m->comment);
  m->ops = *ops;
  m->stream = stream;

  if (FindTheoraStream(m) < 0 || ReadRemainingHeaders(m) < 0 || !FrameSizeAcceptable(m->info) ||
      StartThread(m) < 0) {
    CloseTheora(m);
    return nullptr;
  }
  m->decoder = th_decode_alloc(&m->info, m->setup);
  if (!m->decoder) {
    CloseTheora(m);
    return nullptr;
  }
  RepositionTheora(m, 0);
  if (BuildPageIndex(m) < 0) {
    CloseTheora(m);
    return nullptr;
  }
  CreateTheoraSurface(m, worker);
  if (CreateFrameImage(m) < 0 || AllocateStock(m, stockCount < 1 ? 1 : stockCount) < 0) {
    CloseTheora(m);
    return nullptr;
  }
  TheoraSeek(m, 0);
  TheoraOutputFrame(m, 1, 1, worker);
  return m;
}

void CloseTheora(TheoraMovie* m) {
  if (!m) return;
  if (m->thread) {
    m->quitRequest = 1;
    PlatformThreadJoin(m->thread);
    m->thread = nullptr;
  }
  if (m->stock) {
    for (int i = 0; i < m->stockCount; i++)
      for (uint8_t*& plane : m->stock[i].planes) {
        TrackedFree(plane);
        plane = nullptr;
      }
    TrackedFree(m->stock);
  }
  ReleaseTheoraSurface(m);
  TrackedFree(m->pageIndex);
  TrackedFree(m->keyframeFlags);
  if (m->frameImage.pixels) ReleaseBaseImage(&m->frameImage);
  if (m->decoder) th_decode_free(m->decoder);
  if (m->setup) th_setup_free(m->setup);
  if (m->streamReady) ogg_stream_clear(&m->theoraStream);
  th_comment_clear(&m->comment);
  th_info_clear(&m->info);
  ogg_sync_clear(&m->sync);
  m->~TheoraMovie();
  TrackedFree(m);
}

void TheoraInfo(const TheoraMovie* m, double* framesPerSecond, int64_t* frameCount, int* width,
                int* height) {
  if (framesPerSecond) *framesPerSecond = (double)m->info.fps_numerator / m->info.fps_denominator;
  if (frameCount) *frameCount = m->frameCount;
  if (width) *width = (int)m->info.frame_width;
  if (height) *height = (int)m->info.frame_height;
}

}  // namespace LmLib
