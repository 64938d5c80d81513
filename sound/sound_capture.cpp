// Capture to a WAV file of what the software sound buffers play, mixed by the library.
#include "sound/sound_capture.h"
#include "core/log_lines.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "sound/soft_sound.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

// The single capture state: a non-null file means a capture is open, samples counts the frames
// written so far, and startClock is the millisecond reading that ServiceCapture measures the
// elapsed time from.
struct CaptureRecord {
  FILE* file;
  uint32_t samples;     // frames written
  uint32_t startClock;  // milliseconds at the start
};
// Shared by every function below; StartSoundCapture and EndSoundCapture change it only while
// holding the stream lock and then the player lock.
CaptureRecord Capture;

// The size of MixChunk's static mix buffers in stereo frames, so MixIntoCapture hands it at most
// this many frames at a time.
constexpr uint32_t kMixFrames = 2048;
// 2^32 / 4 bytes a frame, less the header: what a RIFF size can describe.
constexpr uint32_t kMaxCaptureFrames = (0xFFFFFFFFu - 38) / 4;

// Little-endian, as RIFF needs: 0x12345678 is written as the bytes 78 56 34 12.
void Put32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* at, uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

// Returns a sample on the 16-bit scale: an 8-bit byte is unsigned around 128, so 0 gives -32768
// and 255 gives 32512. For mono, channel 1 reads the same bytes as channel 0, so a mono sound
// lands on both sides.
int SampleAt(const SoundBuffer* b, uint32_t frame, int channel) {
  const unsigned char* at = b->memory + static_cast<uint64_t>(frame) * b->format.blockAlign;
  if (b->format.channels > 1 && channel) at += b->format.bitsPerSample / 8;
  if (b->format.bitsPerSample == 8) return (at[0] - 128) * 256;
  return static_cast<int16_t>(at[0] | (at[1] << 8));
}

// Adds `frames` output frames of one buffer to the mix, stepping through it at its own rate.
void MixBuffer(SoundBuffer* b, int32_t* mix, uint32_t frames) {
  // Platform buffers have no readable memory, and stopped or empty buffers add nothing.
  if (!b->inUse || b->platform || !b->memory || !b->playing || b->sizeBlocks == 0) return;
  if (b->format.bitsPerSample != 8 && b->format.bitsPerSample != 16) return;
  const uint64_t rate = b->frequency ? b->frequency : b->format.samplesPerSec;
  for (uint32_t k = 0; k < frames; ++k) {
    // Steps through the buffer at its own rate: at 22050 Hz, k = 3 gives position + 1 (3 × 22050 /
    // 44100 = 1.5, truncated). Past the end, a non-looping buffer stops adding and a looping one
    // wraps.
    uint64_t frame = b->position + static_cast<uint64_t>(k) * rate / kCaptureRate;
    if (frame >= b->sizeBlocks) {
      if (!b->looping) break;
      frame %= b->sizeBlocks;
    }
    const uint32_t f = static_cast<uint32_t>(frame);
    mix[2 * k] += SampleAt(b, f, 0) * b->volume / 256;
    mix[2 * k + 1] += SampleAt(b, f, 1) * b->volume / 256;
  }
  // Moves the buffer on by the source frames it consumed, so 2048 output frames at 22050 Hz
  // advance it by 1024.
  SoftwareBufferAdvance(b,
                        static_cast<uint32_t>(static_cast<uint64_t>(frames) * rate / kCaptureRate));
}

// The static buffers are shared between calls, so only one mix may run at a time.
void MixChunk(uint32_t frames) {
  static int32_t mix[kMixFrames * 2];
  static int16_t out[kMixFrames * 2];
  // Only the first 2 × frames entries are cleared, because only those are summed and written.
  memset(mix, 0, sizeof(int32_t) * 2 * frames);
  for (HandleListNode* n = SoundTable.listHead.next; n && n != &SoundTable.listTail; n = n->next) {
    auto* s = static_cast<SoundRecord*>(n->data);
    if (!s) continue;
    for (int i = 0; i < s->bufferCount; ++i) {
      // A borrowed stream buffer is mixed once, through its owner.
      if (s->kind == kSoundStream && s->sharedBufferHandle != -1) continue;
      MixBuffer(&s->buffers[i], mix, frames);
    }
  }
  // Software players are mixed after the sound handles, into the same sums.
  for (HandleListNode* n = SoundState.playerHead.next; n && n != &SoundState.playerTail;
       n = n->next) {
    auto* p = static_cast<SoftSoundRecord*>(n->data);
    if (p) MixBuffer(&p->buffer, mix, frames);
  }
  // Clamps the 32-bit sums to 16 bits: a sum of 40000 is written as 32767.
  for (uint32_t i = 0; i < 2 * frames; ++i)
    out[i] = static_cast<int16_t>(mix[i] > 32767 ? 32767 : mix[i] < -32768 ? -32768 : mix[i]);
  fwrite(out, 4, frames, Capture.file);
  Capture.samples += frames;
}

}  // namespace

// RIFF size is the data plus 38, the 46-byte header less the 8 bytes of "RIFF" and the size
// itself. One second, 44100 frames, gives 176400 data bytes and a RIFF size of 176438.
void MakeCaptureHeader(unsigned char h[kCaptureHeaderBytes], uint32_t samples) {
  const uint32_t data = samples * 4;
  memcpy(h, "RIFF", 4);
  Put32(h + 4, data + 38);
  memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 18);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);  // channels
  Put32(h + 24, kCaptureRate);
  Put32(h + 28, kCaptureRate * 4);
  Put16(h + 32, 4);   // block
  Put16(h + 34, 16);  // bits
  Put16(h + 36, 0);   // extra size
  memcpy(h + 38, "data", 4);
  Put32(h + 42, data);
}

int CaptureOpen() { return Capture.file != nullptr; }

void MixIntoCapture(uint32_t frames) {
  if (!Capture.file) return;
  // Keeps the total within what the RIFF sizes can hold. Once the limit is reached, later calls
  // write nothing.
  if (frames > kMaxCaptureFrames - Capture.samples) frames = kMaxCaptureFrames - Capture.samples;
  while (frames > 0) {
    const uint32_t n = frames < kMixFrames ? frames : kMixFrames;
    MixChunk(n);
    frames -= n;
  }
}

// For example, 500 ms after the start, 22050 frames are due; if 20000 have been written, 2050 are
// mixed.
void ServiceCapture() {
  if (!Capture.file) return;
  const uint64_t elapsed = static_cast<uint32_t>(PlatformMilliseconds() - Capture.startClock);
  const uint64_t due = elapsed * kCaptureRate / 1000;
  if (due <= Capture.samples) return;
  uint64_t frames = due - Capture.samples;
  if (frames > kCaptureRate) frames = kCaptureRate;  // after a long stall, no burst of catch-up
  MixIntoCapture(static_cast<uint32_t>(frames));
}

// Overwrites the zero placeholder at the file's start with the final header, then clears the file
// so CaptureOpen returns 0.
void CompleteCaptureFile() {
  if (!Capture.file) return;
  unsigned char header[kCaptureHeaderBytes];
  MakeCaptureHeader(header, Capture.samples);
  fseek(Capture.file, 0, SEEK_SET);
  fwrite(header, 1, sizeof(header), Capture.file);
  fclose(Capture.file);
  Capture.file = nullptr;
}

// Fails when sound is not started, software buffers are off, the name is null, or a capture is
// already open. The zero header only reserves its 46 bytes until CompleteCaptureFile fills them
// in.
int StartSoundCapture(const char* fileName) {
  ClearLastError();
  if (!SoundState.started || !SoftwareBuffers || !fileName || Capture.file) return -1;
  FILE* file = fopen(fileName, "wb");
  if (!file) return -1;
  const unsigned char placeholder[kCaptureHeaderBytes] = {};
  if (fwrite(placeholder, 1, sizeof(placeholder), file) != sizeof(placeholder)) {
    fclose(file);
    return -1;
  }
  StreamLockEnter();
  PlatformLockEnter(&SoundState.playerLock);
  Capture.file = file;
  Capture.samples = 0;
  Capture.startClock = PlatformMilliseconds();
  PlatformLockLeave(&SoundState.playerLock);
  StreamLockLeave();
  return 0;
}

// Takes the locks in the same order as StartSoundCapture, so no mix runs while the file is
// completed.
int EndSoundCapture() {
  ClearLastError();
  if (!Capture.file) return -1;
  StreamLockEnter();
  PlatformLockEnter(&SoundState.playerLock);
  CompleteCaptureFile();
  PlatformLockLeave(&SoundState.playerLock);
  StreamLockLeave();
  return 0;
}

}  // namespace LmLib
