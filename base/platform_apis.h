/*
 * Holds, for each library, its module handle followed by the function slots taken from it, each
 * typed with that function's signature. LoadPlatformApis fills the table and ReleasePlatformApis
 * frees and zeroes it.
 */
#pragma once
// Platform functions looked up by name at start-up. A missing library or function leaves its
// slot null; every user tests the slot it needs.
#include <windows.h>
#include <imm.h>
#include <mmsystem.h>
#include <objbase.h>

namespace LmLib {

struct PlatformApiTable {
  // Imm32.dll
  HMODULE imm32;
  // ImmGetContext through ImmSetCompositionStringA are cleared as one address range, so a new Imm
  // slot must go between them.
  HIMC(WINAPI* ImmGetContext)(HWND);
  BOOL(WINAPI* ImmReleaseContext)(HWND, HIMC);
  BOOL(WINAPI* ImmGetOpenStatus)(HIMC);
  BOOL(WINAPI* ImmGetConversionStatus)(HIMC, LPDWORD, LPDWORD);
  BOOL(WINAPI* ImmNotifyIME)(HIMC, DWORD, DWORD, DWORD);
  BOOL(WINAPI* ImmSetOpenStatus)(HIMC, BOOL);
  DWORD(WINAPI* ImmGetCandidateListA)(HIMC, DWORD, LPCANDIDATELIST, DWORD);
  LONG(WINAPI* ImmGetCompositionStringA)(HIMC, DWORD, LPVOID, DWORD);
  BOOL(WINAPI* ImmSetCompositionStringA)(HIMC, DWORD, LPVOID, DWORD, LPVOID, DWORD);

  // winmm.dll
  HMODULE winmm;
  // timeSetEvent through mciSendCommandA form winmm's cleared range, so new winmm slots belong
  // inside it.
  MMRESULT(WINAPI* timeSetEvent)(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT);
  MMRESULT(WINAPI* timeKillEvent)(UINT);
  MMRESULT(WINAPI* timeBeginPeriod)(UINT);
  MMRESULT(WINAPI* timeEndPeriod)(UINT);
  DWORD(WINAPI* timeGetTime)();
  MMRESULT(WINAPI* timeGetDevCaps)(LPTIMECAPS, UINT);
  MMRESULT(WINAPI* joyGetPosEx)(UINT, LPJOYINFOEX);
  MMRESULT(WINAPI* joyGetDevCapsA)(UINT_PTR, LPJOYCAPSA, UINT);
  MCIERROR(WINAPI* mciSendCommandA)(MCIDEVICEID, UINT, DWORD_PTR, DWORD_PTR);

  // ole32.dll
  HMODULE ole32;
  // CoCreateInstance through CoUninitialize form ole32's cleared range.
  HRESULT(WINAPI* CoCreateInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
  LPVOID(WINAPI* CoTaskMemAlloc)(SIZE_T);
  void(WINAPI* CoTaskMemFree)(LPVOID);
  HRESULT(WINAPI* CoInitializeEx)(LPVOID, DWORD);
  void(WINAPI* CoFreeUnusedLibraries)();
  void(WINAPI* CoUninitialize)();

  // comctl32.dll
  HMODULE comctl32;
  void(WINAPI* InitCommonControls)();

  // dwmapi.dll
  HMODULE dwmapi;
  HRESULT(WINAPI* DwmEnableComposition)(UINT);

  // User32.dll
  HMODULE user32;
  BOOL(WINAPI* WINNLSEnableIME)(HWND, BOOL);
};

// As a zero-initialised global, every handle and slot is null before the first load.
extern PlatformApiTable PlatformApis;

int LoadPlatformApis();
int ReleasePlatformApis();

}  // namespace LmLib
