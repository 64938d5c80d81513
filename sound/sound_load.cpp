// Loading sound files into sound handles: decoded whole into buffers, or streamed when the sound
// is long, when its buffers cannot be made, or when the settings ask for it.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "file/path.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

int AddStreamPiece(SoundRecord* s, const SoundLoadSettingsRecord* settings,
                   const StreamSource* source, int loopCount, int dataKind, int sharedHandle);

namespace {

// A decoded sound with more whole seconds of PCM than this is streamed from its file image instead
// of being put into buffers (see LoadWhole).
constexpr uint32_t kLongestBufferedSeconds = 180;

void LogLine(const char* format, const char* path) {
  char line[1024];
  // The path is formatted into a 1024-byte line, and snprintf truncates anything longer.
  snprintf(line, sizeof(line), format, path);
  LogAdd(line);
}

// The whole file in one tracked block. 0, or -1 with its line written.
int ReadWholeFile(const char* path, void** data, uint32_t* size) {
  StreamHandle stream = StreamOpen(path, 0, 1, 0);
  if (!stream) {
    LogLine("右記のファイルのオープンに失敗しました：%s\n", path);
    return -1;
  }
  int length = -1;
  // A failed seek leaves length at -1, so no block is allocated and the memory line is logged.
  if (StreamSeek(stream, 0, 2) == 0) length = StreamTell(stream);
  StreamSeek(stream, 0, 0);
  // A zero-length file still gets a 1-byte block, so the null check catches only a real allocation
  // failure; the reported size stays 0.
  void* block =
      length >= 0 ? TrackedAlloc(length > 0 ? static_cast<uint32_t>(length) : 1, "", 0) : nullptr;
  if (!block) {
    LogLine("右記のファイルのロードに必要なメモリの確保に失敗しました：%s\n", path);
    StreamClose(stream);
    return -1;
  }
  // Nothing is read for an empty file, so got is 0 and matches length.
  const size_t got = length > 0 ? StreamRead(block, 1, static_cast<size_t>(length), stream) : 0;
  StreamClose(stream);
  // A short read frees the block. On success the caller owns the block and frees it with
  // TrackedFree.
  if (got != static_cast<size_t>(length)) {
    TrackedFree(block);
    LogLine("右記のファイルのオープンに失敗しました：%s\n", path);
    return -1;
  }
  *data = block;
  *size = static_cast<uint32_t>(length);
  return 0;
}

// Copies the whole PCM in s->data into each buffer that does not share its data. The lock may
// return the region in two parts, and the second part takes what the first could not hold. A
// failure returns at once, so earlier buffers may already be filled.
int CopyIntoBuffers(SoundRecord* s) {
  for (int i = 0; i < s->bufferCount; ++i) {
    if (s->sharesData[i]) continue;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (BufferLock(&s->buffers[i], 0, s->dataSize, &first, &firstBytes, &second, &secondBytes) !=
        0) {
      LogAdd("サウンドデータの転送に失敗しました_1\n");
      return -1;
    }
    // The first part gets at most dataSize bytes, and the second part gets at most the remainder.
    const uint32_t n1 = firstBytes < s->dataSize ? firstBytes : s->dataSize;
    memcpy(first, s->data, n1);
    if (second && secondBytes) {
      const uint32_t n2 = secondBytes < s->dataSize - n1 ? secondBytes : s->dataSize - n1;
      memcpy(second, static_cast<unsigned char*>(s->data) + n1, n2);
    }
    if (BufferUnlock(&s->buffers[i], first, firstBytes, second, secondBytes) != 0) {
      LogAdd("サウンドデータの転送に失敗しました_2\n");
      return -1;
    }
  }
  return 0;
}

// PrepareStream expects the caller to hold the stream lock, which the stream thread also takes.
void PrepareLocked(SoundRecord* s) {
  StreamLockEnter();
  PrepareStream(s);
  StreamLockLeave();
}

// The file is wrapped as a stream source, and the settings' loadType becomes the piece's data
// kind.
int LoadAsStream(SoundRecord* s, const char* path, const SoundLoadSettingsRecord* settings) {
  StreamHandle stream = StreamOpen(path, 1, 1, 0);
  if (!stream) {
    LogLine("右記のＷＡＶファイルのロードに失敗しました：%s \n", path);
    return -1;
  }
  StreamSource source;
  MakeFileStreamSource(&source, stream);
  if (AddStreamPiece(s, settings, &source, 0, settings->loadType, -1) != 0) {
    LogLine("右記のＷＡＶファイルのセットアップに失敗しました：%s \n", path);
    StreamClose(stream);
    return -1;
  }
  // A piece that decodes from the file keeps it open until the handle goes.
  if (settings->loadType == kPieceFromStream)
    s->pieces[0].closeSource = 1;
  else
    StreamClose(stream);
  PrepareLocked(s);
  return 0;
}

// A file image already in memory, streamed (sounds too long or too many for buffers).
int StreamFromImage(SoundRecord* s, void* image, uint32_t size,
                    const SoundLoadSettingsRecord* settings) {
  StreamSource source;
  if (MakeMemoryStreamSource(&source, image, static_cast<int>(size)) != 0) {
    LogAdd("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
    return -1;
  }
  SoundLoadSettingsRecord streamed = *settings;
  // The copied settings force the file-image kind, so the piece records the same kind that is
  // passed beside it.
  streamed.loadType = kPieceFileImage;
  const int result = AddStreamPiece(s, &streamed, &source, 0, kPieceFileImage, -1);
  source.ops.close(source.handle);
  if (result != 0) {
    LogAdd("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
    return -1;
  }
  PrepareLocked(s);
  return 0;
}

// Reads the file into memory and converts it to PCM through a memory source. It then puts the PCM
// into count buffers, or streams the image when the sound is too long or the buffers cannot be
// made.
int LoadWhole(SoundRecord* s, const char* path, int count,
              const SoundLoadSettingsRecord* settings) {
  void* image = nullptr;
  uint32_t imageSize = 0;
  if (ReadWholeFile(path, &image, &imageSize) != 0) {
    LogLine("右記の音声ファイルのロードに失敗しました_1：%s\n", path);
    return -1;
  }
  StreamSource source;
  SoundConverter converter;
  void* pcm = nullptr;
  uint32_t pcmSize = 0;
  PcmFormat format{};
  int result = -1;
  if (MakeMemoryStreamSource(&source, image, static_cast<int>(imageSize)) != 0) {
    LogAdd("音声ファイルのＰＣＭへの変換に失敗しました\n");
  } else {
    if (OpenSoundConverter(&converter, &source, settings->excludedFormats, settings->bytesPerSample,
                           settings->alternativeOggOpen) != 0) {
      LogAdd("音声ファイルのＰＣＭへの変換に失敗しました\n");
    } else {
      if (ConvertAll(&converter, &format, &pcm, &pcmSize) != 0)
        LogAdd("音声ファイルを格納するメモリ領域の確保に失敗しました\n");
      else
        result = 0;
      CloseSoundConverter(&converter);
    }
    source.ops.close(source.handle);
  }
  // Nothing decoded is a failed conversion too (an empty or undecodable file).
  if (result == 0 && (pcmSize < format.blockAlign || format.blockAlign == 0)) {
    LogAdd("音声ファイルのＰＣＭへの変換に失敗しました\n");
    result = -1;
  }
  if (result != 0) {
    if (pcm) TrackedFree(pcm);
    TrackedFree(image);
    LogLine("右記の音声ファイルのロードに失敗しました_2：%s\n", path);
    return -1;
  }
  // A trailing partial frame is trimmed. For example, 10 bytes with a blockAlign of 4 become 8.
  pcmSize -= pcmSize % format.blockAlign;
  s->format = format;
  s->dataSize = pcmSize;
  s->frequency = format.samplesPerSec;
  s->kind = kSoundBuffered;
  // This uses whole seconds from integer division. For example, 32,000,000 bytes at 176,400 bytes
  // per second (44100 Hz, 16-bit stereo) is 181 seconds, so the sound is streamed.
  const bool tooLong = pcmSize / format.avgBytesPerSec > kLongestBufferedSeconds;
  if (tooLong || CreateSoundBuffers(s, count, -1) != 0) {
    TrackedFree(pcm);
    // A streamed sound holds no buffered PCM, so dataSize goes back to 0 before the stream piece
    // is added.
    s->dataSize = 0;
    result = StreamFromImage(s, image, imageSize, settings);
    TrackedFree(image);
    if (result != 0) LogLine("右記の音声ファイルのロードに失敗しました_2：%s\n", path);
    return result;
  }
  TrackedFree(image);
  // The reference count starts at 1 and is shared by the handles that duplicate this one.
  s->dataRefs = static_cast<int*>(TrackedAlloc(sizeof(int), "", 0));
  if (!s->dataRefs) {
    LogAdd("サウンドデータの参照数を保存するメモリ領域の確保に失敗しました\n");
    TrackedFree(pcm);
    LogLine("右記の音声ファイルのロードに失敗しました_2：%s\n", path);
    return -1;
  }
  *s->dataRefs = 1;
  s->data = pcm;
  if (CopyIntoBuffers(s) != 0) {
    LogLine("右記の音声ファイルのロードに失敗しました_2：%s\n", path);
    return -1;
  }
  return 0;
}

int LoadSoundBody(int handle, const char* path, int count,
                  const SoundLoadSettingsRecord* settings) {
  // An unknown handle gives null and -1. A nonzero loadType streams, and 0 decodes into buffers.
  auto* s = reinterpret_cast<SoundRecord*>(HandleCheckManaged(&SoundTable, handle));
  if (!s) return -1;
  if (settings->loadType != 0) return LoadAsStream(s, path, settings);
  return LoadWhole(s, path, count, settings);
}

// The function is called twice with the same arguments: first with a null request to measure the
// size, then to write. The order (handle, count, settings block, path) must match what
// LoadOnWorker unpacks.
int Pack(AsyncRequest* q, int* offset, int handle, const char* path, int count,
         const SoundLoadSettingsRecord* settings) {
  if (PackInt(q, offset, handle) < 0 || PackInt(q, offset, count) < 0) return -1;
  if (PackBlock(q, offset, settings, static_cast<int>(sizeof(*settings))) < 0) return -1;
  return PackText(q, offset, path);
}

// Runs the queued load on the loading thread. The handle's asynchronous state is ended before a
// failed load deletes the handle.
void LoadOnWorker(AsyncRequest* q) {
  int offset = 0;
  const int handle = UnpackInt(q, &offset);
  const int count = UnpackInt(q, &offset);
  SoundLoadSettingsRecord settings{};
  UnpackBlockInto(q, &offset, &settings, static_cast<int>(sizeof(settings)));
  const char* path = UnpackText(q, &offset);
  const int result = path ? LoadSoundBody(handle, path, count, &settings) : -1;
  HandleAsyncEnd(&SoundTable, handle);
  if (result < 0) HandleDelete(&SoundTable, handle);
}

int QueueSoundLoad(int handle, const char* fileName, int count,
                   const SoundLoadSettingsRecord* settings) {
  // The loading thread may run after the current directory changed.
  char path[260];
  if (MakeAbsolutePath(fileName, path, nullptr) < 0) return -1;
  int size = 0;
  // This first pass only adds up the packed size, so the request can be allocated at exactly that
  // size.
  if (Pack(nullptr, &size, handle, path, count, settings) < 0) return -1;
  AsyncRequest* q = AsyncRequestAlloc(size);
  if (!q) return -1;
  int offset = 0;
  if (Pack(q, &offset, handle, path, count, settings) < 0) {
    AsyncRequestFree(q);
    return -1;
  }
  q->callback = LoadOnWorker;
  return AsyncLoadQueue(q, &SoundTable, handle);
}

int LoadSound(const char* path, int count, const SoundLoadSettingsRecord* settings,
              int asynchronous) {
  if (!SoundState.started || !path) return -1;
  // Null settings copy the process-wide defaults once, so later changes to them do not reach this
  // load.
  SoundLoadSettingsRecord use = settings ? *settings : SoundLoadSettings;
  // The count is clamped to 1..kMaxSoundBuffers. For example, 0 becomes 1 and 25 becomes 10.
  if (count > kMaxSoundBuffers) count = kMaxSoundBuffers;
  if (count < 1) count = 1;
  const int handle = HandleCreate(&SoundTable, -1);
  if (handle < 0) return -1;
  // A call made on the loading worker itself loads in place instead of queueing.
  if (asynchronous && !OnAsyncWorker()) {
    // The handle is returned before the data is loaded, and a failed worker load deletes it later.
    if (QueueSoundLoad(handle, path, count, &use) == 0) return handle;
    HandleDelete(&SoundTable, handle);
    return -1;
  }
  if (LoadSoundBody(handle, path, count, &use) != 0) {
    HandleDelete(&SoundTable, handle);
    return -1;
  }
  return handle;
}

}  // namespace

// Only a game's own call follows the asynchronous switch: the library's loads with settings (a
// movie's sound track) use their handle at once.
int LoadSoundFile(const char* path, int count) {
  ClearLastError();
  return LoadSound(path, count, nullptr, AsyncLoadSetting);
}

int LoadSoundFileWithSettings(const char* path, int count,
                              const SoundLoadSettingsRecord* settings) {
  return LoadSound(path, count, settings, 0);
}

// Creates an empty sound handle without loading anything into it.
int MakeStreamSoundHandle() {
  ClearLastError();
  if (!SoundState.started) return -1;
  return HandleCreate(&SoundTable, -1);
}

}  // namespace LmLib
