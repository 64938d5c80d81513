// The system-key hooks: while the window is active with SystemKeyMenuOff, the keys that would
// switch away from the program (Alt+Tab, Alt+Esc, Ctrl+Esc, the Windows keys) are kept from the
// system.
//
// A low-level keyboard hook of this process does it. It needs no hook library: nothing is
// written to disk and loaded back, so no file another program could replace is ever run.
#include <windows.h>

#include "base/system_facts.h"
#include "window/window.h"

namespace LmLib {

namespace {

// Systems from this code on have low-level keyboard hooks; older ones switch the keys off
// through the screen-saver-running parameter.
constexpr int kFirstSystemWithHooks = 0x104;

bool IsSwitchKey(const KBDLLHOOKSTRUCT* key) {
  const bool alt = (key->flags & LLKHF_ALTDOWN) != 0;
  switch (key->vkCode) {
    case VK_LWIN:
    case VK_RWIN: return true;
    case VK_TAB: return alt;
    case VK_ESCAPE: return alt || (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    default: return false;
  }
}

LRESULT CALLBACK SystemKeyProcedure(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && IsSwitchKey(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam))) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Install() {
  if (WindowState.systemKeyHook != nullptr) return;
  WindowState.systemKeyHook =
      SetWindowsHookExA(WH_KEYBOARD_LL, SystemKeyProcedure, GetModuleHandleA(nullptr), 0);
}

void Remove() {
  if (WindowState.systemKeyHook == nullptr) return;
  UnhookWindowsHookEx(WindowState.systemKeyHook);
  WindowState.systemKeyHook = nullptr;
}

void SetScreenSaverRunning(int running) {
  if (!running && !WindowState.screenSaverRunningSet) return;
  UINT previous = 0;
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
  WindowState.screenSaverRunningSet = running;
}

}  // namespace

void SetSystemKeyHooks(int active) {
  // Removing is always allowed: the setting may have been cleared while the hook was in.
  if (!active) {
    Remove();
    SetScreenSaverRunning(0);
    return;
  }
  if (!SystemKeyMenuOff) return;
  if (SystemFacts.systemCode >= kFirstSystemWithHooks)
    Install();
  else
    SetScreenSaverRunning(1);
}

}  // namespace LmLib
