// Music handles: loading MIDI data into memory, playing, stopping, checking and deleting them.
#include "sound/music.h"
#include "core/log_lines.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "file/stream.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"

namespace LmLib {

// MidiState starts with the device closed, no handle playing (-1) and no temporary file name.
HandleTable MusicTable;
MidiStateRecord MidiState = {0, 0, 0, -1, {0}, 0, 0};

namespace {

// A new record starts at 255; PlayMusicHandle leaves the device volume alone at that value.
void InitMusicRecord(HandleHeader* header) { reinterpret_cast<MusicRecord*>(header)->volume = 255; }

// Stops playback first when this handle is playing, before its MIDI data is freed.
int DeleteMusicRecord(HandleHeader* header) {
  auto* m = reinterpret_cast<MusicRecord*>(header);
  if (MidiState.playingHandle == m->header.handle) StopPlayingMusic();
  if (m->midiData) TrackedFree(m->midiData);
  m->midiData = nullptr;
  return 0;
}

// Reads the byte order of MIDI headers: bytes 00 00 00 06 give 6.
uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A standard MIDI file: an "MThd" chunk of at least 6 bytes followed by an "MTrk" chunk.
int LooksLikeMidi(const unsigned char* data, uint32_t size) {
  // At least 22 bytes are needed: 8 for the "MThd" tag and size, 6 of header body, then 8 for the
  // track chunk's tag and size. The bound headerSize <= size - 16 keeps the "MTrk" read in range.
  // For example, size 22 and headerSize 6 put "MTrk" at offset 14. Because size is at least 22,
  // the subtraction cannot wrap.
  if (size < 14 + 8 || memcmp(data, "MThd", 4) != 0) return 0;
  const uint32_t headerSize = BigEndian32(data + 4);
  if (headerSize < 6 || headerSize > size - 8 - 8) return 0;
  return memcmp(data + 8 + headerSize, "MTrk", 4) == 0;
}

}  // namespace

// Registers InitMusicRecord and DeleteMusicRecord as the table's hooks for new and deleted
// records.
int MusicTableStart() {
  return HandleTableInit(&MusicTable, 0x14000000, sizeof(MusicRecord), 256, InitMusicRecord,
                         DeleteMusicRecord, "ミュージック");
}

MusicRecord* MusicCheck(int handle) {
  if (!SoundState.started) return nullptr;
  return HandleRecord<MusicRecord>(&MusicTable, handle);
}

// Reads the whole file into tracked memory. The length comes from seeking to the end (origin 2)
// and telling, then the stream goes back to the start. An empty or unmeasurable file gets no
// buffer and fails.
int LoadMusic(const char* fileName) {
  ClearLastError();
  if (!SoundState.started || !fileName) return -1;
  StreamHandle stream = StreamOpen(fileName, 0, 1, 0);
  if (!stream) {
    LogAddFormat("ＭＩＤＩファイルのオープンに失敗しました：%s", fileName);
    return -1;
  }
  int length = -1;
  if (StreamSeek(stream, 0, 2) == 0) length = StreamTell(stream);
  StreamSeek(stream, 0, 0);
  auto* data = length > 0
                   ? static_cast<unsigned char*>(TrackedAlloc(static_cast<uint32_t>(length), "", 0))
                   : nullptr;
  // A short read counts as failure below.
  const size_t got = data ? StreamRead(data, 1, static_cast<size_t>(length), stream) : 0;
  StreamClose(stream);
  if (!data || got != static_cast<size_t>(length) ||
      !LooksLikeMidi(data, static_cast<uint32_t>(length))) {
    if (data) TrackedFree(data);
    LogAddFormat("ＭＩＤＩファイルではないか、読み込みに失敗しました：%s", fileName);
    return -1;
  }
  // On success the record takes ownership of the data, and DeleteMusicRecord frees it. On failure
  // the data is freed here.
  const int handle = HandleCreate(&MusicTable, -1);
  MusicRecord* m = handle == -1 ? nullptr : MusicCheck(handle);
  if (!m) {
    TrackedFree(data);
    return -1;
  }
  m->midiData = data;
  m->midiSize = static_cast<uint32_t>(length);
  return handle;
}

// Type 0 waits until the piece ends, type 1 returns at once, and type 3 loops. Other types return
// -1. Any piece already playing is stopped first, so only one plays at a time.
int PlayMusicHandle(int handle, int type) {
  ClearLastError();
  MusicRecord* m = MusicCheck(handle);
  if (!m || (type != 0 && type != 1 && type != 3)) return -1;
  SoundWaitWhileInactive();
  StopPlayingMusic();
  if (MidiPlay(m, type == 3) != 0) return -1;
  MidiState.playingHandle = handle;
  // Stopping the previous piece gave the device its own volume back.
  if (m->volume != 255) MidiSetVolume(m->volume);
  if (type == 0) {
    // Polls until the piece ends, sleeping between checks. It also stops when SoundProcessMessages
    // returns nonzero, and 0 is returned either way.
    while (CheckMusicHandlePlaying(handle) == 1) {
      if (SoundProcessMessages() != 0) break;
      PlatformSleep(1);
    }
  }
  return 0;
}

// Any valid handle succeeds; only the one playing now is actually stopped.
int StopMusicHandle(int handle) {
  ClearLastError();
  if (!MusicCheck(handle)) return -1;
  if (MidiState.playingHandle == handle) StopPlayingMusic();
  return 0;
}

// -1 for an invalid handle, 1 while this handle plays, otherwise 0.
int CheckMusicHandlePlaying(int handle) {
  ClearLastError();
  if (!MusicCheck(handle)) return -1;
  return MidiState.playingHandle == handle && MidiPlaying() ? 1 : 0;
}

// Without a MIDI output device, or with a volume outside 0...255, it returns -1. The stored volume
// reaches the device now only when this handle is playing; otherwise PlayMusicHandle applies it on
// the next play.
int SetMusicVolume(int handle, int volume) {
  ClearLastError();
  MusicRecord* m = MusicCheck(handle);
  if (!m || volume < 0 || volume > 255 || !MidiOutputPresent()) return -1;
  m->volume = volume;
  if (MidiState.playingHandle == handle && MidiPlaying()) return MidiSetVolume(volume);
  return 0;
}

int GetMusicVolume(int handle) {
  ClearLastError();
  MusicRecord* m = MusicCheck(handle);
  return m ? m->volume : -1;
}

// HandleDelete runs DeleteMusicRecord, which stops playback and frees the data.
int DeleteMusic(int handle) {
  ClearLastError();
  if (!SoundState.started) return -1;
  return HandleDelete(&MusicTable, handle);
}

// The device is closed before the temporary file it was opened on is deleted.
int StopPlayingMusic() {
  MidiStop();
  MidiState.playingHandle = -1;
  MidiDeleteTempFile();
  return 0;
}

}  // namespace LmLib
