// The decoding thread of a Theora movie: it keeps the frames from the shown one on in stock,
// seeks from the nearest earlier keyframe and wraps around at the end of the movie.
#include <cstring>

#include "core/memory.h"
#include "movie/theora_decoder.h"

namespace LmLib {

namespace {

// The next packet that carries a frame, reading pages as needed. 1, or 0 at the end of the file.
int NextFramePacket(TheoraMovie* m, ogg_packet* packet) {
  for (;;) {
    const int got = ogg_stream_packetout(&m->theoraStream, packet);
    if (got == 1) {
      if (th_packet_iskeyframe(packet) < 0) continue;  // a header packet
      return 1;
    }
    if (got < 0) continue;  // a gap: the packets after it are still good
    if (!NextTheoraPage(m, nullptr)) return 0;
    ogg_stream_pagein(&m->theoraStream, &m->page);
  }
}

// Takes the next n frame packets; only those from the last keyframe among them on reach the
// decoder. decodedFrame grows by n. 0, or -1 at the end of the file (end flag set).
int DecodePackets(TheoraMovie* m, int n) {
  if (n <= 0) return 0;
  const int first = m->decodedFrame + 1;
  int lastKey = -1;
  for (int i = n - 1; i >= 0 && lastKey < 0; i--) {
    const int frame = first + i;
    if (frame >= 0 && frame < m->frameCount && m->keyframeFlags[frame]) lastKey = frame;
  }
  ogg_packet packet;
  for (int i = 0; i < n; i++) {
    if (!NextFramePacket(m, &packet)) {
      m->endReached = 1;
      return -1;
    }
    const int frame = first + i;
    if (frame >= lastKey) {
      ogg_int64_t granule = 0;
      // A damaged packet leaves the previous picture; the movie plays on.
      th_decode_packetin(m->decoder, &packet, &granule);
    }
    m->decodedFrame = frame;
  }
  return 0;
}

// The entry whose frames reach past `frame`.
int EntryOfFrame(const TheoraMovie* m, int frame) {
  int low = 0, high = m->pageCount - 1;
  while (low < high) {
    const int mid = (low + high) / 2;
    const PageIndexEntry& e = m->pageIndex[mid];
    if (frame < e.firstFrame + e.packets)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

// Brings the decoder to `target`: from the page before the one that completes the target's
// keyframe (so that a keyframe packet that began on the page before is read whole).
void SeekDecoder(TheoraMovie* m, int target) {
  int key = target;
  while (key > 0 && !m->keyframeFlags[key]) key--;
  int entry = EntryOfFrame(m, key);
  if (entry > 0) entry--;
  RepositionTheora(m, m->pageIndex[entry].offset);
  int counter = m->pageIndex[entry].firstFrame;
  if (entry > 0) {
    // Seeking lands on a page start, so the first page comes out at once; a packet it
    // continues from the page before is lost, and counting starts after it.
    if (!NextTheoraPage(m, nullptr)) {
      m->endReached = 1;
      return;
    }
    if (ogg_page_continued(&m->page)) counter++;
    ogg_stream_pagein(&m->theoraStream, &m->page);
  }
  m->decodedFrame = counter - 1;
  DecodePackets(m, target - m->decodedFrame);
  m->decodedFrame = target;
}

int StockIndexOf(const TheoraMovie* m, int frame) {
  for (int i = 0; i < m->stockCount; i++)
    if (m->stock[i].inUse.load(std::memory_order_acquire) && m->stock[i].frame == frame) return i;
  return -1;
}

// Frees entries that can no longer be shown: before the shown frame (unless the window of
// stockCount frames wraps past the end and they lie in its wrapped part) or beyond the window.
void FreeStaleEntries(TheoraMovie* m, int out) {
  const int64_t windowEnd = (int64_t)out + m->stockCount - 1;
  const int64_t wrappedEnd = windowEnd - m->frameCount;  // >= 0 when the window wraps
  for (int i = 0; i < m->stockCount; i++) {
    FrameStockEntry& e = m->stock[i];
    if (!e.inUse.load(std::memory_order_acquire)) continue;
    const bool wrappedPart = wrappedEnd >= 0 && e.frame <= wrappedEnd;
    if ((e.frame < out && !wrappedPart) || e.frame > windowEnd) e.inUse = 0;
  }
}

int FreeEntry(const TheoraMovie* m) {
  for (int i = 0; i < m->stockCount; i++)
    if (!m->stock[i].inUse.load(std::memory_order_acquire)) return i;
  return -1;
}

int CopyPlane(uint8_t** plane, int* haveSize, const th_img_plane& source) {
  const int size = source.width * source.height;
  if (*plane == nullptr || *haveSize != size) {
    TrackedFree(*plane);
    *plane = static_cast<uint8_t*>(TrackedAlloc(size > 0 ? size : 1, "", 0));
    if (!*plane) return -1;
  }
  for (int y = 0; y < source.height; y++)
    memcpy(*plane + (size_t)y * source.width, source.data + (ptrdiff_t)y * source.stride,
           source.width);
  return 0;
}

// The decoder's picture into a free entry, published by its in-use flag once copied.
void StoreDecodedPicture(TheoraMovie* m, int index) {
  th_ycbcr_buffer picture;
  if (th_decode_ycbcr_out(m->decoder, picture) != 0) return;
  FrameStockEntry& e = m->stock[index];
  int lumaSize = e.lumaWidth * e.lumaHeight, chromaSize = e.chromaWidth * e.chromaHeight;
  int chromaSize2 = chromaSize;
  if (CopyPlane(&e.planes[0], &lumaSize, picture[0]) < 0 ||
      CopyPlane(&e.planes[1], &chromaSize, picture[1]) < 0 ||
      CopyPlane(&e.planes[2], &chromaSize2, picture[2]) < 0)
    return;
  e.lumaWidth = picture[0].width;
  e.lumaHeight = picture[0].height;
  e.lumaStride = picture[0].width;
  e.chromaWidth = picture[1].width;
  e.chromaHeight = picture[1].height;
  e.chromaStride = picture[1].width;
  e.frame = m->decodedFrame;
  e.inUse.store(1, std::memory_order_release);
}

// One step of decoding ahead. Returns the milliseconds to sleep after it.
int DecodeStep(TheoraMovie* m) {
  const int out = m->outputFrame.load();
  FreeStaleEntries(m, out);
  const int free = FreeEntry(m);
  if (free < 0) {
    m->threadState = kThreadStockFull;
    return 0;
  }
  m->threadState = kThreadDecoding;
  // Frames count forward from the shown one, around the end of the movie: a decoder outside
  // the window (behind the shown frame, or before it after a wrap) goes straight to it.
  const int64_t ahead = ((int64_t)m->decodedFrame - out + m->frameCount) % m->frameCount;
  const bool inWindow = m->decodedFrame >= 0 && ahead < m->stockCount;
  int n = 0;
  if (StockIndexOf(m, out) < 0 && !inWindow)
    n = (int)((m->frameCount - ahead) % m->frameCount);
  else if (StockIndexOf(m, m->decodedFrame) >= 0)
    n = 1;
  if (n > 0) {
    if ((int64_t)m->decodedFrame + n <= m->frameCount - 1) {
      if (DecodePackets(m, n) < 0) return 1;
    } else {
      // Past the end: on from the first page, as many frames as the target passed the end.
      const int over = (int)((int64_t)m->decodedFrame + n - (m->frameCount - 1));
      RepositionTheora(m, 0);
      m->decodedFrame = -1;
      if (DecodePackets(m, over) < 0) return 1;
    }
  }
  StoreDecodedPicture(m, free);
  return 0;
}

}  // namespace

unsigned LM_THREAD_CALL TheoraThread(void* argument) {
  TheoraMovie* m = static_cast<TheoraMovie*>(argument);
  int sleepNext = 0;
  while (!m->quitRequest) {
    if (m->pauseRequest) {
      m->threadState = kThreadPaused;
      PlatformSleep(1);
      sleepNext = 1;
      continue;
    }
    if (m->seekRequest) {
      m->threadState = kThreadSeeking;
      m->endReached = 0;
      SeekDecoder(m, m->seekTarget);
      for (int i = 0; i < m->stockCount; i++) m->stock[i].inUse = 0;
      m->decodedFrame = m->seekTarget;
      m->seekRequest = 0;
      continue;
    }
    if (m->endReached) {
      PlatformSleep(1);
      continue;
    }
    const int wait = DecodeStep(m);
    PlatformSleep(wait || sleepNext || m->endReached ? 1 : 0);
    sleepNext = 0;
  }
  m->threadState = kThreadEnded;
  return 0;
}

}  // namespace LmLib
