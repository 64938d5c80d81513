#pragma once
// The readers behind the converter. Each Open leaves the converter's output format, data start
// and size and block size set, or returns -1 having released what it took; Refill puts the next
// decoded bytes into the block (0 = no more data); Seek moves to an output byte offset.
#include <cstdint>

#include "sound/sound_converter.h"

namespace LmLib {

// Source helpers (over the converter's stream operations).
int SourceRead(SoundConverter* c, void* buffer, uint32_t bytes);  // 0 only when all were read
int SourceSeek(SoundConverter* c, uint32_t offset);
int64_t SourceSize(SoundConverter* c);  // -1 when the source cannot report it

// The RIFF/WAVE walk shared by the PCM and compression-manager readers: "RIFF", "WAVE", an
// optional "bext" chunk, "fmt " (kept in c->sourceFormat), then chunks up to "data".
int ReadWavChunks(SoundConverter* c);

int OpenWavReader(SoundConverter* c);
int RefillWav(SoundConverter* c);
int SeekWav(SoundConverter* c, uint64_t target);
uint64_t WavLength(const SoundConverter* c);
void CloseWav(SoundConverter* c);

int OpenOggReader(SoundConverter* c);
int RefillOgg(SoundConverter* c);
int SeekOgg(SoundConverter* c, uint64_t sample);
uint64_t OggLength(const SoundConverter* c);
void CloseOgg(SoundConverter* c);

// Compression-manager kinds; they fail to open where no compression manager is loaded.
int OpenAcmWavReader(SoundConverter* c);
int OpenMp3Reader(SoundConverter* c);
int RefillAcm(SoundConverter* c);
int SeekAcm(SoundConverter* c, uint64_t target);
uint64_t AcmLength(const SoundConverter* c);
void CloseAcm(SoundConverter* c);

// 32-bit float to 16-bit PCM: x * 32768 truncated and clamped to -32768...32767.
int16_t FloatSampleTo16(float x);

}  // namespace LmLib
