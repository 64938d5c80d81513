// Adding pieces of sound data to a stream sound: at most three, all of one format, played in
// turn with their own loop counts.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

// Seeks to the end (origin 2) to learn the length through tell, then back to 0 and reads it all;
// on success the caller owns the block and frees it with TrackedFree, and on a short read nothing
// is handed out.
int ReadWholeSource(const StreamSource* source, void** data, uint32_t* size) {
  const StreamReadOps& ops = source->ops;
  if (ops.seek(source->handle, 0, 2) != 0) return -1;
  const int length = ops.tell(source->handle);
  if (length < 0 || ops.seek(source->handle, 0, 0) != 0) return -1;
  // At least one byte is allocated so an empty source still yields a block to own, while its size
  // is reported as 0.
  void* block = TrackedAlloc(length > 0 ? static_cast<uint32_t>(length) : 1, "", 0);
  if (!block) return -1;
  if (length > 0 && ops.read(block, 1, static_cast<size_t>(length), source->handle) !=
                        static_cast<size_t>(length)) {
    TrackedFree(block);
    return -1;
  }
  *data = block;
  *size = static_cast<uint32_t>(length);
  return 0;
}

// A converter over a block the piece owns (the memory stream is the piece's to close).
int OpenOverImage(StreamPiece* p, const SoundLoadSettingsRecord* settings) {
  // The memory stream reads p->data in place, so the block must live as long as the converter;
  // closeSource makes DiscardPiece close this stream.
  if (MakeMemoryStreamSource(&p->source, p->data, static_cast<int>(p->dataSize)) != 0) return -1;
  p->closeSource = 1;
  return OpenSoundConverter(&p->converter, &p->source, settings->excludedFormats,
                            settings->bytesPerSample, settings->alternativeOggOpen);
}

// Data kind 0: everything converted now and kept as a WAV image of PCM.
int ConvertIntoImage(StreamPiece* p, const StreamSource* source,
                     const SoundLoadSettingsRecord* settings) {
  void* raw = nullptr;
  uint32_t rawSize = 0;
  if (ReadWholeSource(source, &raw, &rawSize) != 0) {
    LogAdd("音声データの読み込みに失敗しました\n");
    return -1;
  }
  StreamSource memory;
  SoundConverter converter;
  void* pcm = nullptr;
  uint32_t pcmSize = 0;
  PcmFormat format{};
  int result = -1;
  // The raw file is decoded through a temporary memory stream and converter that are both closed
  // before the image is built.
  if (MakeMemoryStreamSource(&memory, raw, static_cast<int>(rawSize)) == 0) {
    if (OpenSoundConverter(&converter, &memory, settings->excludedFormats, settings->bytesPerSample,
                           settings->alternativeOggOpen) == 0) {
      result = ConvertAll(&converter, &format, &pcm, &pcmSize);
      CloseSoundConverter(&converter);
    }
    memory.ops.close(memory.handle);
  }
  TrackedFree(raw);
  if (result != 0) {
    LogAdd("音声データの変換に失敗しました\n");
    return -1;
  }
  // The decoded PCM becomes a WAV image in p->data, and the piece then reads it back through an
  // ordinary converter like the file-image kind.
  result = MakeWavImage(&format, sizeof(format), pcm, pcmSize, &p->data, &p->dataSize);
  TrackedFree(pcm);
  if (result != 0) return -1;
  return OpenOverImage(p, settings);
}

int OpenPiece(StreamPiece* p, const StreamSource* source, int dataKind,
              const SoundLoadSettingsRecord* settings) {
  if (dataKind == kPieceConvertedImage) return ConvertIntoImage(p, source, settings);
  if (dataKind == kPieceFileImage) {
    if (ReadWholeSource(source, &p->data, &p->dataSize) != 0) {
      LogAdd("音声データの読み込みに失敗しました\n");
      return -1;
    }
    if (OpenOverImage(p, settings) != 0) {
      LogAdd("音声データのオープンに失敗しました\n");
      return -1;
    }
    return 0;
  }
  if (dataKind == kPieceFromStream) {
    // The piece reads straight from the caller's stream and does not close it; AddStreamSoundFile
    // sets closeSource afterwards when the piece is to own the file.
    p->source = *source;
    p->closeSource = 0;
    if (OpenSoundConverter(&p->converter, &p->source, settings->excludedFormats,
                           settings->bytesPerSample, settings->alternativeOggOpen) != 0) {
      LogAdd("音声データのオープンに失敗しました\n");
      return -1;
    }
    return 0;
  }
  return -1;  // load type 1 is not a stream kind
}

// Used when opening fails; the slot is zeroed again so the next add can reuse it, since pieceCount
// has not grown yet.
void DiscardPiece(StreamPiece* p) {
  CloseSoundConverter(&p->converter);
  if (p->closeSource && p->source.ops.close) p->source.ops.close(p->source.handle);
  if (p->data) TrackedFree(p->data);
  memset(p, 0, sizeof(*p));
}

// The other handle's buffer is used when it is a stream sound with a buffer of its own in the
// same format.
bool BorrowBuffer(SoundRecord* s, int sharedHandle) {
  if (sharedHandle == -1 || sharedHandle == s->header.handle) return false;
  SoundRecord* owner = SoundCheck(sharedHandle);
  // Only an owner with a buffer of its own is accepted, so sharing never passes through a handle
  // that itself borrows; the format must match byte for byte.
  if (!owner || owner->kind != kSoundStream || owner->sharedBufferHandle != -1 ||
      owner->bufferCount < 1 || memcmp(&owner->format, &s->format, sizeof(PcmFormat)) != 0)
    return false;
  s->buffers[0] = owner->buffers[0];
  s->bufferCount = 1;
  s->streamSize = owner->streamSize;
  s->sharedBufferHandle = sharedHandle;
  // The owner counts the handles that use its buffer.
  owner->sharerCount++;
  // The borrower goes on the stream list so ServiceStreams refills it.
  AddToStreamList(s);
  return true;
}

}  // namespace

// The first piece fixes the format, kind, frequency and buffer of the sound; each later piece must
// match that format exactly.
int AddStreamPiece(SoundRecord* s, const SoundLoadSettingsRecord* settings,
                   const StreamSource* source, int loopCount, int dataKind, int sharedHandle) {
  if (s->pieceCount > 0) {
    if (s->kind != kSoundStream) {
      LogAdd("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
      return -1;
    }
    if (s->streamPlaying) {
      LogAdd("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
      return -1;
    }
    if (s->pieceCount >= kMaxStreamPieces) {
      LogAdd("ストリーム風サウンドの制御データ領域がいっぱいです\n");
      return -1;
    }
  } else if (s->kind == kSoundBuffered && s->bufferCount > 0) {
    // A whole sound already loaded into this handle cannot take stream data.
    LogAdd("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
    return -1;
  }
  // The piece is built in the next free slot, but pieceCount only grows after every check has
  // passed.
  StreamPiece* p = &s->pieces[s->pieceCount];
  memset(p, 0, sizeof(*p));
  p->dataKind = dataKind;
  // Rewinds the source so each kind of piece reads from the start.
  source->ops.seek(source->handle, 0, 0);
  if (OpenPiece(p, source, dataKind, settings) != 0) {
    DiscardPiece(p);
    return -1;
  }
  PcmFormat format;
  GetConvertedFormat(&p->converter, &format);
  // The stream thread reads the pieces, their count and the format while refilling, so these
  // change only under the lock.
  StreamLockEnter();
  if (s->pieceCount > 0) {
    if (memcmp(&format, &s->format, sizeof(PcmFormat)) != 0) {
      StreamLockLeave();
      LogAdd("フォーマットの違う音声データは同時に使うことは出来ません\n");
      DiscardPiece(p);
      return -1;
    }
  } else {
    s->format = format;
    s->kind = kSoundStream;
    s->frequency = format.samplesPerSec;
    if (!BorrowBuffer(s, sharedHandle)) CreateStreamBuffer(s);
    // With the cursor unset, the next RefillStream first writes 192/256 of the buffer.
    s->writeCursor = kWriteCursorUnset;
    s->currentPiece = s->loopCounter = 0;
    s->pieceBytesSent = 0;
  }
  // Clamped to -1..127, where -1 repeats the piece forever: 200 becomes 127 and -5 becomes -1.
  p->loopCount = static_cast<int8_t>(loopCount < -1 ? -1 : loopCount > 127 ? 127 : loopCount);
  s->pieceCount++;
  // Recomputed as the sum of the converted lengths of all pieces.
  s->totalLength = 0;
  for (int i = 0; i < s->pieceCount; ++i)
    s->totalLength += ConvertedLength(&s->pieces[i].converter);
  StreamLockLeave();
  return 0;
}

int AddSreamSound(const SoundLoadSettingsRecord* settings, const StreamSource* source,
                  int loopCount, int handle, int dataKind, int sharedHandle) {
  if (!source) return -1;
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  // Null settings means the global SoundLoadSettings as they are at this call.
  const SoundLoadSettingsRecord use = settings ? *settings : SoundLoadSettings;
  return AddStreamPiece(s, &use, source, loopCount, dataKind, sharedHandle);
}

}  // namespace LmLib
