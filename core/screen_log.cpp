// The on-screen log: set up with the window and graphics, drawn (when switched on) just before
// each presentation, released early in shut-down.
#include "core/screen_log.h"

#include <cstring>

namespace LmLib {

ScreenLogHooksRecord ScreenLogHooks;
ScreenLogRecord ScreenLog = {0, -1, 1, 16, {}, 0, {0, 0, 0, 4}};
int LogDrawToScreen = 0;

namespace {

// Makes the log's font when it has none (or the font system deleted it).
int RefreshFont() {
  if (!ScreenLog.active && ScreenLogStart() < 0) return -1;
  if (!ScreenLog.fontLost) return 0;
  if (!ScreenLogHooks.makeFont) return -1;
  int handle = ScreenLogHooks.makeFont();
  if (handle < 0) return -1;
  ScreenLog.fontHandle = handle;
  ScreenLog.fontLost = 0;
  if (ScreenLogHooks.watch) ScreenLogHooks.watch(handle, &ScreenLog.fontLost);
  return 0;
}

}  // namespace

int ScreenLogStart() {
  if (!ScreenLogHooks.ready || !ScreenLogHooks.ready()) return -1;
  if (ScreenLog.active) return 0;
  ScreenLog.active = 1;
  ScreenLog.fontSize = 16;
  ScreenLog.fontHandle = -1;
  ScreenLog.fontLost = 1;
  RefreshFont();
  LogDrawToScreen = 0;
  ScreenLog.lineCount = 0;
  ScreenLog.layout[0] = ScreenLog.layout[1] = ScreenLog.layout[2] = 0;
  ScreenLog.layout[3] = 4;
  memset(ScreenLog.lines, 0, sizeof(ScreenLog.lines));
  return 0;
}

int ScreenLogEnd() {
  if (!ScreenLog.active) return 0;
  if (!ScreenLog.fontLost && ScreenLogHooks.removeFont)
    ScreenLogHooks.removeFont(ScreenLog.fontHandle);
  ScreenLog.fontLost = 1;
  ScreenLog.fontHandle = -1;
  ScreenLog.active = 0;
  return 0;
}

int ScreenLogDraw() {
  if (!ScreenLog.active && ScreenLogStart() < 0) return 0;
  if (RefreshFont() < 0 || !ScreenLogHooks.draw || !ScreenLogHooks.targetHeight) return 0;
  int lines = ScreenLogHooks.targetHeight() / 16;
  if (lines > kScreenLogLines) lines = kScreenLogLines;
  for (int i = 0; i < lines; i++) {
    char line[kScreenLogLineBytes + 1];
    memcpy(line, ScreenLog.lines[i], kScreenLogLineBytes);
    line[kScreenLogLineBytes] = '\0';
    if (line[0]) ScreenLogHooks.draw(0, i * 16, line, 0xFFFFFF, ScreenLog.fontHandle, 0x000000);
  }
  return 0;
}

}  // namespace LmLib
