// The alternative Ogg open: the library reads the start of the data itself with libogg, finds
// the first Vorbis stream (a movie multiplexes it with a Theora stream) and checks its three
// header packets, then hands the bytes it read to libvorbisfile as the initial data of an
// ordinary open. Data that is not Ogg, or whose first pages hold no Vorbis stream, is refused
// after at most a few pages instead of being scanned by libvorbisfile.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstring>

#include "core/memory.h"
#include "sound/converter_readers.h"
#include "sound/ogg_open_headers.h"

namespace LmLib {

namespace {

constexpr uint32_t kReadStep = 4096;
// Header packets (with a large comment, such as embedded cover art) never need more than this.
constexpr uint32_t kMaxHeaderBytes = 8u << 20;
// Beginning-of-stream pages seen before a Vorbis one: a movie has two or three streams.
constexpr int kMaxOtherStreams = 16;

struct HeaderScan {
  ogg_sync_state sync;
  ogg_stream_state stream;
  int haveStream;
  int otherStreams;
  vorbis_info info;
  vorbis_comment comment;
  int packets;           // header packets accepted (3 = done)
  unsigned char* bytes;  // everything read from the source so far
  uint32_t size, capacity;
};

int IsVorbisIdPacket(const ogg_packet* p) {
  return p->bytes >= 7 && p->packet[0] == 1 && memcmp(p->packet + 1, "vorbis", 6) == 0;
}

// Appends the next piece of the source to the kept bytes and to the sync state.
int ReadMore(SoundConverter* c, HeaderScan* s) {
  if (s->size + kReadStep > kMaxHeaderBytes) return -1;
  if (s->size + kReadStep > s->capacity) {
    const uint32_t grown = s->capacity ? s->capacity * 2 : 4 * kReadStep;
    void* bigger = TrackedRealloc(s->bytes, grown, "", 0);
    if (!bigger) return -1;
    s->bytes = static_cast<unsigned char*>(bigger);
    s->capacity = grown;
  }
  const size_t got = c->source.ops.read(s->bytes + s->size, 1, kReadStep, c->source.handle);
  if (got == 0 || got > kReadStep) return -1;
  char* into = ogg_sync_buffer(&s->sync, static_cast<long>(got));
  if (!into) return -1;
  memcpy(into, s->bytes + s->size, got);
  ogg_sync_wrote(&s->sync, static_cast<long>(got));
  s->size += static_cast<uint32_t>(got);
  return 0;
}

// Takes the header packets now available; -1 when one of them is not a Vorbis header.
int TakePackets(HeaderScan* s) {
  ogg_packet packet;
  while (s->packets < 3) {
    const int r = ogg_stream_packetout(&s->stream, &packet);
    if (r == 0) return 0;
    if (r < 0 || vorbis_synthesis_headerin(&s->info, &s->comment, &packet) != 0) return -1;
    s->packets++;
  }
  return 0;
}

// One page: a beginning-of-stream page may start the Vorbis stream; pages of that stream give
// its header packets; pages of the other streams are passed over.
int TakePage(HeaderScan* s, ogg_page* page) {
  if (!s->haveStream) {
    if (!ogg_page_bos(page)) return -1;  // all streams began and none is Vorbis
    ogg_stream_state candidate;
    if (ogg_stream_init(&candidate, ogg_page_serialno(page)) != 0) return -1;
    ogg_packet first;
    if (ogg_stream_pagein(&candidate, page) == 0 &&
        ogg_stream_packetpeek(&candidate, &first) == 1 && IsVorbisIdPacket(&first)) {
      s->stream = candidate;
      s->haveStream = 1;
      return TakePackets(s);
    }
    ogg_stream_clear(&candidate);
    return ++s->otherStreams > kMaxOtherStreams ? -1 : 0;
  }
  if (ogg_page_serialno(page) != s->stream.serialno) return 0;
  if (ogg_stream_pagein(&s->stream, page) != 0) return -1;
  return TakePackets(s);
}

int ScanHeaders(SoundConverter* c, HeaderScan* s) {
  if (ReadMore(c, s) != 0 || s->size < 4 || memcmp(s->bytes, "OggS", 4) != 0) return -1;
  ogg_page page;
  while (s->packets < 3) {
    const int r = ogg_sync_pageout(&s->sync, &page);
    if (r < 0) return -1;  // bytes between pages: damaged headers
    if (r == 0) {
      if (ReadMore(c, s) != 0) return -1;
      continue;
    }
    if (TakePage(s, &page) != 0) return -1;
  }
  return s->info.channels > 0 && s->info.rate > 0 ? 0 : -1;
}

}  // namespace

int OpenOggThroughHeaders(SoundConverter* c, OggVorbis_File* file, const ov_callbacks& callbacks) {
  HeaderScan s;
  memset(&s, 0, sizeof(s));
  ogg_sync_init(&s.sync);
  vorbis_info_init(&s.info);
  vorbis_comment_init(&s.comment);
  int result = ScanHeaders(c, &s);
  // The source now stands right after the bytes read, which is where libvorbisfile expects it
  // to stand after initial data.
  if (result == 0)
    result = ov_open_callbacks(c, file, reinterpret_cast<const char*>(s.bytes),
                               static_cast<long>(s.size), callbacks) == 0
                 ? 0
                 : -1;
  vorbis_comment_clear(&s.comment);
  vorbis_info_clear(&s.info);
  if (s.haveStream) ogg_stream_clear(&s.stream);
  ogg_sync_clear(&s.sync);
  if (s.bytes) TrackedFree(s.bytes);
  return result;
}

}  // namespace LmLib
