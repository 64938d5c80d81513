// Ogg Vorbis through libvorbisfile, reading through the converter's stream operations.
#define OV_EXCLUDE_STATIC_CALLBACKS  // the library passes its own callbacks
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "sound/converter_readers.h"
#include "sound/ogg_open_headers.h"

namespace LmLib {

// Owns the libvorbisfile state for one converter and the sample width fixed when it was opened; it
// is allocated zeroed and reached through c->ogg until CloseOgg frees it.
struct OggConverterState {
  OggVorbis_File file;
  int bytesPerSample;
};

namespace {

// libvorbisfile read callback: the datasource is the SoundConverter, and the call goes to its
// stream read operation; a zero size or count returns 0 without touching the stream.
size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
  auto* c = static_cast<SoundConverter*>(source);
  if (size == 0 || count == 0) return 0;
  return c->source.ops.read(buffer, size, count, c->source.handle);
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* c = static_cast<SoundConverter*>(source);
  // The stream seek operation takes an int offset, so an offset outside ±0x7FFFFFFF cannot be
  // passed on and is reported to the library as a failed seek.
  if (offset > 0x7FFFFFFF || offset < -0x7FFFFFFF) return -1;
  // stdio whence becomes the stream origin: 1 for SEEK_CUR, 2 for SEEK_END, and 0 for SEEK_SET or
  // any other value.
  const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
  return c->source.ops.seek(c->source.handle, static_cast<int>(offset), origin) == 0 ? 0 : -1;
}

long OggTell(void* source) {
  auto* c = static_cast<SoundConverter*>(source);
  return c->source.ops.tell(c->source.handle);
}

}  // namespace

// Returns 0 with c->ogg, outputFormat and blockSize set, or -1 with the state freed and nothing
// kept.
int OpenOggReader(SoundConverter* c) {
  auto* state =
      static_cast<OggConverterState*>(TrackedAllocZeroed(sizeof(OggConverterState), "", 0));
  if (!state) return -1;
  // The source stays with the caller: no close callback.
  const ov_callbacks callbacks = {OggRead, OggSeek, nullptr, OggTell};
  const int opened = c->alternativeOggOpen
                         ? OpenOggThroughHeaders(c, &state->file, callbacks)
                         : ov_open_callbacks(c, &state->file, nullptr, 0, callbacks);
  if (opened != 0) {
    TrackedFree(state);
    return -1;
  }
  // The info of the current link must give 1 to 255 channels and a positive rate before an output
  // format is built from it; otherwise the opened file is cleared again.
  const vorbis_info* info = ov_info(&state->file, -1);
  if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
    ov_clear(&state->file);
    TrackedFree(state);
    return -1;
  }
  // Copied so that RefillOgg keeps decoding at the width chosen at open time.
  state->bytesPerSample = c->bytesPerSample;
  c->ogg = state;
  c->outputFormat =
      MakePcmFormat(info->channels, static_cast<uint32_t>(info->rate), c->bytesPerSample * 8);
  c->blockSize = 4096;
  return 0;
}

// Returns the bytes decoded into c->block, or 0 at the end of the data or on an error. For
// example, with a 4096-byte block and 3 channels of 16 bits (blockAlign 6), room is 4096 - 4 =
// 4092.
int RefillOgg(SoundConverter* c) {
  OggConverterState* s = c->ogg;
  // Whole sample frames only, so a chained stream cannot leave half a frame in the block.
  const int room = static_cast<int>(c->blockSize - c->blockSize % c->outputFormat.blockAlign);
  // OV_HOLE marks a gap in the data and is skipped; after 64 holes in a row the sound ends with 0.
  for (int holes = 0; holes < 64; ++holes) {
    int section = 0;
    // Little-endian output; samples are signed only at 2 bytes, so 8-bit output is unsigned like
    // 8-bit PCM.
    long got = ov_read(&s->file, reinterpret_cast<char*>(c->block), room, 0, s->bytesPerSample,
                       s->bytesPerSample == 2 ? 1 : 0, &section);
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return 0;
    if (got != OV_HOLE) return 0;  // damaged data ends the sound
  }
  return 0;
}

// `sample` counts sample frames, not bytes.
int SeekOgg(SoundConverter* c, uint64_t sample) {
  return ov_pcm_seek(&c->ogg->file, static_cast<ogg_int64_t>(sample)) == 0 ? 0 : -1;
}

// Length in bytes: total frames times blockAlign, or 0 when the library cannot give a total. For
// example, 44100 frames of 16-bit stereo give 176400.
uint64_t OggLength(const SoundConverter* c) {
  ogg_int64_t total = ov_pcm_total(&c->ogg->file, -1);
  if (total < 0) return 0;
  return static_cast<uint64_t>(total) * c->outputFormat.blockAlign;
}

void CloseOgg(SoundConverter* c) {
  // c->ogg is reset below, so a second call returns here.
  if (!c->ogg) return;
  ov_clear(&c->ogg->file);
  TrackedFree(c->ogg);
  c->ogg = nullptr;
}

}  // namespace LmLib
