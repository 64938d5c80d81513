#pragma once
// The state of typed text beside the fields: the input method's composition as the library
// keeps it (the system's composition window is never shown), the cursor blink and the
// display colours.
#include <cstdint>

namespace LmLib {

constexpr int kCompositionBytes = 1024;
constexpr int kClauseBytes = 4096;
constexpr int kAttributeBytes = 1024;
constexpr int kCursorBlinkMs = 500;

struct ImeStateRecord {
  int inUse;  // the input method is left enabled for the window
  int open;
  int composing;
  char composition[kCompositionBytes + 1];
  int compositionCursor;               // in characters
  uint32_t clauses[kClauseBytes / 4];  // byte offsets where clauses begin (and the end)
  int clauseCount;
  unsigned char attributes[kAttributeBytes];  // one per byte of the composition
  int attributeCount;
  void* candidateList;  // tracked allocation
  int candidateListSize;
  char savedComposition[kCompositionBytes + 1];
  int resetStep;  // 0 none, 1...4 after reactivation
  int lastInputTime;
  int cursorVisible;
  int cursorPeriod;
  int activity;  // an input-method message arrived
  int limitToRoom;
  int maxCompositionLength;
  int inOpenStatusNotify;  // re-entry guard of the open-status notification
  // Colours for drawing, 0x00RRGGBB, slots 1...15.
  int displayColors[16];
};
extern ImeStateRecord ImeState;

}  // namespace LmLib
