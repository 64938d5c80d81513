// The input method: the library keeps the composition itself (the system's composition and
// candidate windows stay hidden), lets result strings arrive through the character buffer like
// typed characters, and puts the input method back into shape after the window was
// reactivated.
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <cstring>

#include "base/clock.h"
#include "core/log_lines.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "base/system_facts.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "textinput/char_buffer.h"
#include "textinput/ime.h"
#include "textinput/ime_state.h"
#include "textinput/key_input.h"
#include "textinput/key_input_record.h"
#include "textinput/text_platform.h"
#include "window/window.h"

namespace LmLib {

namespace {

// FollowOpenStatus pumps messages for at most this long, 2 ms, after the default handling and
// before it reads the open status back.
constexpr int kOpenStatusPumpMicroseconds = 2000;

// Every use of an input context goes through a get and a matching release, so both entry points
// must be loaded.
bool ImmReady() {
  return PlatformApis.ImmGetContext != nullptr && PlatformApis.ImmReleaseContext != nullptr;
}

// Only on these systems do the start and end of a composition also set the open flag. On older
// ones the flag follows IMN_SETOPENSTATUS alone.
bool NewerSystem() { return SystemFacts.systemCode > kSystemXP; }

// Only the low 32 bits of the address reach the %x log format.
unsigned HexOf(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

// Reads one part of the composition into buffer (size bytes); the byte count, 0 on failure.
int ReadCompositionPart(HIMC context, DWORD part, void* buffer, int size) {
  // Without the entry point every part reads as empty.
  if (PlatformApis.ImmGetCompositionStringA == nullptr) return 0;
  const LONG count =
      PlatformApis.ImmGetCompositionStringA(context, part, buffer, static_cast<DWORD>(size));
  // Negative returns are the input method manager's error codes and count as nothing read.
  if (count <= 0) return 0;
  // The count is clamped to size, so a caller never gets back more bytes than its buffer holds.
  return count > size ? size : static_cast<int>(count);
}

// A failed read leaves the composition as the empty string.
void ReadCompositionString(HIMC context) {
  const int count =
      ReadCompositionPart(context, GCS_COMPSTR, ImeState.composition, kCompositionBytes);
  ImeState.composition[count] = '\0';
}

// The composition cursor in characters: those that begin before the reported byte position.
int CharactersBefore(const char* text, int bytePosition) {
  // A lead byte with a partner counts as one character and skips two bytes. A lead byte on the
  // last byte counts alone. With text "aXYb" where X is a lead byte, position 3 gives i=0→1 and
  // then i=1→3, so 2 characters. Position 2, inside XY, also gives 2, so a position inside a
  // character counts that character.
  const int length = static_cast<int>(std::strlen(text));
  int characters = 0;
  for (int i = 0; i < bytePosition && i < length; ++characters)
    i +=
        IsLeadByte(static_cast<unsigned char>(text[i]), LibraryCharSet()) && i + 1 < length ? 2 : 1;
  return characters;
}

// The result goes byte by byte into the same buffer as typed characters. Bytes that find the
// buffer full are dropped.
void StockResultString(HIMC context) {
  char result[kCompositionBytes];
  const int count = ReadCompositionPart(context, GCS_RESULTSTR, result, sizeof result);
  for (int i = 0; i < count; ++i) PushInputChar(static_cast<unsigned char>(result[i]));
}

// flags is the lParam of WM_IME_COMPOSITION and marks which parts of the composition changed.
void OnComposition(HWND window, LPARAM flags) {
  if (!ImmReady()) return;
  HIMC context = PlatformApis.ImmGetContext(window);
  if (flags & GCS_COMPSTR) ReadCompositionString(context);
  if (flags & GCS_RESULTSTR) {
    StockResultString(context);
    // After a result the composition is read again, since it may now be empty or already hold new
    // text.
    ReadCompositionString(context);
  }
  if ((flags & GCS_CURSORPOS) && PlatformApis.ImmGetCompositionStringA != nullptr) {
    // With a null buffer this query returns the cursor as a byte offset. CharactersBefore turns
    // that offset into characters.
    const LONG position = PlatformApis.ImmGetCompositionStringA(context, GCS_CURSORPOS, nullptr, 0);
    ImeState.compositionCursor =
        position > 0 ? CharactersBefore(ImeState.composition, static_cast<int>(position)) : 0;
  }
  if (flags & GCS_COMPCLAUSE)
    ImeState.clauseCount =
        ReadCompositionPart(context, GCS_COMPCLAUSE, ImeState.clauses, kClauseBytes) / 4;
  if (flags & GCS_COMPATTR)
    ImeState.attributeCount =
        ReadCompositionPart(context, GCS_COMPATTR, ImeState.attributes, kAttributeBytes);
  PlatformApis.ImmReleaseContext(window, context);
}

void FreeCandidateList() {
  TrackedFree(ImeState.candidateList);
  ImeState.candidateList = nullptr;
  ImeState.candidateListSize = 0;
}

void KeepCandidateList(HWND window) {
  if (!ImmReady() || PlatformApis.ImmGetCandidateListA == nullptr) return;
  HIMC context = PlatformApis.ImmGetContext(window);
  // The first call, with no buffer, only asks for the size. The second call, below, fills the
  // memory allocated for it.
  const DWORD size = PlatformApis.ImmGetCandidateListA(context, 0, nullptr, 0);
  if (size == 0) {
    LogAddFormat("漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x", HexOf(window),
                 HexOf(context));
    // The input method offers nothing now: an earlier list would show stale candidates.
    FreeCandidateList();
  } else {
    FreeCandidateList();
    void* list = TrackedAlloc(static_cast<uint32_t>(size), "", 0);
    if (list == nullptr)
      FatalErrorFormat(
          "漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d バイト )",
          static_cast<int>(size));
    ImeState.candidateList = list;
    ImeState.candidateListSize = static_cast<int>(size);
    // A failed fill frees the list at once, so no half-filled list is kept.
    if (PlatformApis.ImmGetCandidateListA(context, 0, static_cast<CANDIDATELIST*>(list), size) ==
        0) {
      FreeCandidateList();
      LogAddFormat("漢字変換候補の取得に失敗しました  BufSize:%d", static_cast<int>(size));
    }
  }
  PlatformApis.ImmReleaseContext(window, context);
}

// The open status changed: let the system finish its work for a moment, then read it.
void FollowOpenStatus(HWND window, WPARAM wParam, LPARAM lParam) {
  // Pumping messages below can deliver another IMN_SETOPENSTATUS. This flag stops that nested call
  // from pumping again.
  if (ImeState.inOpenStatusNotify) return;
  ImeState.inOpenStatusNotify = 1;
  // The default handling runs first so the system has applied the change before the status is
  // read.
  DefWindowProcA(window, WM_IME_NOTIFY, wParam, lParam);
  const int64_t start = ClockMicroseconds(0);
  while (ClockMicroseconds(0) - start < kOpenStatusPumpMicroseconds) {
    // A nonzero return from the pump ends the wait early.
    if (PumpMessagesBody() != 0) break;
  }
  if (ImmReady() && PlatformApis.ImmGetOpenStatus != nullptr) {
    HIMC context = PlatformApis.ImmGetContext(window);
    ImeState.open = PlatformApis.ImmGetOpenStatus(context) ? 1 : 0;
    PlatformApis.ImmReleaseContext(window, context);
  }
  ImeState.inOpenStatusNotify = 0;
}

LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam) {
  // Every notification returns 0, including those handed to DefWindowProcA.
  switch (wParam) {
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
    case IMN_SETCANDIDATEPOS: KeepCandidateList(window); break;
    case IMN_CLOSECANDIDATE: FreeCandidateList(); break;
    case IMN_SETOPENSTATUS: FollowOpenStatus(window, wParam, lParam); break;
    default: DefWindowProcA(window, WM_IME_NOTIFY, wParam, lParam); break;
  }
  return 0;
}

void ClearComposition() {
  ImeState.composition[0] = '\0';
  ImeState.compositionCursor = 0;
  ImeState.clauseCount = 0;
  ImeState.attributeCount = 0;
}

// One step of the reset after reactivation, with the input context held.
void RunResetStep(HIMC context, int step) {
  switch (step) {
    case 1:
      std::memcpy(ImeState.savedComposition, ImeState.composition, sizeof ImeState.composition);
      if (PlatformApis.ImmNotifyIME != nullptr)
        PlatformApis.ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
      break;
    case 2:
      if (PlatformApis.ImmSetOpenStatus != nullptr) PlatformApis.ImmSetOpenStatus(context, FALSE);
      break;
    case 3:
    case 4:
      if (PlatformApis.ImmSetOpenStatus != nullptr) PlatformApis.ImmSetOpenStatus(context, TRUE);
      if (step == 4 && PlatformApis.ImmSetCompositionStringA != nullptr) {
        const DWORD length = static_cast<DWORD>(std::strlen(ImeState.savedComposition));
        PlatformApis.ImmSetCompositionStringA(context, SCS_SETSTR, ImeState.savedComposition,
                                              length, nullptr, 0);
      }
      break;
    default: break;
  }
}

}  // namespace

LRESULT ImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every input-method message, even one only forwarded, marks activity and moves lastInputTime.
  ImeState.activity = 1;
  ImeState.lastInputTime = ClockMilliseconds();
  switch (message) {
    case WM_IME_STARTCOMPOSITION:
      ImeState.compositionCursor = 0;
      ImeState.composing = 1;
      if (NewerSystem()) ImeState.open = 1;
      return 0;
    case WM_IME_ENDCOMPOSITION:
      ClearComposition();
      ImeState.composing = 0;
      if (NewerSystem()) ImeState.open = 0;
      return 0;
    case WM_IME_COMPOSITION: OnComposition(window, lParam); return 0;
    // Passing 0 as lParam clears the ISC_SHOWUI flags, so the system draws none of its own
    // composition or candidate windows.
    case WM_IME_SETCONTEXT: return DefWindowProcA(window, message, wParam, 0);
    case WM_IME_NOTIFY: return OnNotify(window, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void ImeNoteReactivation() {
  // The reset is only scheduled here. ImeRunResetSteps performs it on the next ProcessKeyInput.
  if (ImeState.inUse && ImeState.open) ImeState.resetStep = 1;
}

int ImeInUse() { return ImeState.inUse; }

void ImeRunResetSteps() {
  if (ImeState.resetStep == 0) return;
  HWND window = WindowState.mainWindow;
  if (window != nullptr && ImmReady()) {
    // Each step gets its own input context and runs in order from resetStep to 4.
    for (int step = ImeState.resetStep; step <= 4; ++step) {
      HIMC context = PlatformApis.ImmGetContext(window);
      RunResetStep(context, step);
      PlatformApis.ImmReleaseContext(window, context);
    }
  }
  // The step is cleared even when no window or input method manager was there, so the reset is
  // dropped and not retried.
  ImeState.resetStep = 0;
}

void ImeLimitComposition(int room) {
  int limit = -1;
  // A negative room becomes 0, so the whole composition is cut away.
  if (ImeState.limitToRoom) limit = room < 0 ? 0 : room;
  // The limit is the smaller of the room, when limitToRoom is set, and a positive maximum length.
  // -1 means no limit. For example, room 10 and a maximum of 6 give 6, and a composition of 8
  // bytes is then cut.
  if (ImeState.maxCompositionLength > 0 && (limit == -1 || ImeState.maxCompositionLength < limit))
    limit = ImeState.maxCompositionLength;
  if (limit == -1) return;
  const int length = static_cast<int>(std::strlen(ImeState.composition));
  if (length <= limit) return;
  // The cut falls on a whole-character boundary, so a double-byte character is never split.
  const int kept = WholeCharBytes(ImeState.composition, length, limit);
  ImeState.composition[kept] = '\0';
  HWND window = WindowState.mainWindow;
  if (window == nullptr || !ImmReady() || PlatformApis.ImmSetCompositionStringA == nullptr) return;
  HIMC context = PlatformApis.ImmGetContext(window);
  // The shortened text is written back so the input method holds the same composition as the
  // library.
  PlatformApis.ImmSetCompositionStringA(context, SCS_SETSTR, ImeState.composition,
                                        static_cast<DWORD>(kept), nullptr, 0);
  PlatformApis.ImmReleaseContext(window, context);
}

int SetImeUse(int flag) {
  ClearLastError();
  // The flag is kept even before a window exists, and InitCharInput applies it once there is one.
  ImeState.inUse = flag != 0;
  if (WindowState.mainWindow != nullptr && PlatformApis.WINNLSEnableIME != nullptr)
    PlatformApis.WINNLSEnableIME(WindowState.mainWindow, flag ? TRUE : FALSE);
  // Switching off also drops any composition and candidate list, so nothing stale is shown.
  if (!flag) {
    FreeCandidateList();
    ClearComposition();
  }
  return 0;
}

}  // namespace LmLib
