// Files dropped on the main window: the switch that lets the system deliver drops, the list the
// window procedure fills (up to kDroppedFileMax names) and the operations a game reads it with.
#include <cstring>

#include "core/memory.h"
#include "core/log_lines.h"
#include "window/window.h"
#include "window/window_messages.h"

namespace LmLib {

int AcceptDroppedFiles = 0;

namespace {

// shell32 is not among the libraries the program links, so its calls are looked up.
template <typename Function>
Function Shell32Function(HMODULE shell, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(shell, name)));
}

void StoreDroppedFiles(HMODULE shell, HANDLE drop) {
  using QueryFile = UINT(WINAPI*)(HANDLE, UINT, char*, UINT);
  auto queryFile = Shell32Function<QueryFile>(shell, "DragQueryFileA");
  if (queryFile == nullptr) return;
  const UINT count = queryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count && WindowState.droppedFileCount < kDroppedFileMax; ++i) {
    const UINT length = queryFile(drop, i, nullptr, 0);
    char* name = static_cast<char*>(TrackedAlloc(length + 1, "", 0));
    if (name == nullptr) break;
    if (queryFile(drop, i, name, length + 1) != length) {
      TrackedFree(name);
      continue;
    }
    name[length] = '\0';
    WindowState.droppedFiles[WindowState.droppedFileCount++] = name;
  }
}

}  // namespace

void OnDropFiles(HANDLE drop) {
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (shell == nullptr) return;
  StoreDroppedFiles(shell, drop);
  using Finish = void(WINAPI*)(HANDLE);
  auto finish = Shell32Function<Finish>(shell, "DragFinish");
  if (finish != nullptr) finish(drop);
  FreeLibrary(shell);
}

void ApplyDroppedFileAcceptance(HWND window) {
  if (window == nullptr) return;
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (shell == nullptr) return;
  using Accept = void(WINAPI*)(HWND, BOOL);
  auto accept = Shell32Function<Accept>(shell, "DragAcceptFiles");
  if (accept != nullptr) accept(window, AcceptDroppedFiles ? TRUE : FALSE);
  FreeLibrary(shell);
}

int SetAcceptDroppedFiles(int flag) {
  ClearLastError();
  AcceptDroppedFiles = flag ? 1 : 0;
  ApplyDroppedFileAcceptance(WindowState.mainWindow);
  return 0;
}

int GetDroppedFileCount() {
  ClearLastError();
  return WindowState.droppedFileCount;
}

int GetDroppedFileName(int index, char* buffer, int bufferSize) {
  ClearLastError();
  if (index < 0 || index >= WindowState.droppedFileCount) return -1;
  const char* name = WindowState.droppedFiles[index];
  const size_t length = strlen(name);
  if (buffer == nullptr && bufferSize == 0) return static_cast<int>(length);
  // A path cut short would name another file, so a buffer too small gets nothing.
  if (buffer == nullptr || bufferSize <= 0 || length >= static_cast<size_t>(bufferSize)) return -1;
  memcpy(buffer, name, length + 1);
  return static_cast<int>(length);
}

int ClearDroppedFiles() {
  ClearLastError();
  for (int i = 0; i < WindowState.droppedFileCount; ++i) {
    TrackedFree(WindowState.droppedFiles[i]);
    WindowState.droppedFiles[i] = nullptr;
  }
  WindowState.droppedFileCount = 0;
  return 0;
}

}  // namespace LmLib
