// Sound decoding speed of each reader as a ratio against the bare codec measured in the same
// run (memcpy for PCM and float WAV, one whole-data compression-manager conversion for ADPCM
// and MP3, libvorbisfile alone for Ogg), and the stream thread's share of a processor while four
// streams play.
//
//   sound_bench.exe FOLDER   (the files of tests/sound/make_sound_files.sh)
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/timing.h"
#include "LmLib.h"
#include "core/memory.h"
#include "file/stream.h"
#include "sound/acm_library.h"
#include "sound/sound.h"
#include "sound/sound_converter.h"
#include "sound/sound_state.h"

using namespace LmLib;
using Bytes = std::vector<unsigned char>;

namespace {

using lmtest::BestSeconds;

// Reads the file in 64 KiB chunks; a file that cannot be opened gives an empty vector, in which
// WavParts then finds no chunk and returns false.
Bytes ReadAll(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return b;
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) b.insert(b.end(), chunk, chunk + n);
  fclose(f);
  return b;
}

// Whole conversion through the library's converter; the PCM size.
uint32_t Convert(const Bytes& file) {
  StreamSource source;
  MakeMemoryStreamSource(&source, file.data(), static_cast<int>(file.size()));
  SoundConverter c;
  uint32_t size = 0;
  // A converter that fails to open leaves size at 0. The PCM is freed at once because the
  // benchmark needs only the time and the byte count.
  if (OpenSoundConverter(&c, &source, 0, 2, 0) == 0) {
    void* pcm = nullptr;
    if (ConvertAll(&c, nullptr, &pcm, &size) == 0) TrackedFree(pcm);
    CloseSoundConverter(&c);
  }
  source.ops.close(source.handle);
  return size;
}

// A read cursor over a byte vector, so the bare Vorbis decode reads from memory as the library
// does over its memory stream source.
struct OggMemory {
  const Bytes* data;
  size_t at;
};
// Copies at most the bytes left and returns whole elements. At the end of the data it returns 0,
// which vorbisfile takes as end of file; an element size of 0 also returns 0.
size_t OggRead(void* p, size_t s, size_t n, void* m) {
  auto* o = static_cast<OggMemory*>(m);
  size_t want = s * n, left = o->data->size() - o->at;
  if (want > left) want = left;
  memcpy(p, o->data->data() + o->at, want);
  o->at += want;
  return s ? want / s : 0;
}
// A target before the start or past the end returns -1 and leaves the cursor where it was.
int OggSeek(void* m, ogg_int64_t off, int whence) {
  auto* o = static_cast<OggMemory*>(m);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? o->at : o->data->size();
  if (base + off < 0 || base + off > static_cast<ogg_int64_t>(o->data->size())) return -1;
  o->at = static_cast<size_t>(base + off);
  return 0;
}
long OggTell(void* m) { return static_cast<long>(static_cast<OggMemory*>(m)->at); }

// The close callback is null because the callbacks own nothing. The ov_read arguments ask for
// little-endian, 16-bit, signed samples.
void BareVorbis(const Bytes& file, Bytes* out) {
  OggMemory m{&file, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{OggRead, OggSeek, nullptr, OggTell}) != 0)
    return;
  char buffer[4096];
  int section;
  long n;
  out->clear();
  while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0)
    out->insert(out->end(), buffer, buffer + n);
  ov_clear(&vf);
}

// The data chunk of a WAV file and its format block.
bool WavParts(const Bytes& file, Bytes* format, Bytes* data) {
  // Starts at 12 to skip the RIFF header: the RIFF tag, its size and the WAVE tag.
  size_t at = 12;
  while (at + 8 <= file.size()) {
    uint32_t size;
    memcpy(&size, &file[at + 4], 4);
    // A chunk whose stated size runs past the end of the file ends the search with false.
    if (at + 8 + size > file.size()) return false;
    if (memcmp(&file[at], "fmt ", 4) == 0)
      format->assign(file.begin() + at + 8, file.begin() + at + 8 + size);
    if (memcmp(&file[at], "data", 4) == 0) {
      data->assign(file.begin() + at + 8, file.begin() + at + 8 + size);
      return true;
    }
    // Chunks are padded to an even length, so a 17-byte chunk at 12 moves the search to 12 + 8 +
    // 17 + 1 = 38.
    at += 8 + size + (size & 1);
  }
  return false;
}

// One compression-manager conversion of the whole data (the bare codec).
void BareAcm(Bytes format, const Bytes& data) {
  // The format arrives by value, so padding a 16-byte fmt block to the 18 bytes of a WAVEFORMATEX
  // (cbSize then 0) never changes the caller's copy.
  if (format.size() < 18) format.resize(18, 0);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  // The codec fills pcm with the PCM format it proposes for this input, and the stream then
  // converts to that format.
  AcmLibrary.FormatSuggest(nullptr, reinterpret_cast<WAVEFORMATEX*>(format.data()), &pcm,
                           sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG);
  HACMSTREAM s;
  if (AcmLibrary.StreamOpen(&s, nullptr, reinterpret_cast<WAVEFORMATEX*>(format.data()), &pcm,
                            nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
    return;
  DWORD outSize = 0;
  AcmLibrary.StreamSize(s, static_cast<DWORD>(data.size()), &outSize, ACM_STREAMSIZEF_SOURCE);
  // Adds 64 KiB of room beyond the codec's size estimate for the output.
  Bytes out(outSize + 65536);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof(h);
  h.pbSrc = const_cast<unsigned char*>(data.data());
  h.cbSrcLength = static_cast<DWORD>(data.size());
  h.pbDst = out.data();
  h.cbDstLength = static_cast<DWORD>(out.size());
  AcmLibrary.StreamPrepareHeader(s, &h, 0);
  // The whole data goes through in one call, flagged as both the start and the end of the stream.
  AcmLibrary.StreamConvert(s, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END);
  AcmLibrary.StreamUnprepareHeader(s, &h, 0);
  AcmLibrary.StreamClose(s, 0);
}

// A ratio above 1 means the library took longer than the bare codec. A bare time of 0 prints a
// ratio of 0.
void Report(const char* name, double library, double bare, uint32_t bytes) {
  printf("%-14s %8.2f ms  bare %8.2f ms  ratio %5.2f  (%u bytes of PCM)\n", name, library * 1000,
         bare * 1000, bare > 0 ? library / bare : 0.0, bytes);
}

double ThreadSeconds(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  // A failed query counts as 0 seconds.
  if (!GetThreadTimes(thread, &created, &ended, &kernel, &user)) return 0;
  auto seconds = [](FILETIME t) {
    // FILETIME counts 100 ns units, so dividing by 1e7 gives seconds.
    return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 2) {
    printf("sound_bench FOLDER\n");
    return 1;
  }
  const std::string folder = __argv[1];
  auto file = [&](const char* name) { return ReadAll(folder + "/" + name); };
  // Paired with EndSoundConversion after the Ogg test; the converter runs only between the two
  // calls.
  StartSoundConversion();
  const int rounds = 7;

  const Bytes wav = file("tone440_long.wav");
  Bytes format, data;
  WavParts(wav, &format, &data);
  Bytes copy(data.size());
  uint32_t bytes = 0;
  double lib = BestSeconds(rounds, [&] { bytes = Convert(wav); });
  double bare = BestSeconds(rounds, [&] { memcpy(copy.data(), data.data(), data.size()); });
  Report("WAV PCM", lib, bare, bytes);

  const Bytes fl = file("float.wav");
  WavParts(fl, &format, &data);
  copy.assign(data.size() / 2, 0);
  lib = BestSeconds(rounds, [&] { bytes = Convert(fl); });
  // The bare figure copies half of the float data chunk's bytes into a buffer of that size.
  bare = BestSeconds(rounds, [&] { memcpy(copy.data(), data.data(), copy.size()); });
  Report("WAV float", lib, bare, bytes);

  for (const char* name : {"ima.wav", "ms.wav"}) {
    const Bytes adpcm = file(name);
    WavParts(adpcm, &format, &data);
    lib = BestSeconds(rounds, [&] { bytes = Convert(adpcm); });
    // Each round pads a fresh copy of the format block.
    bare = BestSeconds(rounds, [&] { BareAcm(format, data); });
    Report(name, lib, bare, bytes);
  }

  const Bytes mp3 = file("tone.mp3");
  {
    // The bare codec gets the same layer-3 format the reader builds (first frame 128 kbit/s).
    MPEGLAYER3WAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.wfx.nChannels = 2;
    f.wfx.nSamplesPerSec = 44100;
    // 128 kbit/s is 128000 / 8 = 16000 bytes a second, and at 44100 Hz a frame takes 144 * 128000
    // / 44100 ≈ 417.96 bytes, hence a block size of 417.
    f.wfx.nAvgBytesPerSec = 16000;
    f.wfx.nBlockAlign = 1;
    f.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f.wID = MPEGLAYER3_ID_MPEG;
    f.nBlockSize = 417;
    f.nFramesPerBlock = 1;
    f.nCodecDelay = 700;
    Bytes mp3Format(reinterpret_cast<unsigned char*>(&f),
                    reinterpret_cast<unsigned char*>(&f) + sizeof(f));
    lib = BestSeconds(rounds, [&] { bytes = Convert(mp3); });
    // The bare codec converts the whole file as data.
    bare = BestSeconds(rounds, [&] { BareAcm(mp3Format, mp3); });
    Report("MP3", lib, bare, bytes);
  }

  const Bytes ogg = file("tone.ogg");
  Bytes out;
  lib = BestSeconds(rounds, [&] { bytes = Convert(ogg); });
  bare = BestSeconds(rounds, [&] { BareVorbis(ogg, &out); });
  Report("Ogg Vorbis", lib, bare, bytes);
  EndSoundConversion();

  // The stream thread while four streams play.
  ChangeWindowMode(1);
  // Without a device or a stream thread, there is nothing to measure; the library is closed and
  // the program exits with 0.
  if (InitLibrary() < 0 || !SoundState.streamThread) {
    printf("stream thread: no sound device or a single processor\n");
    EndLibrary();
    return 0;
  }
  SetSoundLoadType(3);
  const char* names[] = {"tone440_long.wav", "tone.ogg", "tone.mp3", "ima.wav"};
  int handles[4];
  for (int i = 0; i < 4; ++i) {
    handles[i] = LoadSoundFile((folder + "/" + names[i]).c_str(), 1);
    PlaySoundHandle(handles[i], 3, 1);
  }
  HANDLE thread = static_cast<HANDLE>(SoundState.streamThread);
  const double cpu0 = ThreadSeconds(thread);
  const auto t0 = std::chrono::steady_clock::now();
  // Pumps messages every 10 ms for 5 s of wall time while the four streams play.
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < 5.0) {
    PumpMessages();
    Sleep(10);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = ThreadSeconds(thread) - cpu0;
  // Processor time over wall time; for example, 0.05 s over 5.00 s prints 1.00 %.
  printf(
      "stream thread: %.3f s of processor time in %.2f s with 4 streams: %.2f %% of one "
      "processor\n",
      cpu, wall, 100.0 * cpu / wall);
  // The sounds are deleted before the library is closed.
  for (int h : handles) DeleteSound(h);
  EndLibrary();
  return 0;
}
