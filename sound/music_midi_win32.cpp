// MIDI through the multimedia sequencer: the data goes to a temporary file, the sequencer opens
// that file and plays it with a notification to the main window; the notification restarts a
// looping piece from its start and closes the device at the end of any other.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "base/platform_apis.h"
#include "core/log.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"

namespace LmLib {

namespace {

MCIERROR Mci(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parameters) {
  if (!PlatformApis.mciSendCommandA) return MCIERR_UNSUPPORTED_FUNCTION;
  return PlatformApis.mciSendCommandA(device, command, flags,
                                      reinterpret_cast<DWORD_PTR>(parameters));
}

int WriteTempFile(const MusicRecord* m) {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return -1;
  if (GetTempFileNameA(folder, "tmp", 0, MidiState.tempFileName) == 0) {
    MidiState.tempFileName[0] = 0;
    return -1;
  }
  HANDLE file = CreateFileA(MidiState.tempFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  const BOOL ok = file != INVALID_HANDLE_VALUE &&
                  WriteFile(file, m->midiData, m->midiSize, &written, nullptr) &&
                  written == m->midiSize;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return ok ? 0 : -1;
}

MCIERROR PlayFromStart() {
  MCI_PLAY_PARMS play = {};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(SoundMainWindow());
  play.dwFrom = 0;
  return Mci(MidiState.deviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM, &play);
}

using MidiOutCount = UINT(WINAPI*)();
using MidiOutGetVolume = MMRESULT(WINAPI*)(HMIDIOUT, DWORD*);
using MidiOutSetVolume = MMRESULT(WINAPI*)(HMIDIOUT, DWORD);

// The volume calls are not in the platform table: looked up in winmm when they are needed.
template <typename Function>
Function WinmmFunction(const char* name) {
  if (!PlatformApis.winmm) return nullptr;
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(PlatformApis.winmm, name)));
}

// The sequencer plays through the MIDI mapper, which passes the volume on to the device.
HMIDIOUT MapperOutput() { return reinterpret_cast<HMIDIOUT>(static_cast<UINT_PTR>(MIDI_MAPPER)); }

void RestoreVolume() {
  if (!MidiState.volumeSaved) return;
  auto setVolume = WinmmFunction<MidiOutSetVolume>("midiOutSetVolume");
  if (setVolume) setVolume(MapperOutput(), MidiState.savedVolume);
  MidiState.volumeSaved = 0;
}

void CloseDevice() {
  if (MidiState.deviceId) Mci(MidiState.deviceId, MCI_CLOSE, 0, nullptr);
  MidiState.deviceId = 0;
  MidiState.playing = 0;
  RestoreVolume();
}

}  // namespace

int MidiPlay(MusicRecord* m, int looping) {
  if (WriteTempFile(m) != 0) {
    LogAdd("ＭＩＤＩデータの一時ファイルの作成に失敗しました\n");
    MidiDeleteTempFile();
    return -1;
  }
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = MidiState.tempFileName;
  MCIERROR error = Mci(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open);
  if (error != 0) {
    LogAddFormat("ＭＩＤＩシーケンサーのオープンに失敗しました エラーコード %u",
                 static_cast<unsigned>(error));
    MidiDeleteTempFile();
    return -1;
  }
  MidiState.deviceId = open.wDeviceID;
  error = PlayFromStart();
  if (error != 0) {
    LogAddFormat("ＭＩＤＩの演奏の開始に失敗しました エラーコード %u",
                 static_cast<unsigned>(error));
    CloseDevice();
    MidiDeleteTempFile();
    return -1;
  }
  MidiState.looping = looping;
  MidiState.playing = 1;
  return 0;
}

void MidiStop() {
  if (!MidiState.deviceId) return;
  Mci(MidiState.deviceId, MCI_STOP, 0, nullptr);
  CloseDevice();
}

int MidiPlaying() { return MidiState.deviceId != 0 && MidiState.playing; }

int MidiOutputPresent() {
  auto count = WinmmFunction<MidiOutCount>("midiOutGetNumDevs");
  return count && count() > 0 ? 1 : 0;
}

int MidiSetVolume(int volume) {
  auto getVolume = WinmmFunction<MidiOutGetVolume>("midiOutGetVolume");
  auto setVolume = WinmmFunction<MidiOutSetVolume>("midiOutSetVolume");
  if (!getVolume || !setVolume) return -1;
  if (!MidiState.volumeSaved) {
    DWORD saved = 0;
    if (getVolume(MapperOutput(), &saved) != MMSYSERR_NOERROR) return -1;
    MidiState.savedVolume = saved;
    MidiState.volumeSaved = 1;
  }
  // Both channels, 0...255 spread over the device's 0...0xFFFF.
  const DWORD level = static_cast<DWORD>(volume) * 0x101u;
  return setVolume(MapperOutput(), level | level << 16) == MMSYSERR_NOERROR ? 0 : -1;
}

void MidiDeleteTempFile() {
  if (!MidiState.tempFileName[0]) return;
  DeleteFileA(MidiState.tempFileName);
  MidiState.tempFileName[0] = 0;
}

void MidiNotify(uintptr_t flags, intptr_t device) {
  // Stopping or restarting a piece also notifies (aborted, superseded): only the end of the
  // piece that plays now counts.
  if (!MidiPlaying() || flags != MCI_NOTIFY_SUCCESSFUL ||
      static_cast<unsigned>(device) != MidiState.deviceId)
    return;
  if (MidiState.looping && PlayFromStart() == 0) return;
  CloseDevice();
}

}  // namespace LmLib
