// The system keyboard and mouse as DirectInput devices.
#include "core/log.h"
#include "input/input_state.h"
#include "base/lifecycle.h"
#include "window/window.h"

namespace LmLib {

// Creates a device through whichever DirectInput interface InputState.version8 says was obtained.
// It returns 0 with *device set, or -1 with *device null, so callers need only check the return
// value.
int CreateInputDevice(REFGUID guid, InputDevice** device) {
  *device = nullptr;
  HRESULT result;
  if (InputState.version8) {
    IDirectInputDevice8A* created = nullptr;
    result =
        static_cast<IDirectInput8A*>(InputState.directInput)->CreateDevice(guid, &created, nullptr);
    *device = created;
  } else {
    result = static_cast<IDirectInput7A*>(InputState.directInput)
                 ->CreateDeviceEx(guid, IID_IDirectInputDevice7A, reinterpret_cast<void**>(device),
                                  nullptr);
  }
  // A failed call that still handed back an interface has it released here, so *device is null on
  // every -1 return.
  if (FAILED(result)) {
    if (*device != nullptr) (*device)->Release();
    *device = nullptr;
    return -1;
  }
  return *device != nullptr ? 0 : -1;
}

// Any failure here ends in FatalError. The device is stored in InputState.mouse before its data
// format and cooperative level are set.
int StartMouseDevice() {
  LogAdd("マウスデバイスの初期化... ");
  InputDevice* mouse = nullptr;
  if (CreateInputDevice(GUID_SysMouse, &mouse) != 0) {
    FatalError("マウスデバイスの取得に失敗しました");
  }
  InputState.mouse = mouse;
  if (FAILED(mouse->SetDataFormat(&MouseDataFormat))) {
    FatalError("マウスデバイスのデータ形式の設定に失敗しました");
  }
  // Non-exclusive background access lets reads go on while the window is inactive.
  if (FAILED(mouse->SetCooperativeLevel(WindowState.mainWindow,
                                        DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
    FatalError("マウスデバイスの協調レベルの設定に失敗しました");
  }
  LogAdd("初期化成功\n");
  return 0;
}

namespace {

void SetKeyboardBufferSize(InputDevice* keyboard) {
  DIPROPDWORD property = {};
  property.diph.dwSize = sizeof(DIPROPDWORD);
  property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  property.diph.dwObj = 0;
  property.diph.dwHow = DIPH_DEVICE;
  // The buffer keeps 100 key events, which LatchBufferedPresses reads to catch presses shorter
  // than the gap between two state reads. A failure only logs, because the key table still works
  // without the buffer.
  property.dwData = 100;
  if (FAILED(keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph))) {
    LogAdd("キーボードのプロパティ設定に失敗しました\n");
  }
}

}  // namespace

int StartKeyboardDevice() {
  LogAdd("キーボードデバイスの初期化... ");
  InputDevice* keyboard = nullptr;
  if (CreateInputDevice(GUID_SysKeyboard, &keyboard) != 0) {
    FatalError("キーボードデバイスの取得に失敗しました");
  }
  InputState.keyboard = keyboard;
  if (FAILED(keyboard->SetDataFormat(&KeyboardDataFormat))) {
    FatalError("キーボードデバイスのデータ形式の設定に失敗しました");
  }
  if (FAILED(keyboard->SetCooperativeLevel(WindowState.mainWindow,
                                           DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
    FatalError("キーボードデバイスの協調レベルの設定に失敗しました");
  }
  SetKeyboardBufferSize(keyboard);
  // Manual-reset event, initially clear: the device signals it on keyboard input, and
  // RefreshFromDevice tests it and resets it only after reading the state.
  InputState.keyboardEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT result = InputState.keyboardEvent != nullptr
                       ? keyboard->SetEventNotification(InputState.keyboardEvent)
                       : E_FAIL;
  // DI_POLLEDDEVICE counts as success; any other result returns -1 before the keyboard is
  // acquired.
  if (result != DI_OK && result != DI_POLLEDDEVICE) {
    LogAdd("キーボードイベントのセットアップが失敗しました\n");
    return -1;
  }
  // Acquire is tried a second time only when the first attempt fails; two failures release the
  // device and end in FatalError.
  if (FAILED(keyboard->Acquire()) && FAILED(keyboard->Acquire())) {
    keyboard->Release();
    InputState.keyboard = nullptr;
    FatalError("キーボードデバイスの取得に失敗しました");
  }
  LogAdd("初期化成功\n");
  // Stamps the refresh with the current clock, so a refresh in the same tick returns at once
  // unless the keyboard event is signalled.
  InputState.lastKeyboardRefresh = InputClock();
  InputState.keyboardRefreshed = 1;
  return 0;
}

// Each device is unacquired before release, and notification is detached before the event handle
// closes. Every pointer is nulled, so a second call does nothing.
void EndKeyboardAndMouse() {
  if (InputState.keyboard != nullptr) {
    InputState.keyboard->Unacquire();
    InputState.keyboard->SetEventNotification(nullptr);
    InputState.keyboard->Release();
    InputState.keyboard = nullptr;
  }
  if (InputState.keyboardEvent != nullptr) CloseHandle(InputState.keyboardEvent);
  InputState.keyboardEvent = nullptr;
  if (InputState.mouse != nullptr) {
    InputState.mouse->Unacquire();
    InputState.mouse->Release();
    InputState.mouse = nullptr;
  }
}

}  // namespace LmLib
