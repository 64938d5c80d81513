// The system keyboard and mouse as DirectInput devices.
#include "core/log.h"
#include "input/input_state.h"
#include "base/lifecycle.h"
#include "window/window.h"

namespace LmLib {

int CreateInputDevice(REFGUID guid, InputDevice** device) {
  *device = nullptr;
  HRESULT result;
  if (InputState.Version8) {
    IDirectInputDevice8A* created = nullptr;
    result = static_cast<IDirectInput8A*>(InputState.DirectInput)
                 ->CreateDevice(guid, &created, nullptr);
    *device = created;
  } else {
    result = static_cast<IDirectInput7A*>(InputState.DirectInput)
                 ->CreateDeviceEx(guid, IID_IDirectInputDevice7A,
                                  reinterpret_cast<void**>(device), nullptr);
  }
  if (FAILED(result)) {
    if (*device != nullptr) (*device)->Release();
    *device = nullptr;
    return -1;
  }
  return *device != nullptr ? 0 : -1;
}

int StartMouseDevice() {
  LogAdd("マウスデバイスの初期化... ");
  InputDevice* mouse = nullptr;
  if (CreateInputDevice(GUID_SysMouse, &mouse) != 0) {
    FatalError("マウスデバイスの取得に失敗しました");
  }
  InputState.Mouse = mouse;
  if (FAILED(mouse->SetDataFormat(&MouseDataFormat))) {
    FatalError("マウスデバイスのデータ形式の設定に失敗しました");
  }
  if (FAILED(mouse->SetCooperativeLevel(WindowState.MainWindow,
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
  InputState.Keyboard = keyboard;
  if (FAILED(keyboard->SetDataFormat(&KeyboardDataFormat))) {
    FatalError("キーボードデバイスのデータ形式の設定に失敗しました");
  }
  if (FAILED(keyboard->SetCooperativeLevel(WindowState.MainWindow,
                                           DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
    FatalError("キーボードデバイスの協調レベルの設定に失敗しました");
  }
  SetKeyboardBufferSize(keyboard);
  InputState.KeyboardEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT result = InputState.KeyboardEvent != nullptr
                       ? keyboard->SetEventNotification(InputState.KeyboardEvent)
                       : E_FAIL;
  if (result != DI_OK && result != DI_POLLEDDEVICE) {
    LogAdd("キーボードイベントのセットアップが失敗しました\n");
    return -1;
  }
  if (FAILED(keyboard->Acquire()) && FAILED(keyboard->Acquire())) {
    keyboard->Release();
    InputState.Keyboard = nullptr;
    FatalError("キーボードデバイスの取得に失敗しました");
  }
  LogAdd("初期化成功\n");
  InputState.LastKeyboardRefresh = InputClock();
  InputState.KeyboardRefreshed = 1;
  return 0;
}

void EndKeyboardAndMouse() {
  if (InputState.Keyboard != nullptr) {
    InputState.Keyboard->Unacquire();
    InputState.Keyboard->SetEventNotification(nullptr);
    InputState.Keyboard->Release();
    InputState.Keyboard = nullptr;
  }
  if (InputState.KeyboardEvent != nullptr) CloseHandle(InputState.KeyboardEvent);
  InputState.KeyboardEvent = nullptr;
  if (InputState.Mouse != nullptr) {
    InputState.Mouse->Unacquire();
    InputState.Mouse->Release();
    InputState.Mouse = nullptr;
  }
}

}  // namespace LmLib
