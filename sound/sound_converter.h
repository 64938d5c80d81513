#pragma once
// The sound converter: opens sound data through a set of stream operations, recognises its
// format by trying the readers in a fixed order (WAV, WAV through the audio compression manager,
// Ogg Vorbis, MP3 through the compression manager, then anything the platform's media framework
// decodes) and hands out PCM in blocks, seekable by sample, with its total length.
//
// Typical use (the movie sound track and the stream pieces use it this way):
//   SoundConverter c{};
//   if (OpenSoundConverter(&c, &source, 0, 2, 0) == 0) {
//     PcmFormat f; GetConvertedFormat(&c, &f);
//     while ((n = ReadConverted(&c, buffer, size)) > 0) ...
//     CloseSoundConverter(&c);
//   }
// The converter reads the source while it is open; the caller keeps the source alive and
// closes it afterwards (the converter never closes it).
#include <cstdint>

#include "file/stream.h"
#include "sound/sound_format.h"

namespace LmLib {

// Excluded-format bits.
constexpr int kExcludeWav = 1;
constexpr int kExcludeAcmWav = 2;
constexpr int kExcludeOgg = 4;
constexpr int kExcludeMp3 = 8;
constexpr int kExcludeMediaFramework = 16;

// Converter kinds.
constexpr int kConverterWav = 0;
constexpr int kConverterAcm = 1;
constexpr int kConverterOgg = 2;
constexpr int kConverterMedia = 3;

struct AcmConverterState;    // sound/acm_reader_win32.cpp
struct OggConverterState;    // sound/ogg_reader.cpp
struct MediaConverterState;  // sound/sound_dshow.h

struct SoundConverter {
  int open;
  int kind;
  int ended;
  StreamSource source;
  PcmFormat outputFormat;
  unsigned char* sourceFormat;  // the file's format block (TrackedAlloc)
  uint32_t sourceFormatSize;
  uint32_t dataStart;
  uint32_t dataSize;
  unsigned char* block;  // decoded data waiting to be handed out
  uint32_t blockSize;
  uint32_t blockFill;
  uint32_t blockOffset;
  uint64_t position;  // output bytes handed out so far
  // WAV float: one refill's worth of source samples.
  int isFloat;
  unsigned char* floatBuffer;
  uint32_t floatBufferSize;
  AcmConverterState* acm;
  OggConverterState* ogg;
  MediaConverterState* media;
  // options
  int excludedFormats;
  int bytesPerSample;
  int alternativeOggOpen;
};

int OpenSoundConverter(SoundConverter* converter, const StreamSource* source, int excludedFormats,
                       int bytesPerSample, int alternativeOggOpen);
// Bytes delivered (fewer at the end, 0 once ended), or -1 when the converter is not open.
int ReadConverted(SoundConverter* converter, void* buffer, int bytes);
// Moves the output to the given sample frame. 0, or -1 when not open.
int SeekConverted(SoundConverter* converter, uint64_t sample);
// Total bytes of PCM the converter produces (an estimate for compression-manager formats whose
// length is not stored).
uint64_t ConvertedLength(const SoundConverter* converter);
void GetConvertedFormat(const SoundConverter* converter, PcmFormat* format);
// The whole PCM in one tracked allocation (*data, *size bytes). 0 or -1.
int ConvertAll(SoundConverter* converter, PcmFormat* format, void** data, uint32_t* size);
int CloseSoundConverter(SoundConverter* converter);

// Loads and frees the audio compression manager (Windows); the ACM kinds are unavailable
// without it. StartSoundConversion: 0, or -1 when already started or the manager is missing.
int StartSoundConversion();
int EndSoundConversion();

// A WAV file image in memory around a format block and data: "RIFF", "WAVE", "fmt ", "data".
// *image is a tracked allocation of *imageSize bytes. 0 or -1.
int MakeWavImage(const void* format, uint32_t formatSize, const void* data, uint32_t dataSize,
                 void** image, uint32_t* imageSize);

}  // namespace LmLib
