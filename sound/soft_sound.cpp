// Soft sound handles: PCM data in memory that a game can load, make, read and write, and the
// deletion of both soft sound kinds (a player gives back its platform buffer and ring).
#include "sound/soft_sound.h"
#include "core/log_lines.h"

#include <cstring>

#include "core/memory.h"
#include "file/stream.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

// One table holds both kinds of records, data and players, told apart by `kind`.
HandleTable SoftSoundTable;

namespace {

// Delete callback of the table. For a player, the list unlinking and the buffer release happen
// under the player lock, so a feed on the stream thread never sees a half-deleted player; the ring
// is freed after the lock is left. The pcm is freed for either kind.
int DeleteSoftSoundRecord(HandleHeader* header) {
  auto* s = reinterpret_cast<SoftSoundRecord*>(header);
  if (s->kind == kSoftSoundPlayer) {
    PlatformLockEnter(&SoundState.playerLock);
    // A null prev means the node was never added to the player list.
    if (s->playerNode.prev) HandleListRemove(&s->playerNode);
    if (s->buffer.inUse) {
      BufferStop(&s->buffer);
      BufferRelease(&s->buffer);
    }
    PlatformLockLeave(&SoundState.playerLock);
    if (s->ring) TrackedFree(s->ring);
    s->ring = nullptr;
  }
  if (s->pcm) TrackedFree(s->pcm);
  s->pcm = nullptr;
  return 0;
}

int IsDataRecord(HandleHeader* header) {
  return reinterpret_cast<SoftSoundRecord*>(header)->kind == kSoftSoundData;
}

// Null unless sound is started and the handle is a data record; players are refused.
SoftSoundRecord* DataCheck(int handle) {
  SoftSoundRecord* s =
      SoundState.started ? HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle) : nullptr;
  return s && s->kind == kSoftSoundData ? s : nullptr;
}

// Samples [first, first + count) inside the data, as a byte range.
unsigned char* SampleRange(SoftSoundRecord* s, int first, int count) {
  // The end is computed in 64 bits, so large counts cannot wrap. For example, with 100 samples at
  // blockAlign 4 (400 bytes), first 90 and count 10 reach exactly 400 and pass, while count 11
  // reaches 404 and fails. A count of 0 at the end gives the end pointer.
  if (first < 0 || count < 0) return nullptr;
  const uint64_t block = s->format.blockAlign;
  if ((static_cast<uint64_t>(first) + static_cast<uint64_t>(count)) * block > s->pcmBytes)
    return nullptr;
  return s->pcm + static_cast<uint64_t>(first) * block;
}

// Takes ownership of `pcm`: it is freed here if no handle can be made.
int NewDataHandle(const PcmFormat& format, void* pcm, uint32_t bytes) {
  const int handle = HandleCreate(&SoftSoundTable, -1);
  SoftSoundRecord* s =
      handle == -1 ? nullptr : HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle);
  if (!s) {
    TrackedFree(pcm);
    return -1;
  }
  s->kind = kSoftSoundData;
  s->format = format;
  s->pcm = static_cast<unsigned char*>(pcm);
  s->pcmBytes = bytes;
  return handle;
}

}  // namespace

int SoftSoundTableStart() {
  return HandleTableInit(&SoftSoundTable, 0x10000000, sizeof(SoftSoundRecord), 8192, nullptr,
                         DeleteSoftSoundRecord, "ソフトサウンド");
}

void DeleteAllSoftSoundsForEnd() {
  HandleDeleteAll(&SoftSoundTable, IsDataRecord);  // the filter spares the data: players first
  HandleDeleteAll(&SoftSoundTable, nullptr);
}

// Returns nonzero only for 1 or 2 channels, 8 or 16 bits, and 100 to 192000 samples per second.
int ValidPcmShape(int channels, int bitsPerSample, int samplesPerSec) {
  return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
         samplesPerSec >= 100 && samplesPerSec <= 192000;
}

int LoadSoftSound(const char* fileName) {
  ClearLastError();
  if (!SoundState.started || !fileName) return -1;
  StreamHandle stream = StreamOpen(fileName, 0, 1, 0);
  if (!stream) return -1;
  StreamSource source;
  MakeFileStreamSource(&source, stream);
  SoundConverter converter;
  PcmFormat format{};
  void* pcm = nullptr;
  uint32_t bytes = 0;
  int result =
      OpenSoundConverter(&converter, &source, SoundLoadSettings.excludedFormats,
                         SoundLoadSettings.bytesPerSample, SoundLoadSettings.alternativeOggOpen);
  if (result == 0) {
    result = ConvertAll(&converter, &format, &pcm, &bytes);
    // The converter is closed only when it opened; the stream is closed in every case after that.
    CloseSoundConverter(&converter);
  }
  StreamClose(stream);
  // A zero blockAlign is refused, so the modulo below and later sample counts never divide by
  // zero.
  if (result != 0 || format.blockAlign == 0) {
    if (pcm) TrackedFree(pcm);
    return -1;
  }
  // A trailing partial frame is dropped: 1003 bytes at blockAlign 4 keep 1000.
  bytes -= bytes % format.blockAlign;
  return NewDataHandle(format, pcm, bytes);
}

int MakeSoftSound(int channels, int bitsPerSample, int samplesPerSec, int sampleCount) {
  ClearLastError();
  if (!SoundState.started || !ValidPcmShape(channels, bitsPerSample, samplesPerSec) ||
      sampleCount < 0)
    return -1;
  const PcmFormat format =
      MakePcmFormat(channels, static_cast<uint32_t>(samplesPerSec), bitsPerSample);
  const uint64_t bytes = static_cast<uint64_t>(sampleCount) * format.blockAlign;
  if (bytes > 0x7FFFFFF0u) return -1;
  // Zero samples still allocate 1 byte so that pcm is non-null, while pcmBytes stays 0.
  void* pcm = TrackedAlloc(bytes ? static_cast<uint32_t>(bytes) : 1, "", 0);
  if (!pcm) return -1;
  // Silence is 0x80 for unsigned 8-bit samples and 0 for 16-bit samples.
  memset(pcm, bitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(bytes));
  return NewDataHandle(format, pcm, static_cast<uint32_t>(bytes));
}

int GetSoftSoundSampleCount(int handle) {
  ClearLastError();
  SoftSoundRecord* s =
      SoundState.started ? HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle) : nullptr;
  if (!s || s->format.blockAlign == 0) return -1;
  PlatformLockEnter(&SoundState.playerLock);
  // For a player this is the count still waiting in the ring; it is read under the player lock
  // because feeding changes ringFill.
  const uint32_t bytes = s->kind == kSoftSoundData ? s->pcmBytes : s->ringFill;
  PlatformLockLeave(&SoundState.playerLock);
  return static_cast<int>(bytes / s->format.blockAlign);
}

// Works for both kinds; null outputs are skipped.
int GetSoftSoundFormat(int handle, int* channels, int* bitsPerSample, int* samplesPerSec) {
  ClearLastError();
  SoftSoundRecord* s =
      SoundState.started ? HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle) : nullptr;
  if (!s) return -1;
  if (channels) *channels = s->format.channels;
  if (bitsPerSample) *bitsPerSample = s->format.bitsPerSample;
  if (samplesPerSec) *samplesPerSec = static_cast<int>(s->format.samplesPerSec);
  return 0;
}

int WriteSoftSoundData(int handle, int firstSample, const void* pcm, int sampleCount) {
  ClearLastError();
  SoftSoundRecord* s = DataCheck(handle);
  unsigned char* at = s && pcm ? SampleRange(s, firstSample, sampleCount) : nullptr;
  if (!at) return -1;
  // SampleRange has already checked that the whole range lies inside the data.
  memcpy(at, pcm, static_cast<size_t>(sampleCount) * s->format.blockAlign);
  return 0;
}

int ReadSoftSoundData(int handle, int firstSample, void* pcm, int sampleCount) {
  ClearLastError();
  SoftSoundRecord* s = DataCheck(handle);
  const unsigned char* at = s && pcm ? SampleRange(s, firstSample, sampleCount) : nullptr;
  if (!at) return -1;
  memcpy(pcm, at, static_cast<size_t>(sampleCount) * s->format.blockAlign);
  return 0;
}

int DeleteSoftSound(int handle) {
  ClearLastError();
  if (!SoundState.started) return -1;
  return HandleDelete(&SoftSoundTable, handle);
}

int DeleteAllSoftSounds() {
  ClearLastError();
  if (!SoundState.started) return -1;
  DeleteAllSoftSoundsForEnd();
  return 0;
}

}  // namespace LmLib
