// The window settings with their defaults, the window state and the style tables.
#include "window/window.h"

namespace LmLib {

char WindowTitle[256];
char WindowClassName[256];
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
HWND ExtraPumpedWindows[8];
int ExtraPumpedWindowCount = 0;

const DWORD WindowModeStyles[10] = {0x80CA0000, 0x80080000, 0x80080000, 0x80CA0000, 0x80080000,
                                    0x80C80000, 0x80CA0000, 0x80CB0000, 0x81CB0000, 0x80CA0000};
const DWORD WindowModeExStyles[10] = {0x300, 0x300, 0x0,   0x80,  0x80,
                                      0x100, 0x300, 0x300, 0x300, 0x100};

WindowStateRecord WindowState;

}  // namespace LmLib
