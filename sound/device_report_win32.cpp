// The sound device report in the log: the devices DirectSound lists and what the device can do.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

// Formats into a fixed 1024-byte line; vsnprintf cuts longer output short and still ends it within
// the buffer. The attribute lets the compiler check the arguments against the format.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogPrintf(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  LogAdd(line);
}

// Called by DirectSoundEnumerateA once for each device it lists; a null module or description is
// logged as an empty string, and returning TRUE keeps the enumeration going.
BOOL CALLBACK ListDevice(LPGUID, LPCSTR description, LPCSTR module, LPVOID) {
  LogAddFormat("モジュール名:%15s  ドライバ記述:%s ", module ? module : "",
               description ? description : "");
  return TRUE;
}

// DSOUND.DLL is loaded at run time and DirectSoundEnumerateA is looked up by name. Each return
// path calls LogOutdent to match the LogIndent above, and the library is freed once it has been
// loaded.
void ListDevices() {
  LogAdd("DirectSound デバイスを列挙します\n");
  LogIndent();
  HMODULE library = LoadLibraryA("DSOUND.DLL");
  if (!library) {
    LogAdd("DSOUND.DLL のロードに失敗しました\n");
    LogOutdent();
    return;
  }
  using EnumerateFunction = HRESULT(WINAPI*)(LPDSENUMCALLBACKA, LPVOID);
  auto enumerate = reinterpret_cast<EnumerateFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundEnumerateA")));
  if (!enumerate) {
    LogAdd("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
    LogOutdent();
    FreeLibrary(library);
    return;
  }
  enumerate(ListDevice, nullptr);
  LogOutdent();
  FreeLibrary(library);
}

// "OK" when any bit of `bit` is set in the flags, else "NO".
const char* Ok(DWORD flags, DWORD bit) { return (flags & bit) ? "OK" : "NO"; }

}  // namespace

// Does nothing until SoundState holds a DirectSound object. GetCaps needs dwSize set, and its
// result is not checked, so if it fails the zeroed fields are what gets logged.
void WriteSoundDeviceReport() {
  auto* ds = static_cast<IDirectSound*>(SoundState.directSound);
  if (!ds) return;
  LogIndent();
  DSCAPS caps;
  memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(caps);
  ds->GetCaps(&caps);
  ListDevices();
  // Hertz over 1000.0 prints as kHz with two decimals: 100000 gives 100.00.
  LogAddFormat("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ",
               caps.dwMaxSecondarySampleRate / 1000.0, caps.dwMinSecondarySampleRate / 1000.0);
  // Bytes over 1024.0 print as KB: 524288 gives 512.00.
  LogPrintf("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n",
            caps.dwTotalHwMemBytes / 1024.0, caps.dwFreeHwMemBytes / 1024.0);
  LogAdd("利用可能サンプリング精度\n");
  LogAddFormat(" プライマリ １６bit = %s  ８bit = %s ", Ok(caps.dwFlags, DSCAPS_PRIMARY16BIT),
               Ok(caps.dwFlags, DSCAPS_PRIMARY8BIT));
  LogPrintf(" セカンダリ １６bit = %s  ８bit = %s \n", Ok(caps.dwFlags, DSCAPS_SECONDARY16BIT),
            Ok(caps.dwFlags, DSCAPS_SECONDARY8BIT));
  LogAdd("利用可能チャンネル\n");
  LogAddFormat(" プライマリ MONO = %s  STEREO = %s ", Ok(caps.dwFlags, DSCAPS_PRIMARYMONO),
               Ok(caps.dwFlags, DSCAPS_PRIMARYSTEREO));
  LogPrintf(" セカンダリ MONO = %s  STEREO = %s \n", Ok(caps.dwFlags, DSCAPS_SECONDARYMONO),
            Ok(caps.dwFlags, DSCAPS_SECONDARYSTEREO));
  LogOutdent();
}

}  // namespace LmLib
