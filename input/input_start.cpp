// Input start-up and shut-down: the DirectInput object (version 7 first, then version 8), or
// the path without DirectInput.
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "input/input_state.h"
#include "platform/clock.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "base/system_facts.h"
#include "window/window.h"

namespace LmLib {

int DirectInputOff = 0;
int ForceFeedbackOff = 0;
int DirectInputKeyboardOnNewSystems = 0;
int KeyboardByMessages = 0;
int DirectInputVersion7Off = 0;

InputStateRecord InputState;

// The refreshes compare clock values, so a missing multimedia clock (-1 for ever) would freeze
// them; the platform's counter stands in then.
int InputClock() {
  int now = ClockMilliseconds();
  return now >= 0 ? now : static_cast<int>(PlatformMilliseconds() & 0x7FFFFFFF);
}

int InputSystemCode() { return SystemFacts.systemCode; }

int InputQueryPreamble(int* result) {
  if (!WindowState.windowActive) WaitWhileInactive();
  if (InputState.directInput == nullptr) {
    *result = WindowState.closePosted ? 0 : StartInput();
    return 0;
  }
  return 1;
}

namespace {

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// Only the system folder's copy is loaded, so a planted DLL beside the program or in the
// current folder is never picked up.
HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  size_t nameLength = strlen(name);
  if (length == 0 || length + 1 + nameLength + 1 > MAX_PATH) return nullptr;
  path[length] = '\\';
  memcpy(path + length + 1, name, nameLength + 1);
  return LoadLibraryA(path);
}

}  // namespace

// The in-process server's class factory gives an object that still has to be initialised,
// exactly as COM creation would, without depending on COM being started on this thread.
HRESULT CreateSystemDirectInput(const char* dll, REFCLSID classId, REFIID interfaceId,
                                void** object, HMODULE* module) {
  *object = nullptr;
  *module = nullptr;
  HMODULE library = LoadSystemLibrary(dll);
  if (library == nullptr) return REGDB_E_CLASSNOTREG;
  auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    FreeLibrary(library);
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  IClassFactory* factory = nullptr;
  HRESULT result = getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(result) && factory != nullptr) {
    result = factory->CreateInstance(nullptr, interfaceId, object);
    factory->Release();
  } else if (SUCCEEDED(result)) {
    result = E_FAIL;
  }
  if (FAILED(result) || *object == nullptr) {
    *object = nullptr;
    FreeLibrary(library);
    return FAILED(result) ? result : E_FAIL;
  }
  *module = library;
  return result;
}

DirectInputSource ActiveDirectInputSource = CreateSystemDirectInput;

namespace {

void ReleaseDirectInputObject() {
  if (UsingDirectInput()) static_cast<IUnknown*>(InputState.directInput)->Release();
  InputState.directInput = nullptr;
  if (InputState.directInputModule != nullptr) FreeLibrary(InputState.directInputModule);
  InputState.directInputModule = nullptr;
}

int TryDirectInput7() {
  LogAdd("DirectInput7 の取得中... ");
  void* object = nullptr;
  HMODULE module = nullptr;
  HRESULT result = DirectInputVersion7Off
                       ? E_NOINTERFACE
                       : ActiveDirectInputSource("dinput.dll", CLSID_DirectInput,
                                                 IID_IDirectInput7A, &object, &module);
  if (FAILED(result)) {
    LogAdd("取得に失敗。\n");
    LogAddFormat("エラーコード 0x%x", static_cast<unsigned>(result));
    return 0;
  }
  LogAdd("成功\n");
  LogIndent();
  LogAdd("引き続き初期化処理... ");
  InputState.directInput = object;
  InputState.directInputModule = module;
  auto* direct = static_cast<IDirectInput7A*>(object);
  if (SUCCEEDED(direct->Initialize(GetModuleHandleA(nullptr), 0x700))) {
    LogAdd("初期化成功\n");
    return 1;
  }
  LogAdd("初期化に失敗。");
  // Balances the indentation of the success line, so later lines keep their level.
  LogOutdent();
  ReleaseDirectInputObject();
  return 0;
}

int TryDirectInput8() {
  LogAdd("DirectInput8 の取得を試みます...");
  void* object = nullptr;
  HMODULE module = nullptr;
  HRESULT result = ActiveDirectInputSource("dinput8.dll", CLSID_DirectInput8, IID_IDirectInput8A,
                                           &object, &module);
  if (FAILED(result)) {
    LogAdd("取得に失敗。");
    return 0;
  }
  LogAdd("成功\n");
  LogIndent();
  LogAdd("引き続き初期化処理... ");
  InputState.directInput = object;
  InputState.directInputModule = module;
  auto* direct = static_cast<IDirectInput8A*>(object);
  if (SUCCEEDED(direct->Initialize(GetModuleHandleA(nullptr), 0x800))) {
    LogAdd("初期化成功\n");
    InputState.version8 = 1;
    return 1;
  }
  LogAdd("初期化に失敗。");
  LogOutdent();
  ReleaseDirectInputObject();
  return 0;
}

// First thing at start-up: everything goes back to zero except the mapping, which survives
// restarts.
void ResetInputState() { memset(&InputState, 0, offsetof(InputStateRecord, mappingReady)); }

// Returns 0, or -1 when the keyboard notification could not be set up.
int StartWithDirectInput() {
  LogOutdent();
  if (WindowState.mainWindow != nullptr) BringWindowToTop(WindowState.mainWindow);
  PumpMessagesBody();
  StartDirectInputPads();
  StartMouseDevice();
  if (!KeyboardByMessages && StartKeyboardDevice() != 0) return -1;
  LogOutdent();
  LogAdd("DirectInput 関連の初期化は正常に終了しました\n");
  return 0;
}

void StartWithoutDirectInput() {
  LogIndent();
  int count = CountMultimediaJoysticks();
  LogAddFormat("パッドの数は %d 個です", count);
  LogOutdent();
  InputState.directInput = NoDirectInputObject;
  LogAdd("入力関連の初期化をしました\n");
  InputState.padCount = MaxPads;
  InputState.padsFound = count;
}

}  // namespace

int StartInput() {
  if (InputState.directInput != nullptr || InputState.startupRunning) return 0;
  ResetInputState();
  InputState.startupRunning = 1;
  int result = 0;
  int obtained = 0;
  if (!DirectInputOff) {
    LogAdd("DirectInput関係初期化処理\n");
    LogIndent();
    obtained = TryDirectInput7() || TryDirectInput8();
    if (!obtained) {
      LogAdd("DirectInput を使用しません。\n");
      LogOutdent();
      DirectInputOff = 1;
    }
  }
  if (obtained) {
    result = StartWithDirectInput();
  } else {
    StartWithoutDirectInput();
  }
  if (!InputState.mappingReady) {
    WriteDefaultKeyMapping();
    InputState.mappingReady = 1;
  }
  InputState.startupRunning = 0;
  return result;
}

int EndInput() {
  if (InputState.directInput == nullptr) return 0;
  if (!UsingDirectInput()) {
    LogAdd("入力関連の終了処理... 完了\n");
    InputState.directInput = nullptr;
    return 0;
  }
  LogAdd("DirectInput 関連の終了処理... 完了\n");
  EndDirectInputPads();
  EndKeyboardAndMouse();
  ReleaseDirectInputObject();
  return 0;
}

void SetF10Flag(int raised) { InputState.f10Flag = raised == 1 ? 1 : 0; }

void NoteKeyPressed(int virtualKey) {
  for (const VirtualKeyEntry& entry : VirtualKeyTable) {
    if (entry.virtualKey == virtualKey) {
      LatchKeyPress(entry.scanCode);
      return;
    }
  }
}

int GetPadCount() {
  ClearLastError();
  return InputState.padsFound;
}

namespace {

// The input settings are read when input starts; changing them later would change nothing.
int StoreInputSetting(int* setting, int value) {
  if (LibraryInitialised || LibraryStarting || InputStarted()) return -1;
  *setting = value;
  return 0;
}

}  // namespace

int SetUseDirectInput(int flag) {
  ClearLastError();
  return StoreInputSetting(&DirectInputOff, flag ? 0 : 1);
}

int SetUseForceFeedback(int flag) {
  ClearLastError();
  return StoreInputSetting(&ForceFeedbackOff, flag ? 0 : 1);
}

int SetUseDirectInputKeyboard(int flag) {
  ClearLastError();
  return StoreInputSetting(&DirectInputKeyboardOnNewSystems, flag ? 1 : 0);
}

int SetKeyboardByMessages(int flag) {
  ClearLastError();
  return StoreInputSetting(&KeyboardByMessages, flag ? 1 : 0);
}

}  // namespace LmLib
