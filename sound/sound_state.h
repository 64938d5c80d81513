#pragma once
// The sound system's records: sound handles (buffered or streamed), their stream pieces and the
// global sound state shared by the main thread and the stream thread.
#include <cstdint>

#include "core/handle.h"
#include "file/stream.h"
#include "platform/lock.h"
#include "platform/thread.h"
#include "sound/sound_buffer.h"
#include "sound/sound_converter.h"
#include "sound/sound_settings.h"

namespace LmLib {

constexpr int kMaxSoundBuffers = 10;
constexpr int kMaxStreamPieces = 3;
constexpr int kWriteCursorUnset = -800;

// Piece data kinds.
constexpr int kPieceConvertedImage = 0;  // converted PCM wrapped in a WAV image
constexpr int kPieceFileImage = 2;       // file image in memory, decoded while playing
constexpr int kPieceFromStream = 3;      // decoded straight from a stream

struct StreamPiece {
  int8_t loopCount;  // -1 forever, n: n + 1 plays in all
  int dataKind;
  void* data;  // the image the piece owns (kinds 0 and 2)
  uint32_t dataSize;
  StreamSource source;
  int closeSource;  // the piece closes the source (a file it was given to decode from)
  SoundConverter converter;
};

// Sound kinds.
constexpr int kSoundBuffered = 0;
constexpr int kSoundStream = 1;

struct SoundRecord {
  HandleHeader header;
  SoundBuffer buffers[kMaxSoundBuffers];
  int bufferCount;
  int lastBuffer;
  int sharesData[kMaxSoundBuffers];
  int kind;
  PcmFormat format;
  void* data;     // PCM kept to refill restored buffers
  int* dataRefs;  // shared by the handles that duplicate this one
  uint32_t dataSize;
  int volume;  // hundredths of a decibel
  int pan;
  uint32_t frequency;
  int nextVolume, nextPan, nextFrequency;
  int nextVolumeSet, nextPanSet, nextFrequencySet;
  // Stopped by PauseAllSounds: bit i for each buffer that was playing, bit 16 + i when it
  // looped; a stream that was playing sets 1.
  int paused;
  // Stream part.
  StreamPiece pieces[kMaxStreamPieces];
  int pieceCount;
  int currentPiece;
  int loopCounter;
  int writeCursor;
  uint32_t endPosition;
  int dataFinished;
  uint64_t pieceBytesSent;
  uint32_t streamSize;
  int sharedBufferHandle;  // -1: own buffer
  int sharerCount;
  int bufferUser;
  HandleListNode streamNode;
  int inStreamList;
  int streamPlaying;
  int playType;
  int reachedEnd;
  uint32_t lastPlay;      // play position seen by the previous refill
  uint64_t totalWritten;  // bytes written since the stream started, silence included
  uint64_t dataWritten;   // of which real data
  uint64_t playedBase;    // data position the stream started from
  // Where the last prepare started, while what it wrote has not been played: a later prepare
  // starts from there again instead of after the unheard data.
  int preparedUnheard;
  int preparedPiece, preparedLoopCounter;
  uint64_t preparedBytesSent;
  uint64_t totalLength;
};

struct SoundStateRecord {
  int started;
  void* directSound;    // IDirectSound*
  void* primaryBuffer;  // IDirectSoundBuffer*
  SoundBuffer silentBuffer;
  HandleListNode streamHead, streamTail;
  HandleListNode playerHead, playerTail;  // soft sound players
  PlatformLock streamLock;
  PlatformLock playerLock;
  PlatformThread streamThread;
  volatile int streamThreadState;  // 0 running, 1 stop requested, 2 stopped
};

extern SoundStateRecord SoundState;
extern HandleTable SoundTable;

SoundRecord* SoundCheck(int handle);

// Adds a piece of sound data to a sound record (the body of AddSreamSound): at most three, all
// of one format, none while the stream plays. 0, or -1 with its line written.
int AddStreamPiece(SoundRecord* sound, const SoundLoadSettingsRecord* settings,
                   const StreamSource* source, int loopCount, int dataKind, int sharedHandle);

// Buffers of a sound record (count <= 10, sourceHandle -1 or a sound to duplicate).
int CreateSoundBuffers(SoundRecord* sound, int count, int sourceHandle);
int CreateStreamBuffer(SoundRecord* sound);
void ReleaseSoundBuffers(SoundRecord* sound);

// Stream playback (the caller holds the stream lock).
void PrepareStream(SoundRecord* sound);
void RefillStream(SoundRecord* sound);
void RewindStream(SoundRecord* sound);
// Puts the next prepare at a byte of the data (past the end: the end), one pass of the pieces.
void SeekStream(SoundRecord* sound, uint64_t bytes);
void StopStream(SoundRecord* sound);
void ServiceStreams();
void RemoveFromStreamList(SoundRecord* sound);
void AddToStreamList(SoundRecord* sound);
void ReleaseStreamPieces(SoundRecord* sound);

void StreamLockEnter();
void StreamLockLeave();

// The stream thread (more than one logical processor) and the services it runs.
int StartStreamThread();
void StopStreamThread();
void RunSoundServices();

}  // namespace LmLib
