#pragma once
// The main window: its settings (made before InitLibrary and kept across start-ups) and its
// state (reset by every window start-up).
#include <windows.h>

#include <cstdint>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "window/activation_queue.h"

namespace LmLib {

// ---- Settings -------------------------------------------------------------------------------
extern char WindowTitle[256];
extern char WindowClassName[256];
extern int WindowTitleSet;      // the program chose the title (the class name follows it)
extern int WindowClassNameSet;  // the program chose the class name
extern int AllowDoubleStart;
extern int RunWhenInactive;
extern int ModeSwitchByUser;
extern void (*ModeSwitchCallback)(int userData);
extern int ModeSwitchUserData;
extern int WindowStyleIndex;  // 0..9, row of the style tables
extern HRGN WindowRegion;
extern HICON IconHandle;
extern WORD IconResourceId;
extern int ExternalWindow;
extern HWND ExternalWindowHandle;
extern HWND ExternalDrawWindow;
// Called first for every message; setting *handled makes its result the procedure's result.
extern LRESULT (*MessageHook)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              int* handled);
extern HACCEL AcceleratorTable;
extern int MenuEnabled;
extern HMENU MenuHandle;
extern void (*MenuCallback)(WPARAM wParam);
extern void (*NamedMenuCallback)(const char* itemText, int itemId);
extern int WindowPositionSet, WindowX, WindowY;
extern int WindowSizeSet, WindowWidth, WindowHeight;
extern int FreeWindowSize;
extern int ResizableWindow;
extern double ScaleRateX, ScaleRateY;
extern int HiddenWindow;
extern int LayeredWindow;
extern int ClipCursorToWindow;
extern int KeepWindowOnClose;
extern int NoQuitMessage;
extern int SystemKeyMenuOff;
extern HBITMAP InactivePicture;  // painted into the window while it is inactive
extern void (*ActivationCallback)(int active, int userData);
extern int ActivationUserData;
extern int MenuAlwaysShown;
// A modeless dialog that gets its messages first, and further windows pumped beside the main one.
extern HWND ModelessDialog;
extern HWND ExtraPumpedWindows[8];
extern int ExtraPumpedWindowCount;

// ---- Style tables ---------------------------------------------------------------------------
extern const DWORD WindowModeStyles[10];
extern const DWORD WindowModeExStyles[10];
constexpr DWORD kFullScreenStyle = 0x80000000;
constexpr DWORD kFullScreenExStyle = 0x8;

// ---- State ----------------------------------------------------------------------------------
constexpr int kClickLogSize = 32;
constexpr int kDroppedFileMax = 1000;
constexpr int kSelectedMenuMax = 64;

struct ClickRecord {
  int button;  // 1 left, 2 right, 4 middle
  int x, y;    // drawing coordinates
};

struct WindowStateRecord {
  HWND mainWindow;
  HINSTANCE instance;
  DWORD mainThreadId;
  int windowActive;
  int windowMinimised;
  int closePosted;
  int windowDestroyed;
  int modeChangeInProgress;
  int modeSwitchRequested;
  int inPump;
  int creatingWindow;
  int painting;
  int procedureDepth;      // > 0 while the window procedure handles a message
  int handlingActivation;  // 1 while HandleActivation gives the device back or restores it
  int displayChanged;
  int styleApplied;
  int inCharInput;    // the character-input step of the pump runs (re-entry guard)
  RECT windowRect;    // as last reported
  RECT clientArea;    // client area in screen coordinates
  int captionOffset;  // negated top of the adjusted window rectangle
  int repaintPending;
  int repaintTime;
  int cursorVisible;  // the cursor display flag
  int cursorClipped;
  int wheelVertical, wheelHorizontal;
  ClickRecord clicks[kClickLogSize];
  int clickCount;
  char* droppedFiles[kDroppedFileMax];
  int droppedFileCount;
  ActivationQueue activations;
  int inactiveWaitStart;  // millisecond clock, −1 when none
  WNDPROC externalPreviousProc;
  int minimisedFullScreen;
  int menuAutoShowCount;  // at most 5 in full-screen mode
  int menuShown;
  int selectedMenuIds[kSelectedMenuMax];
  int selectedMenuCount;
  int desktopWidth, desktopHeight, desktopColorBits;
  int drawWidth, drawHeight;  // the drawing size the window was made for
  int screenSaverWasActive;
  int screenSaverTurnedOff;  // start-up switched it off: shut-down owes the system its setting
  UINT timerPeriod;          // raised multimedia timer resolution, 0 when none
  BOOL(WINAPI* UpdateLayeredWindow)
  (HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
  HBITMAP layeredBitmap;
  int regionApplied;             // the window owns WindowRegion once it was applied to it
  int sizeChangedWhileStarting;  // the set window size was used during start-up
  HHOOK systemKeyHook;           // swallows the task-switch keys while active (SystemKeyMenuOff)
  int screenSaverRunningSet;     // older systems: the switch keys are off through this parameter
};
extern WindowStateRecord WindowState;

// ---- Operations -----------------------------------------------------------------------------
int StartMainWindow();
// With SystemKeyMenuOff: installs (active) or removes (inactive) the system-key hooks, which
// keep the task-switch keys away from the system while the window is active.
void SetSystemKeyHooks(int active);
// Shows a layered window's picture (A8R8G8B8, straight alpha); 0 or -1.
int UpdateLayeredPicture(const void* pixels, int pitch, int width, int height);
// Fills WindowHooks (base/window_hooks.h): the window answers the floors below it.
void InstallWindowHooks();
int CloseMainWindow();
int PumpMessagesBody();
void WaitWhileInactive();
// Fills the sound system's slots (window/sound_link.cpp).
void InstallSoundHooks();

// Window procedure, mode switching, activation.
LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int StoreWindowModeFlag(int flag);
int ApplyWindowStyle();
int FitWindowToClient();
// The window rectangle around a client area of this size: adjusted for the styles (the caption
// offset is noted), centred on the desktop unless a position is set.
RECT PlaceWindowForClient(int width, int height, DWORD style, DWORD exStyle, BOOL menu);
int HandleActivation(WPARAM wParam, int fromActivateApp);

// Helpers shared by the window files.
void ReadDrawingSize(int* width, int* height);
void ComputeClientArea();
void PostCloseOnce();

// Dropped files (window/dropped_files.cpp): the setting of SetAcceptDroppedFiles, and its
// application to a window (at creation and whenever it changes).
extern int AcceptDroppedFiles;
void ApplyDroppedFileAcceptance(HWND window);

}  // namespace LmLib
