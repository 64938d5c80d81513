// Compressed WAV (for example IMA or Microsoft ADPCM) and MP3 through the audio compression
// manager. The compressed data is read into memory whole; a main conversion stream produces the
// output and a second one trails it as a checkpoint, so that a short seek backwards need not
// start again from the beginning.
#include <cstring>

#include "core/memory.h"
#include "sound/acm_library.h"
#include "sound/converter_readers.h"
#include "sound/mp3_frames.h"

namespace LmLib {

namespace {

constexpr uint32_t kPieceBytes = 2048;      // source bytes converted per call
constexpr uint64_t kCheckpointLag = 10240;  // output the checkpoint may trail by

struct AcmStream {
  HACMSTREAM handle;
  uint32_t sourceOffset;
  uint64_t outputPosition;
  int started;
};

}  // namespace

struct AcmConverterState {
  AcmStream streams[2];
  int main;  // index of the main stream; the other is the checkpoint
  unsigned char* data;
  uint32_t dataSize;
  uint64_t totalSamples;  // 0 when not known
  unsigned char* format;  // copy of the source format
  uint32_t formatSize;
  PcmFormat pcm;
  unsigned char* scratch;  // the checkpoint's output, thrown away
  uint32_t pieceOutput;    // output room one piece needs
};

namespace {

int OpenStream(AcmConverterState* s, AcmStream* stream) {
  memset(stream, 0, sizeof(*stream));
  MMRESULT r = AcmLibrary.StreamOpen(
      &stream->handle, nullptr, reinterpret_cast<WAVEFORMATEX*>(s->format),
      reinterpret_cast<WAVEFORMATEX*>(&s->pcm), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (r != 0) {
    stream->handle = nullptr;
    return -1;
  }
  return 0;
}

void CloseStream(AcmStream* stream) {
  if (stream->handle) AcmLibrary.StreamClose(stream->handle, 0);
  stream->handle = nullptr;
}

int RestartStream(AcmConverterState* s, AcmStream* stream) {
  CloseStream(stream);
  return OpenStream(s, stream);
}

// Converts the next piece of source; bytes produced, 0 when nothing more comes out.
int ConvertPiece(AcmConverterState* s, AcmStream* stream, unsigned char* out, uint32_t room) {
  for (int tries = 0; tries < 4; ++tries) {
    const uint32_t left = s->dataSize - stream->sourceOffset;
    const uint32_t n = left < kPieceBytes ? left : kPieceBytes;
    ACMSTREAMHEADER h;
    memset(&h, 0, sizeof(h));
    h.cbStruct = sizeof(h);
    h.pbSrc = s->data + stream->sourceOffset;
    h.cbSrcLength = n;
    h.pbDst = out;
    h.cbDstLength = room;
    if (AcmLibrary.StreamPrepareHeader(stream->handle, &h, 0) != 0) return 0;
    DWORD flags = stream->started ? 0 : ACM_STREAMCONVERTF_START;
    if (n == left) flags |= ACM_STREAMCONVERTF_END;
    MMRESULT r = AcmLibrary.StreamConvert(stream->handle, &h, flags);
    AcmLibrary.StreamUnprepareHeader(stream->handle, &h, 0);
    if (r != 0) return 0;
    stream->started = 1;
    uint32_t used = h.cbSrcLengthUsed > n ? n : h.cbSrcLengthUsed;
    stream->sourceOffset += used;
    uint32_t made = h.cbDstLengthUsed > room ? room : h.cbDstLengthUsed;
    made -= made % s->pcm.blockAlign;
    stream->outputPosition += made;
    if (made > 0) return static_cast<int>(made);
    // Nothing consumed and nothing produced: the rest cannot be converted.
    if (used == 0) return 0;
  }
  return 0;
}

AcmConverterState* NewState(const unsigned char* format, uint32_t formatSize) {
  auto* s = static_cast<AcmConverterState*>(TrackedAllocZeroed(sizeof(AcmConverterState), "", 0));
  if (!s) return nullptr;
  s->format = static_cast<unsigned char*>(TrackedAlloc(formatSize, "", 0));
  if (!s->format) {
    TrackedFree(s);
    return nullptr;
  }
  memcpy(s->format, format, formatSize);
  s->formatSize = formatSize;
  return s;
}

void FreeState(AcmConverterState* s) {
  if (!s) return;
  CloseStream(&s->streams[0]);
  CloseStream(&s->streams[1]);
  if (s->data) TrackedFree(s->data);
  if (s->format) TrackedFree(s->format);
  if (s->scratch) TrackedFree(s->scratch);
  TrackedFree(s);
}

// The common end of both readers: a suggested PCM format, the conversion streams and the block
// size. The state owns s->data already.
int FinishOpen(SoundConverter* c, AcmConverterState* s, bool mp3) {
  WAVEFORMATEX suggested;
  memset(&suggested, 0, sizeof(suggested));
  suggested.wFormatTag = WAVE_FORMAT_PCM;
  if (AcmLibrary.FormatSuggest(nullptr, reinterpret_cast<WAVEFORMATEX*>(s->format), &suggested,
                               sizeof(suggested), ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
    return -1;
  memcpy(&s->pcm, &suggested, sizeof(PcmFormat));
  s->pcm.extraSize = 0;
  if (s->pcm.blockAlign == 0 || s->pcm.avgBytesPerSec == 0) return -1;
  if (OpenStream(s, &s->streams[0]) != 0 || OpenStream(s, &s->streams[1]) != 0) return -1;
  DWORD room = 0;
  if (AcmLibrary.StreamSize(s->streams[0].handle, kPieceBytes, &room, ACM_STREAMSIZEF_SOURCE) !=
          0 ||
      room == 0)
    room = kPieceBytes * 16;
  // MP3 frames straddle pieces: leave room for a piece plus what the codec held back.
  room = room * 2 + s->pcm.blockAlign;
  s->pieceOutput = room;
  s->scratch = static_cast<unsigned char*>(TrackedAlloc(room, "", 0));
  if (!s->scratch) return -1;
  uint32_t block = mp3 ? s->pcm.avgBytesPerSec / 3 * 4 : s->pcm.avgBytesPerSec;
  if (block < room) block = room;
  c->blockSize = block;
  c->outputFormat = s->pcm;
  c->acm = s;
  return 0;
}

}  // namespace

int OpenAcmWavReader(SoundConverter* c) {
  if (!AcmLibrary.started) return -1;
  if (ReadWavChunks(c) != 0) return -1;
  if (c->sourceFormatSize < sizeof(PcmFormat)) {
    // A bare 16-byte record has no extra-size field; the compression manager expects one.
    uint16_t zero = 0;
    memcpy(c->sourceFormat + 16, &zero, 2);
  }
  const uint32_t formatSize =
      c->sourceFormatSize < sizeof(PcmFormat) ? sizeof(PcmFormat) : c->sourceFormatSize;
  AcmConverterState* s = NewState(c->sourceFormat, formatSize);
  if (!s) return -1;
  s->dataSize = c->dataSize;
  s->data = static_cast<unsigned char*>(TrackedAlloc(c->dataSize ? c->dataSize : 1, "", 0));
  if (!s->data || SourceSeek(c, c->dataStart) != 0 || SourceRead(c, s->data, c->dataSize) != 0 ||
      FinishOpen(c, s, false) != 0) {
    FreeState(s);
    return -1;
  }
  return 0;
}

int OpenMp3Reader(SoundConverter* c) {
  if (!AcmLibrary.started) return -1;
  const int64_t size = SourceSize(c);
  if (size < 4) return -1;
  unsigned char head[10] = {0};
  unsigned char tail[128];
  const uint32_t headSize = size < 10 ? static_cast<uint32_t>(size) : 10;
  if (SourceSeek(c, 0) != 0 || SourceRead(c, head, headSize) != 0) return -1;
  const bool hasTail = size > 128;
  if (hasTail &&
      (SourceSeek(c, static_cast<uint32_t>(size - 128)) != 0 || SourceRead(c, tail, 128) != 0))
    return -1;
  uint64_t start = 0, audio = 0;
  if (Mp3AudioRange(head, headSize, hasTail ? tail : nullptr, static_cast<uint64_t>(size), &start,
                    &audio) != 0 ||
      audio < 4)
    return -1;
  unsigned char* data =
      static_cast<unsigned char*>(TrackedAlloc(static_cast<uint32_t>(audio), "", 0));
  if (!data) return -1;
  Mp3Walk walk;
  if (SourceSeek(c, static_cast<uint32_t>(start)) != 0 ||
      SourceRead(c, data, static_cast<uint32_t>(audio)) != 0 ||
      WalkMp3Frames(data, static_cast<size_t>(audio), &walk) != 0) {
    TrackedFree(data);
    return -1;
  }
  // The layer-3 format record, in a block of the manager's largest format size.
  DWORD maxFormat = 0;
  if (AcmLibrary.Metrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxFormat) != 0 ||
      maxFormat < sizeof(MPEGLAYER3WAVEFORMAT))
    maxFormat = 30;
  if (maxFormat < sizeof(MPEGLAYER3WAVEFORMAT)) maxFormat = sizeof(MPEGLAYER3WAVEFORMAT);
  unsigned char* record = static_cast<unsigned char*>(TrackedAllocZeroed(maxFormat, "", 0));
  if (!record) {
    TrackedFree(data);
    return -1;
  }
  MPEGLAYER3WAVEFORMAT mp3;
  memset(&mp3, 0, sizeof(mp3));
  mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  mp3.wfx.nChannels = static_cast<WORD>(walk.first.channels);
  mp3.wfx.nSamplesPerSec = static_cast<DWORD>(walk.first.sampleRate);
  mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(walk.first.bitrateKbps * 1000 / 8);
  mp3.wfx.nBlockAlign = 1;
  mp3.wfx.wBitsPerSample = 0;
  mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  mp3.wID = MPEGLAYER3_ID_MPEG;
  mp3.fdwFlags = static_cast<DWORD>(walk.first.padding);
  mp3.nBlockSize = static_cast<WORD>(walk.first.length);
  mp3.nFramesPerBlock = 1;
  mp3.nCodecDelay = 700;
  memcpy(record, &mp3, sizeof(mp3));
  AcmConverterState* s = NewState(record, maxFormat);
  TrackedFree(record);
  if (!s) {
    TrackedFree(data);
    return -1;
  }
  // The codec is given the frames only, from the first header on.
  s->dataSize = static_cast<uint32_t>(audio) - walk.firstOffset;
  memmove(data, data + walk.firstOffset, s->dataSize);
  s->data = data;
  s->totalSamples = walk.totalSamples;
  c->dataStart = static_cast<uint32_t>(start) + walk.firstOffset;
  c->dataSize = s->dataSize;
  if (FinishOpen(c, s, true) != 0) {
    FreeState(s);
    c->acm = nullptr;
    return -1;
  }
  return 0;
}

int RefillAcm(SoundConverter* c) {
  AcmConverterState* s = c->acm;
  AcmStream* main = &s->streams[s->main];
  AcmStream* check = &s->streams[1 - s->main];
  uint32_t room = c->blockSize - c->blockSize % s->pcm.blockAlign;
  int made = ConvertPiece(s, main, c->block, room);
  if (made > 0 && main->outputPosition > check->outputPosition + kCheckpointLag && check->handle)
    ConvertPiece(s, check, s->scratch, s->pieceOutput);
  return made;
}

int SeekAcm(SoundConverter* c, uint64_t target) {
  AcmConverterState* s = c->acm;
  AcmStream* main = &s->streams[s->main];
  AcmStream* check = &s->streams[1 - s->main];
  if (target < main->outputPosition) {
    if (check->handle && check->outputPosition <= target) {
      // The checkpoint becomes the main stream; the old main starts over as the checkpoint.
      s->main = 1 - s->main;
      if (RestartStream(s, main) != 0) return -1;
    } else {
      if (RestartStream(s, main) != 0) return -1;
      RestartStream(s, check);
    }
    main = &s->streams[s->main];
  }
  // Forward: convert and drop output up to the target; what lies past it stays in the block.
  while (main->outputPosition < target) {
    const uint64_t before = main->outputPosition;
    int made = RefillAcm(c);
    if (made <= 0) return 0;  // the target lies past the end: reading ends at once
    if (before + static_cast<uint64_t>(made) > target) {
      c->blockOffset = static_cast<uint32_t>(target - before);
      c->blockFill = static_cast<uint32_t>(made) - c->blockOffset;
    }
  }
  return 0;
}

uint64_t AcmLength(const SoundConverter* c) {
  const AcmConverterState* s = c->acm;
  if (s->totalSamples) return s->totalSamples * s->pcm.blockAlign;
  DWORD out = 0;
  if (AcmLibrary.StreamSize(s->streams[s->main].handle, s->dataSize, &out,
                            ACM_STREAMSIZEF_SOURCE) != 0)
    return 0;
  return out;
}

void CloseAcm(SoundConverter* c) {
  FreeState(c->acm);
  c->acm = nullptr;
}

}  // namespace LmLib
