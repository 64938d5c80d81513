// Start-up of typed text and the per-frame processing that hands the typed characters to the
// active field.
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "textinput/char_buffer.h"
#include "textinput/ime_state.h"
#include "textinput/key_input.h"
#include "textinput/key_input_record.h"
#include "textinput/text_platform.h"

namespace LmLib {

ImeStateRecord ImeState;

namespace {

int Rgb(int red, int green, int blue) { return red << 16 | green << 8 | blue; }

void SetDisplayColors() {
  const int white = Rgb(255, 255, 255), black = 0;
  const int colors[16] = {0,
                          white,
                          white,
                          Rgb(255, 255, 0),
                          Rgb(0, 255, 255),
                          white,
                          Rgb(255, 0, 0),
                          Rgb(255, 255, 20),
                          black,
                          black,
                          black,
                          Rgb(255, 255, 0),
                          black,
                          white,
                          black,
                          Rgb(128, 128, 128)};
  std::memcpy(ImeState.displayColors, colors, sizeof colors);
}

}  // namespace

int InitCharInput() {
  LogAdd("文字コードバッファの初期化を行います... ");
  ClearCharBuffer();
  // A candidate list kept from an earlier run of the library is not needed any more.
  TrackedFree(ImeState.candidateList);
  // The settings, and the use of the input method that fields made before start-up asked for,
  // outlive the reset.
  const int inUse = ImeState.inUse;
  const int limitToRoom = ImeState.limitToRoom;
  const int maxCompositionLength = ImeState.maxCompositionLength;
  std::memset(&ImeState, 0, sizeof ImeState);
  ImeState.inUse = inUse;
  ImeState.limitToRoom = limitToRoom;
  ImeState.maxCompositionLength = maxCompositionLength;
  SetDisplayColors();
  KeyInputTable.activeHandle = -1;
  ImeState.lastInputTime = 0;
  ImeState.cursorPeriod = kCursorBlinkMs;
  ImeState.cursorVisible = 1;
  // The window was made with the input method off unless a field already wanted it.
  if (ImeState.inUse) SetImeUse(1);
  LogAdd("完了しました\n");
  return 0;
}

int SetImeCompositionLimit(int limitToRoom, int maxLength) {
  ClearLastError();
  ImeState.limitToRoom = limitToRoom != 0;
  ImeState.maxCompositionLength = maxLength > 0 ? maxLength : 0;
  return 0;
}

int ProcessKeyInput() {
  ImeRunResetSteps();
  const int handle = KeyInputTable.activeHandle;
  if (handle == -1) return 0;
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  if (field->ended) return 0;
  ImeLimitComposition(field->maxLength - field->length);
  char bytes[2];
  while (!field->ended) {
    const int count = TakeInputChar(bytes, 1);
    if (count == 0) break;
    ImeState.lastInputTime = TypedTextMilliseconds();
    ApplyInputChar(field, bytes, count);
  }
  return 0;
}

int GetInputChar(int remove) {
  ClearLastError();
  char bytes[2];
  const int count = TakeInputChar(bytes, remove ? 1 : 0);
  const int first = static_cast<unsigned char>(bytes[0]);
  if (count == 2) return first << 8 | static_cast<unsigned char>(bytes[1]);
  return count == 1 ? first : 0;
}

int ClearInputCharBuffer() {
  ClearLastError();
  ClearCharBuffer();
  return 0;
}

// The flags follow the input method's messages to the window; with the input method switched
// off for the window nothing of it is open, whatever was last reported.
int CheckImeOpen() {
  ClearLastError();
  return ImeState.inUse && ImeState.open ? 1 : 0;
}

int CheckImeComposing() {
  ClearLastError();
  return ImeState.inUse && ImeState.composing ? 1 : 0;
}

}  // namespace LmLib
