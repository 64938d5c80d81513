// The sound converter: format recognition in a fixed order, block-wise delivery, seeking,
// length and whole conversion.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "sound/converter_readers.h"
#include "sound/sound_dshow.h"

namespace LmLib {

namespace {

// Calls the refill for the kind that TryReaders chose; the result is the number of bytes placed in
// the block, and ReadConverted treats 0 or less as the end.
int RefillBlock(SoundConverter* c) {
  switch (c->kind) {
    case kConverterWav: return RefillWav(c);
    case kConverterAcm: return RefillAcm(c);
    case kConverterOgg: return RefillOgg(c);
    case kConverterMedia: return RefillMedia(c);
    default: return 0;
  }
}

// Frees the kind's own state and the copied source format; the output block is left for the caller
// to free.
void ReleaseKindState(SoundConverter* c) {
  switch (c->kind) {
    case kConverterWav: CloseWav(c); break;
    case kConverterAcm: CloseAcm(c); break;
    case kConverterOgg: CloseOgg(c); break;
    case kConverterMedia: CloseMedia(c); break;
    default: break;
  }
  if (c->sourceFormat) TrackedFree(c->sourceFormat);
  c->sourceFormat = nullptr;
  c->sourceFormatSize = 0;
}

// Every reader starts from a clean record at the start of the source.
void ResetForTry(SoundConverter* c, int kind) {
  // Before each try only the WAV reader's state is closed; the closing seek rewinds the source, so
  // every reader begins reading at offset 0.
  CloseWav(c);
  if (c->sourceFormat) TrackedFree(c->sourceFormat);
  c->sourceFormat = nullptr;
  c->sourceFormatSize = 0;
  c->kind = kind;
  c->dataStart = c->dataSize = 0;
  c->blockSize = 0;
  c->isFloat = 0;
  memset(&c->outputFormat, 0, sizeof(c->outputFormat));
  SourceSeek(c, 0);
}

// Tries the readers in a fixed order (plain WAV, compressed WAV, Ogg, MP3, then the media
// framework), skipping any whose bit is set in excludedFormats; the first to open wins. MP3 uses
// the compression-manager kind, so its reading, seeking and closing go through the Acm functions.
int TryReaders(SoundConverter* c) {
  const int excluded = c->excludedFormats;
  if (!(excluded & kExcludeWav)) {
    ResetForTry(c, kConverterWav);
    if (OpenWavReader(c) == 0) return 0;
  }
  if (!(excluded & kExcludeAcmWav)) {
    ResetForTry(c, kConverterAcm);
    if (OpenAcmWavReader(c) == 0) return 0;
  }
  if (!(excluded & kExcludeOgg)) {
    ResetForTry(c, kConverterOgg);
    if (OpenOggReader(c) == 0) return 0;
  }
  if (!(excluded & kExcludeMp3)) {
    ResetForTry(c, kConverterAcm);
    if (OpenMp3Reader(c) == 0) return 0;
  }
  if (!(excluded & kExcludeMediaFramework)) {
    ResetForTry(c, kConverterMedia);
    if (OpenMediaReader(c) == 0) return 0;
  }
  // If nothing opens, this clears whatever the last failed try left in the shared fields.
  ResetForTry(c, kConverterWav);
  return -1;
}

}  // namespace

// Succeeds only when every requested byte arrives, so a short read is a failure; a request for
// zero bytes succeeds without touching the source.
int SourceRead(SoundConverter* c, void* buffer, uint32_t bytes) {
  if (bytes == 0) return 0;
  size_t got = c->source.ops.read(buffer, 1, bytes, c->source.handle);
  return got == bytes ? 0 : -1;
}

// Offsets above 0x7FFFFFFF cannot be passed as the int the seek callback takes, so they fail;
// origin 0 seeks from the start.
int SourceSeek(SoundConverter* c, uint32_t offset) {
  if (offset > 0x7FFFFFFFu) return -1;
  return c->source.ops.seek(c->source.handle, static_cast<int>(offset), 0) == 0 ? 0 : -1;
}

// Measures the source by seeking to the end (origin 2) and reading the position, then returns to
// the earlier position, so the caller's read position is kept.
int64_t SourceSize(SoundConverter* c) {
  int here = c->source.ops.tell(c->source.handle);
  if (here < 0 || c->source.ops.seek(c->source.handle, 0, 2) != 0) return -1;
  int size = c->source.ops.tell(c->source.handle);
  c->source.ops.seek(c->source.handle, here, 0);
  return size < 0 ? -1 : size;
}

int OpenSoundConverter(SoundConverter* c, const StreamSource* source, int excludedFormats,
                       int bytesPerSample, int alternativeOggOpen) {
  if (!c || !source) return -1;
  // The record is zeroed before use, so any earlier contents of c are dropped, not released.
  memset(c, 0, sizeof(*c));
  c->source = *source;
  c->excludedFormats = excludedFormats;
  // Any value other than 1 becomes 2.
  c->bytesPerSample = bytesPerSample == 1 ? 1 : 2;
  c->alternativeOggOpen = alternativeOggOpen;
  if (TryReaders(c) != 0) return -1;
  // A reader that sets no block size gets 4096 bytes.
  if (c->blockSize == 0) c->blockSize = 4096;
  c->block = static_cast<unsigned char*>(TrackedAlloc(c->blockSize, "", 0));
  if (!c->block) {
    ReleaseKindState(c);
    return -1;
  }
  c->blockFill = c->blockOffset = 0;
  c->position = 0;
  c->ended = 0;
  c->open = 1;
  return 0;
}

// Fills the caller's buffer from the block and refills the block from the reader whenever it runs
// empty. It returns fewer bytes than asked only when the reader produces nothing more; ended is
// then set, and later calls return 0 until a seek clears it.
int ReadConverted(SoundConverter* c, void* buffer, int bytes) {
  if (!c || !c->open) return -1;
  if (c->ended || bytes <= 0) return 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int copied = 0;
  while (copied < bytes) {
    if (c->blockFill == 0) {
      // Each refill writes from the start of the block.
      c->blockOffset = 0;
      int got = RefillBlock(c);
      if (got <= 0) {
        c->ended = 1;
        return copied;
      }
      c->blockFill = static_cast<uint32_t>(got);
    }
    uint32_t n = c->blockFill;
    // Example: with blockFill 4096 and 1000 bytes still wanted, 1000 are copied and 3096 stay for
    // the next call.
    if (n > static_cast<uint32_t>(bytes - copied)) n = static_cast<uint32_t>(bytes - copied);
    memcpy(out + copied, c->block + c->blockOffset, n);
    c->blockOffset += n;
    c->blockFill -= n;
    c->position += n;
    copied += static_cast<int>(n);
  }
  return copied;
}

int SeekConverted(SoundConverter* c, uint64_t sample) {
  if (!c || !c->open) return -1;
  // The sample index becomes a byte offset: sample 1000 at blockAlign 4 is byte 4000. The Ogg seek
  // is given the sample index instead.
  const uint64_t target = sample * c->outputFormat.blockAlign;
  const uint64_t distance = target > c->position ? target - c->position : c->position - target;
  // A target within 16 bytes of the current position counts as reached while the converter has not
  // ended; the position stays where it was.
  if (distance <= 16 && !c->ended) return 0;
  // A compression-manager seek may leave the output past the target in the block.
  c->blockFill = c->blockOffset = 0;
  // Clearing ended lets reading resume after seeking back from the end.
  c->ended = 0;
  int result = 0;
  switch (c->kind) {
    case kConverterWav: result = SeekWav(c, target); break;
    case kConverterAcm: result = SeekAcm(c, target); break;
    case kConverterOgg: result = SeekOgg(c, sample); break;
    case kConverterMedia: result = SeekMedia(c, target); break;
    default: break;
  }
  // The position follows the target only on success; on failure it keeps its old value even though
  // the block has already been emptied.
  if (result == 0) c->position = target;
  return result;
}

uint64_t ConvertedLength(const SoundConverter* c) {
  if (!c || !c->open) return 0;
  switch (c->kind) {
    case kConverterWav: return WavLength(c);
    case kConverterAcm: return AcmLength(c);
    case kConverterOgg: return OggLength(c);
    case kConverterMedia: return MediaLength(c);
    default: return 0;
  }
}

void GetConvertedFormat(const SoundConverter* c, PcmFormat* format) {
  if (c && format) *format = c->outputFormat;
}

// Converts the whole sound, from sample 0, into one tracked block that the caller then owns.
int ConvertAll(SoundConverter* c, PcmFormat* format, void** data, uint32_t* size) {
  if (!c || !c->open || !data || !size) return -1;
  uint64_t length = ConvertedLength(c);
  // Lengths that compression managers estimate can be a little short: room for growth.
  if (length > 0x7FFFFFF0u) return -1;
  uint32_t capacity = static_cast<uint32_t>(length);
  // Capacity starts at the reported length, with 4096 as the minimum, and grows later if the
  // output runs past it.
  if (capacity < 4096) capacity = 4096;
  unsigned char* pcm = static_cast<unsigned char*>(TrackedAlloc(capacity, "", 0));
  if (!pcm) return -1;
  if (SeekConverted(c, 0) != 0) {
    TrackedFree(pcm);
    return -1;
  }
  uint32_t total = 0;
  // Plain PCM needs no conversion: one read straight from the source.
  if (c->kind == kConverterWav && !c->isFloat) {
    // One read of dataSize bytes is made from wherever SeekConverted(c, 0) left the source, and
    // whatever count comes back, even a short one, becomes the size.
    total = static_cast<uint32_t>(c->source.ops.read(pcm, 1, c->dataSize, c->source.handle));
    c->position = total;
    c->ended = 1;
    if (format) *format = c->outputFormat;
    *data = pcm;
    *size = total;
    return 0;
  }
  for (;;) {
    if (total == capacity) {
      // Growth stops once capacity passes 0x3FFFFFFF, so the output is cut off there.
      if (capacity > 0x3FFFFFFFu) break;
      // Grows by half each time: 4096 becomes 6144, then 9216.
      uint32_t grown = capacity + capacity / 2;
      void* bigger = TrackedRealloc(pcm, grown, "", 0);
      if (!bigger) {
        TrackedFree(pcm);
        return -1;
      }
      pcm = static_cast<unsigned char*>(bigger);
      capacity = grown;
    }
    int got = ReadConverted(c, pcm + total, static_cast<int>(capacity - total));
    // Stops at the first empty read; by then ReadConverted has set ended.
    if (got <= 0) break;
    total += static_cast<uint32_t>(got);
  }
  if (format) *format = c->outputFormat;
  *data = pcm;
  *size = total;
  return 0;
}

int CloseSoundConverter(SoundConverter* c) {
  // Only an open converter can be closed, so a second close returns -1.
  if (!c || !c->open) return -1;
  ReleaseKindState(c);
  if (c->block) TrackedFree(c->block);
  c->block = nullptr;
  c->open = 0;
  return 0;
}

// Builds a minimal RIFF WAVE image in memory: a header, one fmt chunk holding the given format
// bytes and one data chunk. The 28 extra bytes are three 8-byte headers plus the 4-byte WAVE tag.
// For example, a 16-byte format with 1000 data bytes gives 1044 bytes in total, with 1036 stored
// as the RIFF size.
int MakeWavImage(const void* format, uint32_t formatSize, const void* data, uint32_t dataSize,
                 void** image, uint32_t* imageSize) {
  if (!image || !imageSize || (formatSize && !format) || (dataSize && !data)) return -1;
  // The sum is taken in 64 bits, so oversized inputs are refused by the 0x7FFFFFFF check instead
  // of wrapping around.
  const uint64_t total = static_cast<uint64_t>(dataSize) + formatSize + 28;
  unsigned char* p =
      total <= 0x7FFFFFFFu
          ? static_cast<unsigned char*>(TrackedAlloc(static_cast<uint32_t>(total), "", 0))
          : nullptr;
  if (!p) {
    LogAdd("仮WAVEファイルイメージ用のメモリ確保に失敗しました\n");
    return -1;
  }
  // Writes little-endian, as RIFF requires, whatever the host's byte order.
  auto put32 = [](unsigned char* at, uint32_t v) {
    at[0] = v & 0xFF;
    at[1] = (v >> 8) & 0xFF;
    at[2] = (v >> 16) & 0xFF;
    at[3] = v >> 24;
  };
  memcpy(p, "RIFF", 4);
  put32(p + 4, static_cast<uint32_t>(total - 8));
  memcpy(p + 8, "WAVEfmt ", 8);
  put32(p + 16, formatSize);
  if (formatSize) memcpy(p + 20, format, formatSize);
  // The data chunk comes directly after the format bytes.
  unsigned char* d = p + 20 + formatSize;
  memcpy(d, "data", 4);
  put32(d + 4, dataSize);
  if (dataSize) memcpy(d + 8, data, dataSize);
  *image = p;
  *imageSize = static_cast<uint32_t>(total);
  return 0;
}

}  // namespace LmLib
