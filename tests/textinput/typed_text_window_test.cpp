// Typed text in the library's own window under Wine: keyboard messages through the window
// procedure, the input method's messages from the system's own input context, the system
// clipboard, and the reset of the input method after reactivation.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>

#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "core/log.h"
#include "textinput/char_buffer.h"
#include "textinput/ime_state.h"
#include "textinput/key_input.h"
#include "window/char_input_hooks.h"
#include "tests/support/log_capture.h"
#include "window/window.h"

using namespace LmLib;

namespace {

class TypedText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    WindowModeFlag = 1;
    ASSERT_EQ(InitLibrary(), 0);
    Pump();
  }
  static void TearDownTestSuite() { EndLibrary(); }

  void SetUp() override {
    field = MakeKeyInput(32, 1, 0, 0);
    ASSERT_NE(field, -1);
    ASSERT_EQ(SetActiveKeyInput(field), 0);
  }
  void TearDown() override {
    DeleteKeyInput(field);
    SetImeCompositionLimit(0, 0);
  }

  static HWND Window() { return WindowState.mainWindow; }
  static void Pump() {
    for (int i = 0; i < 5; ++i) PumpMessages();
  }
  std::string Text() const {
    char buffer[64];
    const int length = GetKeyInputText(field, buffer, sizeof buffer);
    return length < 0 ? "<invalid>" : std::string(buffer, static_cast<size_t>(length));
  }
  static void Char(int character) { SendMessageA(Window(), WM_CHAR, character, 1); }
  static void KeyDown(int virtualKey) { SendMessageA(Window(), WM_KEYDOWN, virtualKey, 1); }

  // The composition of the window's input context, as the system holds it.
  static std::string SystemComposition() {
    HIMC context = ImmGetContext(Window());
    char buffer[256] = {};
    const LONG count = ImmGetCompositionStringA(context, GCS_COMPSTR, buffer, sizeof buffer);
    ImmReleaseContext(Window(), context);
    return std::string(buffer, count > 0 ? static_cast<size_t>(count) : 0);
  }

  // Sets the composition as an input method would. The wide form: Wine 8 takes the length
  // given to ImmSetCompositionStringA for a length in wide characters' bytes.
  static void SetSystemComposition(const wchar_t* text) {
    HIMC context = ImmGetContext(Window());
    ImmSetOpenStatus(context, TRUE);
    ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(text),
                             static_cast<DWORD>(wcslen(text) * sizeof(wchar_t)), nullptr, 0);
    ImmReleaseContext(Window(), context);
  }

  static std::string LogText() { return lmtest::ReadCapturedLog(); }

  int field = -1;
};

TEST_F(TypedText, WindowMessagesReachTheField) {
  for (char c : std::string("Hanako")) Char(c);
  Pump();
  EXPECT_EQ(Text(), "Hanako");
  // Editing keys arrive as WM_KEYDOWN, Backspace as a character; Page Up is typed.
  KeyDown(VK_HOME);
  KeyDown(VK_DELETE);
  KeyDown(VK_END);
  KeyDown(VK_LEFT);
  Char(8);
  KeyDown(VK_PRIOR);
  KeyDown('A');  // a key with a character of its own stocks nothing here
  Pump();
  EXPECT_EQ(Text(), "ana\x17o");
  // A double-byte character arrives as two WM_CHAR messages, lead byte first.
  KeyDown(VK_END);
  Char(0x96);
  Pump();
  EXPECT_EQ(Text(), "ana\x17o");
  Char(0xBC);
  Pump();
  EXPECT_EQ(Text(), "ana\x17o\x96\xBC");
  // Control characters that are not editing codes are dropped; a line feed ends the field.
  Char(2);
  Char(10);
  Pump();
  EXPECT_EQ(CheckKeyInput(field), 1);
  EXPECT_EQ(Text(), "ana\x17o\x96\xBC");
}

TEST_F(TypedText, CompositionAndResultComeFromTheInputContext) {
  HIMC context = ImmGetContext(Window());
  ASSERT_NE(context, nullptr);
  ImmSetOpenStatus(context, TRUE);
  // Setting the composition makes the system send start and composition messages.
  ASSERT_TRUE(
      ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(L"Taro"), 8, nullptr, 0));
  EXPECT_EQ(ImeState.composing, 1);
  EXPECT_STREQ(ImeState.composition, "Taro");
  Pump();
  EXPECT_EQ(Text(), "");  // a composition is not text yet
  // Completing it delivers the result string, which is typed through the buffer.
  ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  ImmReleaseContext(Window(), context);
  EXPECT_EQ(ImeState.composing, 0);
  EXPECT_STREQ(ImeState.composition, "");
  Pump();
  EXPECT_EQ(Text(), "Taro");
}

TEST_F(TypedText, MessagesSentToTheWindowDriveTheCompositionState) {
  SendMessageA(Window(), WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_EQ(ImeState.composing, 1);
  EXPECT_EQ(ImeState.activity, 1);
  std::strcpy(ImeState.composition, "abc");
  EXPECT_EQ(SendMessageA(Window(), WM_IME_ENDCOMPOSITION, 0, 0), 0);
  EXPECT_EQ(ImeState.composing, 0);
  EXPECT_STREQ(ImeState.composition, "");
  // The input context keeps its last result string: each composition message that reports a
  // result types it once more.
  SetSystemComposition(L"Ken");
  HIMC context = ImmGetContext(Window());
  ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  ImmReleaseContext(Window(), context);
  Pump();
  EXPECT_EQ(Text(), "Ken");
  EXPECT_EQ(SendMessageA(Window(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 0);
  EXPECT_EQ(Text(), "Ken");  // typed on the next frame
  Pump();
  EXPECT_EQ(Text(), "KenKen");
  // Without the result flag nothing is typed.
  SendMessageA(Window(), WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  Pump();
  EXPECT_EQ(Text(), "KenKen");
}

TEST_F(TypedText, OpenStatusFollowsTheInputContext) {
  HIMC context = ImmGetContext(Window());
  ImmSetOpenStatus(context, FALSE);
  ImeState.open = 1;
  ImmSetOpenStatus(context, TRUE);  // the system notifies the window of the change
  EXPECT_EQ(ImeState.open, 1);
  ImmSetOpenStatus(context, FALSE);
  EXPECT_EQ(ImeState.open, 0);
  ImmReleaseContext(Window(), context);
}

TEST_F(TypedText, EmptyCandidateListIsLogged) {
  HIMC context = ImmGetContext(Window());
  ImmReleaseContext(Window(), context);
  EXPECT_EQ(SendMessageA(Window(), WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1), 0);
  EXPECT_EQ(ImeState.candidateList, nullptr);
  char line[128];
  std::snprintf(line, sizeof line, "漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x\r\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(Window())),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
  EXPECT_NE(LogText().find(line), std::string::npos) << line;
  EXPECT_EQ(SendMessageA(Window(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1), 0);
}

TEST_F(TypedText, CutAndPasteThroughTheSystemClipboard) {
  SetKeyInputText(field, "名前: Taro");
  ASSERT_EQ(SetKeyInputSelection(field, 0, 4), 0);
  Char(24);  // Ctrl+X
  Pump();
  EXPECT_EQ(Text(), ": Taro");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "名前");
  GlobalUnlock(data);
  CloseClipboard();
  KeyDown(VK_END);
  Char(22);  // Ctrl+V
  Pump();
  EXPECT_EQ(Text(), ": Taro名前");
}

TEST_F(TypedText, PasteOfAClipboardWithoutTextTypesNothing) {
  SetKeyInputText(field, "ab");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  Char(22);
  Char('c');
  Pump();
  EXPECT_EQ(Text(), "abc");
}

// What the library hands to ImmSetCompositionStringA, recorded on the way to the system. It
// goes on as the wide call: Wine 8 reads the length of the narrow call as a length in wide
// characters' bytes, so half the string would arrive.
struct SetCompositionCall {
  int calls;
  std::string text;
};
SetCompositionCall LastSetComposition;
BOOL(WINAPI* RealSetComposition)(HIMC, DWORD, LPVOID, DWORD, LPVOID, DWORD);
BOOL WINAPI RecordSetComposition(HIMC context, DWORD index, LPVOID comp, DWORD compLength,
                                 LPVOID read, DWORD readLength) {
  ++LastSetComposition.calls;
  LastSetComposition.text.assign(static_cast<const char*>(comp), compLength);
  if (index != SCS_SETSTR || read != nullptr || readLength != 0) return FALSE;
  wchar_t wide[1100];
  const int count = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(comp),
                                        static_cast<int>(compLength), wide, 1100);
  return ImmSetCompositionStringW(context, SCS_SETSTR, wide,
                                  static_cast<DWORD>(count) * sizeof(wchar_t), nullptr, 0);
}

class TypedTextRecorded : public TypedText {
 protected:
  void SetUp() override {
    TypedText::SetUp();
    LastSetComposition = {};
    RealSetComposition = PlatformApis.ImmSetCompositionStringA;
    ASSERT_NE(RealSetComposition, nullptr);
    PlatformApis.ImmSetCompositionStringA = RecordSetComposition;
  }
  void TearDown() override {
    PlatformApis.ImmSetCompositionStringA = RealSetComposition;
    HIMC context = ImmGetContext(Window());
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(Window(), context);
    Pump();
    TypedText::TearDown();
  }
};

TEST_F(TypedTextRecorded, ReactivationPutsTheCompositionBack) {
  SetSystemComposition(L"Yama");
  ASSERT_STREQ(ImeState.composition, "Yama");
  ASSERT_EQ(ImeState.inUse, 1);
  ImeState.open = 1;
  CharInputHooks.noteReactivation();
  EXPECT_EQ(ImeState.resetStep, 1);
  Pump();
  EXPECT_EQ(ImeState.resetStep, 0);
  EXPECT_STREQ(ImeState.savedComposition, "Yama");
  // Cancelled, closed, opened, and the saved composition put back.
  EXPECT_EQ(LastSetComposition.calls, 1);
  EXPECT_EQ(LastSetComposition.text, "Yama");
  HIMC context = ImmGetContext(Window());
  EXPECT_TRUE(ImmGetOpenStatus(context));
  ImmReleaseContext(Window(), context);
  EXPECT_EQ(Text(), "");
}

TEST_F(TypedTextRecorded, ReactivationWithTheInputMethodClosedChangesNothing) {
  ImeState.open = 0;
  CharInputHooks.noteReactivation();
  EXPECT_EQ(ImeState.resetStep, 0);
}

TEST_F(TypedTextRecorded, CompositionIsCutToTheRoomLeftInTheField) {
  SetImeCompositionLimit(1, 0);
  SetKeyInputText(field, std::string(30, 'x').c_str());  // room for 2 bytes
  SetSystemComposition(L"abcd");
  ASSERT_STREQ(ImeState.composition, "abcd");
  Pump();
  EXPECT_STREQ(ImeState.composition, "ab");
  EXPECT_EQ(LastSetComposition.text, "ab");
  // The smaller of the two limits applies.
  SetImeCompositionLimit(1, 1);
  SetSystemComposition(L"cd");
  Pump();
  EXPECT_STREQ(ImeState.composition, "c");
  EXPECT_EQ(LastSetComposition.text, "c");
}

TEST_F(TypedTextRecorded, NoLimitLeavesTheCompositionAlone) {
  SetKeyInputText(field, std::string(31, 'x').c_str());
  SetSystemComposition(L"abcd");
  Pump();
  EXPECT_STREQ(ImeState.composition, "abcd");
  EXPECT_EQ(LastSetComposition.calls, 0);
}

TEST_F(TypedText, DeletedHandleIsRefusedAndCloseDeletesEveryField) {
  const int other = MakeKeyInput(4, 0, 0, 0);
  ASSERT_EQ(DeleteKeyInput(other), 0);
  EXPECT_EQ(SetActiveKeyInput(other), -1);
  EXPECT_EQ(CheckKeyInput(other), -1);
  // The window's close runs the reset: every field goes, and the input method with them.
  CharInputHooks.resetKeyInput();
  EXPECT_EQ(CheckKeyInput(field), -1);
  EXPECT_EQ(GetActiveKeyInput(), -1);
  EXPECT_EQ(ImeState.inUse, 0);
}

}  // namespace
