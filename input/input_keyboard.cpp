// The key table: refreshed from the DirectInput keyboard or from the window-message key state,
// and the key queries built on it.
#include <cstring>

#include "input/input_state.h"
#include "core/log_lines.h"
#include "window/window.h"

namespace LmLib {

// Virtual key -> scan code for the message path. Enter feeds both the main and the numpad code.
const VirtualKeyEntry VirtualKeyTable[100] = {
    {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E}, {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21},
    {0x47, 0x22}, {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26},
    {0x4D, 0x32}, {0x4E, 0x31}, {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13},
    {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16}, {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D},
    {0x59, 0x15}, {0x5A, 0x2C}, {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04},
    {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A},
    {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0}, {0xBB, 0x27}, {0xBA, 0x92},
    {0xDB, 0x1A}, {0xDD, 0x1B}, {0xC0, 0x91}, {0xE2, 0x2B}, {0xBC, 0x33}, {0xDE, 0x90},
    {0xBD, 0x0C}, {0xDC, 0x7D}, {0xBE, 0x34}, {0xBF, 0x35}, {0x2E, 0xD3}, {0x1B, 0x01},
    {0x20, 0x39}, {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x60, 0x52}, {0x61, 0x4F},
    {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47},
    {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53},
    {0x6F, 0xB5}, {0x0D, 0x9C}, {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x9D},
    {0x21, 0xC9}, {0x22, 0xD1}, {0x23, 0xCF}, {0x24, 0xC7}, {0x2D, 0xD2}, {0xA4, 0x38},
    {0xA5, 0xB8}, {0x91, 0x46}, {0x14, 0x3A}, {0x13, 0xC5}, {0x70, 0x3B}, {0x71, 0x3C},
    {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42},
    {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58},
};

// The message path is used when DirectInput is off, messages are asked for, no keyboard device
// exists, or the system code is at or above kMessageKeyboardSystemCode without
// DirectInputKeyboardOnNewSystems.
int UseMessageKeyboard() {
  return DirectInputOff || KeyboardByMessages || InputState.keyboard == nullptr ||
         (InputSystemCode() >= kMessageKeyboardSystemCode && !DirectInputKeyboardOnNewSystems);
}

namespace {

int RefreshFromMessages(int pumpFirst) {
  // GetKeyboardState reports the calling thread's key state, so only the main thread refreshes.
  if (GetCurrentThreadId() != WindowState.mainThreadId) return 0;
  int now = InputClock();
  // At most one refresh per clock value; a second call in the same tick returns 0 and keeps the
  // table.
  if (InputState.keyboardRefreshed && now == InputState.lastKeyboardRefresh) return 0;
  // The stamp is set before pumping, so a pump that returns non-zero still counts as this tick's
  // refresh.
  InputState.lastKeyboardRefresh = now;
  InputState.keyboardRefreshed = 1;
  if (pumpFirst && PumpMessagesBody() != 0) return 0;
  BYTE keys[256];
  // A failed read leaves every key up.
  if (!GetKeyboardState(keys)) memset(keys, 0, sizeof(keys));
  memset(InputState.keyTable, 0, sizeof(InputState.keyTable));
  // Copies the whole byte, whose high bit means down; scan codes not in the table stay 0. Virtual
  // key 0x0D appears twice, so both 0x1C and 0x9C follow it.
  for (const VirtualKeyEntry& entry : VirtualKeyTable) {
    InputState.keyTable[entry.scanCode] = keys[entry.virtualKey];
  }
  // The mouse buttons come from the same snapshot and are read later by ReadMouseButtons.
  InputState.messageMouseLeft = (keys[VK_LBUTTON] & 0x80) ? 1 : 0;
  InputState.messageMouseRight = (keys[VK_RBUTTON] & 0x80) ? 1 : 0;
  InputState.messageMouseMiddle = (keys[VK_MBUTTON] & 0x80) ? 1 : 0;
  InputState.messageMouseValid = 1;
  // Applied last, so latched presses survive the rebuilt table.
  ApplyKeyPressLatch();
  return 1;
}

// The device keeps the last key events (the buffer-size property): a key pressed and released
// between two reads of the state shows there.
void LatchBufferedPresses(InputDevice* keyboard) {
  // The version 7 record serves both interfaces; the buffer holds 100 events at most.
  DIDEVICEOBJECTDATA_DX3 events[32];
  // Up to four rounds of 32 events, 128 in all, which can empty the 100-event buffer. Reading
  // stops at the first failure or empty read.
  for (int round = 0; round < 4; round++) {
    DWORD count = sizeof(events) / sizeof(events[0]);
    if (FAILED(keyboard->GetDeviceData(sizeof(events[0]),
                                       reinterpret_cast<DIDEVICEOBJECTDATA*>(events), &count, 0)) ||
        count == 0) {
      return;
    }
    for (DWORD i = 0; i < count; i++) {
      // Only presses (high bit of dwData) with an offset inside the table are latched; releases
      // are ignored.
      if ((events[i].dwData & 0x80) && events[i].dwOfs < 256)
        LatchKeyPress(static_cast<int>(events[i].dwOfs));
    }
  }
}

int RefreshFromDevice(int pumpFirst) {
  // A signalled event means new keyboard input, which forces a refresh even within the same tick.
  int signalled = InputState.keyboardEvent != nullptr &&
                  WaitForSingleObject(InputState.keyboardEvent, 0) == WAIT_OBJECT_0;
  if (InputState.keyboardRefreshed && InputClock() == InputState.lastKeyboardRefresh &&
      !signalled) {
    return 0;
  }
  if (pumpFirst && PumpMessagesBody() != 0) return 0;
  // The pump may have ended input (a shut-down from the window procedure).
  InputDevice* keyboard = InputState.keyboard;
  if (keyboard == nullptr) return 0;
  BYTE keys[256];
  // A failed read, such as from a lost device, is retried once after Acquire; a second failure
  // returns 0 and keeps the old table.
  if (FAILED(keyboard->GetDeviceState(sizeof(keys), keys))) {
    keyboard->Acquire();
    if (FAILED(keyboard->GetDeviceState(sizeof(keys), keys))) return 0;
  }
  // Buffered presses are latched first, so ApplyKeyPressLatch ORs them into the freshly copied
  // table.
  LatchBufferedPresses(keyboard);
  memcpy(InputState.keyTable, keys, sizeof(keys));
  ApplyKeyPressLatch();
  InputState.lastKeyboardRefresh = InputClock();
  InputState.keyboardRefreshed = 1;
  if (InputState.keyboardEvent != nullptr) ResetEvent(InputState.keyboardEvent);
  // Right shift (0x36) is taken from GetKeyState's high bit 0x8000 instead of the device, stored
  // as 0x80.
  InputState.keyTable[0x36] = (GetKeyState(VK_RSHIFT) & 0x8000) ? 0x80 : 0;
  return 1;
}

}  // namespace

// A clock of 1000 is stored as 1001, and a clock of 0 as 1.
void LatchKeyPress(int scanCode) {
  // 0 means "no press": a press at clock 0 is noted at 1.
  if (scanCode >= 0 && scanCode < 256) InputState.keyPressTime[scanCode] = InputClock() | 1;
}

void ApplyKeyPressLatch() {
  const int now = InputClock();
  for (int code = 0; code < 256; code++) {
    int& pressed = InputState.keyPressTime[code];
    if (pressed == 0) continue;
    // A press latched at 1001 stays down until the clock passes 1001 + kKeyPressHoldMs; after that
    // it is cleared.
    if (now - pressed > kKeyPressHoldMs) {
      pressed = 0;
    } else {
      InputState.keyTable[code] |= 0x80;
    }
  }
}

// Reading a key consumes its latch; the next refresh rebuilds that key from the real state alone.
void TakeKeyPress(int scanCode) {
  if (scanCode >= 0 && scanCode < 256) InputState.keyPressTime[scanCode] = 0;
}

void TakeAllKeyPresses() { memset(InputState.keyPressTime, 0, sizeof(InputState.keyPressTime)); }

int RefreshKeyboardState(int pumpFirst) {
  // Guards against re-entry: a query run by the pump inside a refresh returns 0 instead of
  // recursing.
  if (InputState.keyboardRefreshRunning) return 0;
  InputState.keyboardRefreshRunning = 1;
  int result = UseMessageKeyboard() ? RefreshFromMessages(pumpFirst) : RefreshFromDevice(pumpFirst);
  InputState.keyboardRefreshRunning = 0;
  return result;
}

int IsKeyDown(int code) {
  ClearLastError();
  int result = 0;
  if (!InputQueryPreamble(&result)) return result;
  if (code < 0 || code > 255) return 0;
  // The refresh has already ORed any latch into the table, so this query still reports the latched
  // press; TakeKeyPress then drops it for later queries.
  RefreshKeyboardState(1);
  TakeKeyPress(code);
  return (InputState.keyTable[code] & 0x80) ? 1 : 0;
}

namespace {

// Caps lock, kana and kanji are toggles whose "down" state says nothing about a key press.
int IsLockKey(int code) { return code == 0x3A || code == 0x70 || code == 0x94; }

// The lowest scan code that is down wins, and all latches are cleared because this one read
// consumes them. Lock keys are skipped. 0x44 is returned when the F10 flag is raised and no key is
// found.
int FirstKeyDown() {
  RefreshKeyboardState(1);
  TakeAllKeyPresses();
  for (int code = 0; code < 256; code++) {
    if (!IsLockKey(code) && (InputState.keyTable[code] & 0x80)) return code;
  }
  return InputState.f10Flag ? 0x44 : 0;
}

int MouseClickInClient() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr) return 0;
  int x = 0, y = 0;
  QueryMousePosition(&x, &y);
  RECT client;
  if (!GetClientRect(window, &client)) return 0;
  // Cursor inside the client rectangle, edges included, an active window and any button down
  // together count as a click.
  if (x < 0 || x > client.right || y < 0 || y > client.bottom) return 0;
  if (!WindowState.windowActive) return 0;
  return ReadMouseButtons() != 0;
}

}  // namespace

// Returns the first scan code found on the keyboard, -1 for a pad or mouse press or a missing main
// window, and 0 for none. Keyboard, pads and mouse are checked in that order.
int CheckAnyKey(int kinds) {
  ClearLastError();
  if (WindowState.mainWindow == nullptr) return -1;
  int result = 0;
  if (!InputQueryPreamble(&result)) return result;
  if (kinds & InputKindKeyboard) {
    int code = FirstKeyDown();
    if (code != 0) return code;
  }
  if (kinds & InputKindPad) {
    for (int id = 1; id <= InputState.padCount; id++) {
      if (ReadPadState(id) != 0) return -1;
    }
  }
  if ((kinds & InputKindMouse) && MouseClickInClient()) return -1;
  return 0;
}

}  // namespace LmLib
