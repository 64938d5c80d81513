// The window settings with their defaults, the window state and the style tables.
#include "window/window.h"
#include "core/log_lines.h"

#include <cstdio>
#include <cstring>

namespace LmLib {

// The title and class name hold up to 255 characters plus the terminator. Their Set flags tell
// whether a value was given.
char WindowTitle[256];
char WindowClassName[256];
int WindowTitleSet = 0;
int WindowClassNameSet = 0;
int AllowDoubleStart = 0;
int RunWhenInactive = 0;
int ModeSwitchByUser = 0;
void (*ModeSwitchCallback)(int userData) = nullptr;
int ModeSwitchUserData = 0;
int WindowStyleIndex = 0;
HRGN WindowRegion = nullptr;
HICON IconHandle = nullptr;
WORD IconResourceId = 0;
int ExternalWindow = 0;
HWND ExternalWindowHandle = nullptr;
HWND ExternalDrawWindow = nullptr;
// MessageHook sees each message before the library and answers it alone by setting its int to
// non-zero.
LRESULT (*MessageHook)(HWND, UINT, WPARAM, LPARAM, int*) = nullptr;
HACCEL AcceleratorTable = nullptr;
int MenuEnabled = 0;
HMENU MenuHandle = nullptr;
void (*MenuCallback)(WPARAM wParam) = nullptr;
void (*NamedMenuCallback)(const char* itemText, int itemId) = nullptr;
int WindowPositionSet = 0, WindowX = 0, WindowY = 0;
int WindowSizeSet = 0, WindowWidth = 0, WindowHeight = 0;
int FreeWindowSize = 0;
int ResizableWindow = 0;
// The rates multiply the drawing size to give the window-mode client size.
double ScaleRateX = 1.0, ScaleRateY = 1.0;
int HiddenWindow = 0;
int LayeredWindow = 0;
int ClipCursorToWindow = 0;
int KeepWindowOnClose = 0;
int NoQuitMessage = 0;
int SystemKeyMenuOff = 0;
HBITMAP InactivePicture = nullptr;
void (*ActivationCallback)(int active, int userData) = nullptr;
int ActivationUserData = 0;
int MenuAlwaysShown = 0;
HWND ModelessDialog = nullptr;
// Up to eight further windows, of which ExtraPumpedWindowCount are in use.
HWND ExtraPumpedWindows[8];
int ExtraPumpedWindowCount = 0;

// Both tables are indexed by WindowStyleIndex, 0 to 9: one gives the window-mode style, the other
// the extended style.
const DWORD WindowModeStyles[10] = {0x80CA0000, 0x80080000, 0x80080000, 0x80CA0000, 0x80080000,
                                    0x80C80000, 0x80CA0000, 0x80CB0000, 0x81CB0000, 0x80CA0000};
const DWORD WindowModeExStyles[10] = {0x300, 0x300, 0x0,   0x80,  0x80,
                                      0x100, 0x300, 0x300, 0x300, 0x100};

WindowStateRecord WindowState;

namespace {

// Settings read when the window is made: refused once it exists, since they would not apply.
bool WindowMade() { return LibraryInitialised || LibraryStarting; }

// Returns -1 and leaves the setting unchanged once the window is made.
int SetBeforeStart(int* setting, int value) {
  if (WindowMade()) return -1;
  *setting = value;
  return 0;
}

}  // namespace

// The title may change at any time. One of 256 characters or more is refused, and a library-owned
// window shows the new title at once.
int SetWindowTitle(const char* title) {
  ClearLastError();
  if (title == nullptr || strlen(title) >= sizeof WindowTitle) return -1;
  strcpy(WindowTitle, title);
  WindowTitleSet = 1;
  if (WindowState.mainWindow != nullptr && !ExternalWindow)
    SetWindowTextA(WindowState.mainWindow, WindowTitle);
  return 0;
}

int SetWindowClassName(const char* name) {
  ClearLastError();
  // An empty name is refused, as well as one that does not fit.
  if (WindowMade() || name == nullptr || name[0] == '\0' || strlen(name) >= sizeof WindowClassName)
    return -1;
  strcpy(WindowClassName, name);
  WindowClassNameSet = 1;
  return 0;
}

int SetAllowDoubleStart(int flag) {
  ClearLastError();
  return SetBeforeStart(&AllowDoubleStart, flag != 0);
}

int SetRunWhenInactive(int flag) {
  ClearLastError();
  // This setting takes effect at any time, as do cursor clipping and the callbacks. Flags are
  // stored as 0 or 1.
  RunWhenInactive = flag != 0;
  return 0;
}

int SetWindowStyle(int style) {
  ClearLastError();
  if (style < 0 || style > 9) return -1;
  return SetBeforeStart(&WindowStyleIndex, style);
}

int SetWindowResizable(int flag) {
  ClearLastError();
  return SetBeforeStart(&ResizableWindow, flag != 0);
}

int SetModeSwitchByUser(int flag) {
  ClearLastError();
  return SetBeforeStart(&ModeSwitchByUser, flag != 0);
}

int SetModeSwitchCallback(void (*callback)(int userData), int userData) {
  ClearLastError();
  ModeSwitchCallback = callback;
  ModeSwitchUserData = userData;
  return 0;
}

int SetActivationCallback(void (*callback)(int active, int userData), int userData) {
  ClearLastError();
  ActivationCallback = callback;
  ActivationUserData = userData;
  return 0;
}

int SetWindowIconId(int resourceId) {
  ClearLastError();
  // The id must fit in a WORD, 0 to 65535.
  if (resourceId < 0 || resourceId > 0xFFFF) return -1;
  if (WindowMade()) return -1;
  IconResourceId = static_cast<WORD>(resourceId);
  return 0;
}

int SetWindowPosition(int x, int y) {
  ClearLastError();
  if (WindowMade()) return -1;
  WindowX = x;
  WindowY = y;
  WindowPositionSet = 1;
  return 0;
}

int SetWindowSize(int width, int height) {
  ClearLastError();
  // Zero or negative sizes are refused.
  if (WindowMade() || width <= 0 || height <= 0) return -1;
  WindowWidth = width;
  WindowHeight = height;
  WindowSizeSet = 1;
  return 0;
}

int SetWindowScale(double scaleX, double scaleY) {
  ClearLastError();
  // The negated tests refuse NaN as well as zero and negative rates.
  if (WindowMade() || !(scaleX > 0.0) || !(scaleY > 0.0)) return -1;
  ScaleRateX = scaleX;
  ScaleRateY = scaleY;
  return 0;
}

int SetClipCursorToWindow(int flag) {
  ClearLastError();
  ClipCursorToWindow = flag != 0;
  return 0;
}

int SetSystemKeyMenuOff(int flag) {
  ClearLastError();
  return SetBeforeStart(&SystemKeyMenuOff, flag != 0);
}

int SetWindowHidden(int flag) {
  ClearLastError();
  return SetBeforeStart(&HiddenWindow, flag != 0);
}

}  // namespace LmLib
