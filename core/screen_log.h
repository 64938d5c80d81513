#pragma once
// The on-screen log: a block of text lines drawn over the screen just before it is presented,
// with a font of its own. The log sits below the font and graphics systems, so it reaches them
// through the hooks below, which the font system fills when it is plugged in.
namespace LmLib {

struct ScreenLogHooksRecord {
  int (*ready)();         // 1 when the graphics system and the main window exist
  int (*targetHeight)();  // height of the current drawing screen
  int (*makeFont)();      // the log's font: a handle or -1
  int (*removeFont)(int handle);
  int (*watch)(int handle, int* lostFlag);
  int (*draw)(int x, int y, const char* text, int color, int handle, int edgeColor);
};
extern ScreenLogHooksRecord ScreenLogHooks;

constexpr int kScreenLogLines = 80;
constexpr int kScreenLogLineBytes = 255;

struct ScreenLogRecord {
  int active;
  int fontHandle;
  int fontLost;
  int fontSize;
  char lines[kScreenLogLines][kScreenLogLineBytes];
  int lineCount;
  int layout[4];  // kept for the layout of lines; nothing reads them yet
};
extern ScreenLogRecord ScreenLog;
// Read by the presentation: draw the on-screen log before presenting. Off by default.
extern int LogDrawToScreen;

int ScreenLogStart();
int ScreenLogEnd();
int ScreenLogDraw();

}  // namespace LmLib
