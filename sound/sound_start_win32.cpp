// Sound start-up and shut-down with DirectSound: the device, its primary buffer and format, and
// a silent buffer that loops for as long as sound runs.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cstdio>
#include <cstring>

#include "base/platform_apis.h"
#include "core/log.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

int StartSoundTables();
void EndSoundTables();
void FinishSoundStart();
void EndSoundHandles();
void WriteSoundDeviceReport();

namespace {

// The device is kept as void* in SoundState, and this restores its type.
IDirectSound* Ds() { return static_cast<IDirectSound*>(SoundState.directSound); }

// The primary buffer is released before the device. Both pointers are nulled, so a second call
// does nothing.
void ReleaseDirectSound() {
  if (SoundState.primaryBuffer)
    static_cast<IDirectSoundBuffer*>(SoundState.primaryBuffer)->Release();
  SoundState.primaryBuffer = nullptr;
  if (Ds()) Ds()->Release();
  SoundState.directSound = nullptr;
}

int CreateDirectSound() {
  LogAdd("DirectSound の初期化を行います\n");
  LogAdd("DirectSound インターフェースの取得を行います....  ");
  IDirectSound* ds = nullptr;
  // A missing CoCreateInstance entry counts as a creation failure.
  if (!PlatformApis.CoCreateInstance ||
      FAILED(PlatformApis.CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_ALL, IID_IDirectSound,
                                           reinterpret_cast<void**>(&ds))) ||
      !ds) {
    LogAdd("DirectSoundインターフェースの作成に失敗しました\n");
    return -1;
  }
  LogAdd("成功\n");
  LogAdd("引き続きインターフェースの初期化処理...  ");
  // Initialize with null picks the default device. On failure the interface is released and
  // SoundState stays empty.
  HRESULT hr = ds->Initialize(nullptr);
  if (FAILED(hr)) {
    LogAdd("初期化に失敗しました\n");
    LogAddFormat("エラーコード %x", static_cast<unsigned>(hr));
    ds->Release();
    return -1;
  }
  LogAdd("成功\n");
  SoundState.directSound = ds;
  return 0;
}

int SetUpPrimaryBuffer() {
  // The cooperative level is set against the desktop window, before the primary buffer is created.
  if (FAILED(Ds()->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY))) {
    LogAdd("DirectSoundの協調レベルの設定に失敗しました\n");
    return -1;
  }
  DSBUFFERDESC desc;
  memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | (SoftwareMixing ? DSBCAPS_LOCSOFTWARE : 0);
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(Ds()->CreateSoundBuffer(&desc, &primary, nullptr)) || !primary) {
    LogAdd("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    return -1;
  }
  SoundState.primaryBuffer = primary;
  DSCAPS caps;
  memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(caps);
  Ds()->GetCaps(&caps);
  DWORD rate = caps.dwMaxSecondarySampleRate;
  // The rate is capped at 44100, and a reported rate of 0 also becomes 44100. For example, 48000
  // becomes 44100.
  if (rate > 44100 || rate == 0) rate = 44100;
  const PcmFormat format = MakePcmFormat((caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1, rate,
                                         (caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8);
  WAVEFORMATEX wave;
  // The PcmFormat is copied byte for byte into WAVEFORMATEX, so its layout must match the leading
  // fields.
  memcpy(&wave, &format, sizeof(format));
  // A format failure is only logged, and start-up continues with the buffer's own format.
  if (FAILED(primary->SetFormat(&wave)))
    LogAdd("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
  return 0;
}

// A silent buffer keeps the device running, so the first real sound starts without delay.
void StartSilentBuffer() {
  const PcmFormat format = MakePcmFormat(2, 44100, 16);
  SoundBuffer* b = &SoundState.silentBuffer;
  // 400 bytes of 16-bit stereo is 100 frames. Every failure here is only logged, and sound starts
  // without the silent buffer.
  if (BufferCreate(b, &format, 400, kBufferPlain) != 0) {
    LogAddFormat("無音バッファの作成に失敗しました");
    return;
  }
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (BufferLock(b, 0, 400, &first, &firstBytes, &second, &secondBytes) != 0) {
    LogAddFormat("無音バッファのロックに失敗しました");
    BufferRelease(b);
    return;
  }
  // Both parts of the lock are zeroed, so the whole region is silent.
  memset(first, 0, firstBytes);
  if (second) memset(second, 0, secondBytes);
  BufferUnlock(b, first, firstBytes, second, secondBytes);
  BufferSetPosition(b, 0);
  BufferPlay(b, 1);
}

}  // namespace

int StartSound() {
  // Start-up runs in this order: tables, device, primary buffer. Each failure undoes the steps
  // already done, while the silent buffer and the report cannot fail the start.
  if (SoundState.started || SoundState.directSound) return -1;
  if (StartSoundTables() != 0) return -1;
  if (CreateDirectSound() != 0) {
    EndSoundTables();
    return -1;
  }
  if (SetUpPrimaryBuffer() != 0) {
    ReleaseDirectSound();
    EndSoundTables();
    return -1;
  }
  StartSilentBuffer();
  WriteSoundDeviceReport();
  FinishSoundStart();
  LogAdd("DirectSound の初期化は正常に終了しました\n");
  return 0;
}

int EndSound() {
  if (!SoundState.started) return -1;
  // Handles are ended first, and then the silent buffer (only if it was made), the primary buffer
  // and the device.
  EndSoundHandles();
  if (SoundState.silentBuffer.inUse) {
    BufferStop(&SoundState.silentBuffer);
    BufferRelease(&SoundState.silentBuffer);
  }
  if (SoundState.primaryBuffer) static_cast<IDirectSoundBuffer*>(SoundState.primaryBuffer)->Stop();
  ReleaseDirectSound();
  LogAdd("DirectSound の終了処理は正常に終了しました\n");
  return 0;
}

}  // namespace LmLib
