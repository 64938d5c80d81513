// Feeding stream sounds: each stream has one second of buffer, kept about 3/8 of a second ahead
// of the play position from its pieces of sound data, with silence after the end.
#include <cstring>

#include "core/memory.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

SoundBuffer* StreamBuffer(SoundRecord* s) { return s->bufferCount > 0 ? &s->buffers[0] : nullptr; }

uint32_t AlignDown(uint64_t bytes, uint32_t block) {
  return static_cast<uint32_t>(bytes - bytes % block);
}

// Bytes from `from` forwards to `to` in a ring of `size` bytes.
uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t size) {
  return to >= from ? to - from : size - from + to;
}

// Decoded data of the pieces into dst; at the end of a piece its loop count decides whether it
// starts again, then the next piece follows; after the last one the data has finished.
uint32_t CopyFromPieces(SoundRecord* s, unsigned char* dst, uint32_t n) {
  const uint32_t block = s->format.blockAlign;
  uint32_t done = 0;
  int emptyTurns = 0;
  while (done < n && !s->dataFinished && s->pieceCount > 0) {
    StreamPiece* p = &s->pieces[s->currentPiece];
    int got = ReadConverted(&p->converter, dst + done, static_cast<int>(n - done));
    if (got < 0) got = 0;
    uint32_t take = static_cast<uint32_t>(got);
    if (take < n - done) take -= take % block;  // a piece ends on a whole sample frame
    done += take;
    s->pieceBytesSent += take;
    if (done >= n) break;
    // This piece has ended. A piece (or a loop of pieces) that yields nothing would spin here.
    emptyTurns = take == 0 ? emptyTurns + 1 : 0;
    if (emptyTurns > 2 * kMaxStreamPieces) {
      s->dataFinished = 1;
      break;
    }
    s->loopCounter++;
    if (p->loopCount == -1 || s->loopCounter <= p->loopCount) {
      SeekConverted(&p->converter, 0);
      s->pieceBytesSent = 0;
      continue;
    }
    if (s->currentPiece + 1 < s->pieceCount || (s->playType & 2)) {
      // The next piece, or with a looping play type, the first piece again.
      s->currentPiece = s->currentPiece + 1 < s->pieceCount ? s->currentPiece + 1 : 0;
      s->loopCounter = 0;
      s->pieceBytesSent = 0;
      SeekConverted(&s->pieces[s->currentPiece].converter, 0);
      continue;
    }
    s->dataFinished = 1;
  }
  return done;
}

uint8_t SilenceByte(const SoundRecord* s) { return s->format.bitsPerSample == 8 ? 0x80 : 0; }

void FillPart(SoundRecord* s, unsigned char* part, uint32_t bytes, uint32_t bufferOffset) {
  uint32_t real = 0;
  if (!s->dataFinished) {
    real = CopyFromPieces(s, part, bytes);
    s->dataWritten += real;
    if (s->dataFinished) s->endPosition = (bufferOffset + real) % s->streamSize;
  }
  if (real < bytes) memset(part + real, SilenceByte(s), bytes - real);
  s->totalWritten += bytes;
}

// Writes `bytes` (block-aligned) at the write cursor and moves the cursor on.
void WriteStream(SoundRecord* s, uint32_t bytes) {
  SoundBuffer* b = StreamBuffer(s);
  if (!b || bytes == 0) return;
  const uint32_t at = s->writeCursor < 0 ? 0 : static_cast<uint32_t>(s->writeCursor);
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (BufferLock(b, at, bytes, &first, &firstBytes, &second, &secondBytes) != 0) return;
  FillPart(s, static_cast<unsigned char*>(first), firstBytes, at);
  if (second && secondBytes) FillPart(s, static_cast<unsigned char*>(second), secondBytes, 0);
  BufferUnlock(b, first, firstBytes, second, secondBytes);
  s->writeCursor = static_cast<int>((at + firstBytes + secondBytes) % s->streamSize);
}

// The write cursor is never a whole buffer ahead, so an end at the previous play position was
// reached there (a stream started at its very end has it at 0 from the start).
bool PassedEnd(uint32_t previous, uint32_t now, uint32_t end, uint32_t size) {
  const uint32_t moved = RingDistance(previous, now, size);
  const uint32_t toEnd = RingDistance(previous, end, size);
  return moved > 0 && toEnd <= moved;
}

void ClearCounters(SoundRecord* s) {
  s->currentPiece = 0;
  s->loopCounter = 0;
  s->pieceBytesSent = 0;
}

uint64_t PieceStartOffset(SoundRecord* s) {
  uint64_t before = 0;
  for (int i = 0; i < s->currentPiece && i < s->pieceCount; ++i)
    before += ConvertedLength(&s->pieces[i].converter);
  return before;
}

}  // namespace

void AddToStreamList(SoundRecord* s) {
  if (s->inStreamList) return;
  HandleListAdd(&SoundState.streamHead, &s->streamNode, s->header.handle, s);
  s->inStreamList = 1;
}

void RemoveFromStreamList(SoundRecord* s) {
  if (!s->inStreamList) return;
  HandleListRemove(&s->streamNode);
  s->inStreamList = 0;
}

void RewindStream(SoundRecord* s) {
  ClearCounters(s);
  s->preparedUnheard = 0;
  s->dataFinished = 0;
  s->reachedEnd = 0;
}

void SeekStream(SoundRecord* s, uint64_t bytes) {
  uint64_t before = 0;
  int piece = 0;
  // The piece that holds the byte; past the end, the end of the last piece.
  for (; piece < s->pieceCount; ++piece) {
    const uint64_t length = ConvertedLength(&s->pieces[piece].converter);
    if (bytes < before + length || piece + 1 == s->pieceCount) {
      if (bytes > before + length) bytes = before + length;
      break;
    }
    before += length;
  }
  if (piece >= s->pieceCount) {  // no pieces yet
    piece = 0;
    bytes = before = 0;
  }
  s->currentPiece = piece;
  s->loopCounter = 0;
  s->pieceBytesSent = bytes - before;
  s->dataFinished = 0;
  s->reachedEnd = 0;
  s->preparedUnheard = 0;
}

void PrepareStream(SoundRecord* s) {
  SoundBuffer* b = StreamBuffer(s);
  if (!b || s->pieceCount == 0 || s->streamSize == 0) return;
  if (s->preparedUnheard) {
    s->currentPiece = s->preparedPiece;
    s->loopCounter = s->preparedLoopCounter;
    s->pieceBytesSent = s->preparedBytesSent;
  }
  s->preparedPiece = s->currentPiece;
  s->preparedLoopCounter = s->loopCounter;
  s->preparedBytesSent = s->pieceBytesSent;
  s->preparedUnheard = 1;
  s->writeCursor = kWriteCursorUnset;
  BufferSetPosition(b, 0);
  s->lastPlay = 0;
  s->dataFinished = 0;
  s->totalWritten = s->dataWritten = 0;
  s->playedBase = PieceStartOffset(s) + s->pieceBytesSent;
  StreamPiece* p = &s->pieces[s->currentPiece];
  SeekConverted(&p->converter, s->pieceBytesSent / s->format.blockAlign);
  RefillStream(s);
}

uint64_t StreamPlayedBytes(SoundRecord* s) {
  SoundBuffer* b = StreamBuffer(s);
  uint32_t play = 0;
  if (!b || s->writeCursor < 0 || BufferGetPosition(b, &play) != 0) return s->playedBase;
  const uint32_t ahead =
      RingDistance(play % s->streamSize, static_cast<uint32_t>(s->writeCursor), s->streamSize);
  uint64_t played = s->totalWritten > ahead ? s->totalWritten - ahead : 0;
  if (played > s->dataWritten) played = s->dataWritten;
  return s->playedBase + played;
}

void StopStream(SoundRecord* s) {
  if (!s->streamPlaying) return;
  SoundBuffer* b = StreamBuffer(s);
  // What was written ahead but not heard is played again on the next start.
  const uint64_t played = StreamPlayedBytes(s) - s->playedBase;
  const uint64_t unheard = s->dataWritten > played ? s->dataWritten - played : 0;
  if (b) BufferStop(b);
  s->streamPlaying = 0;
  if (s->dataFinished && unheard == 0) {
    ClearCounters(s);
    s->reachedEnd = 1;
  } else {
    s->pieceBytesSent = unheard <= s->pieceBytesSent ? s->pieceBytesSent - unheard : 0;
  }
  s->dataFinished = 0;
}

void RefillStream(SoundRecord* s) {
  SoundBuffer* b = StreamBuffer(s);
  if (!b || s->streamSize == 0) return;
  const uint32_t size = s->streamSize;
  const uint32_t block = s->format.blockAlign;
  if (s->writeCursor == kWriteCursorUnset) {
    WriteStream(s, AlignDown(static_cast<uint64_t>(size) * 192 / 256, block));
    return;
  }
  uint32_t play = 0;
  if (BufferGetPosition(b, &play) != 0) return;
  play %= size;
  if (s->dataFinished && s->streamPlaying && PassedEnd(s->lastPlay, play, s->endPosition, size)) {
    BufferStop(b);
    s->streamPlaying = 0;
    s->reachedEnd = 1;
    s->dataFinished = 0;
    ClearCounters(s);
    return;
  }
  s->lastPlay = play;
  if (!BufferIsPlaying(b)) return;
  const uint32_t ahead = RingDistance(play, static_cast<uint32_t>(s->writeCursor), size);
  const uint64_t d = static_cast<uint64_t>(ahead) * 512 / size;
  if (d > 400) {
    // The play position overtook the write cursor (the feeder was held up for more than the
    // buffer ahead): start writing again right at the play position.
    s->writeCursor = static_cast<int>(play - play % block);
    WriteStream(s, AlignDown(static_cast<uint64_t>(size) * 192 / 512, block));
    return;
  }
  if (d <= 191) WriteStream(s, AlignDown((192 - d) * size / 512, block));
}

void ServiceStreams() {
  for (HandleListNode* node = SoundState.streamHead.next; node && node != &SoundState.streamTail;
       node = node->next) {
    auto* s = static_cast<SoundRecord*>(node->data);
    if (s && s->streamPlaying) RefillStream(s);
  }
}

void ReleaseStreamPieces(SoundRecord* s) {
  for (int i = 0; i < s->pieceCount && i < kMaxStreamPieces; ++i) {
    StreamPiece* p = &s->pieces[i];
    CloseSoundConverter(&p->converter);
    if (p->closeSource && p->source.ops.close) p->source.ops.close(p->source.handle);
    if (p->data) TrackedFree(p->data);
    memset(p, 0, sizeof(*p));
  }
  s->pieceCount = 0;
}

}  // namespace LmLib
