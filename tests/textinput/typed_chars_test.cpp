// The raw character buffer and the input method's state through the public operations, in the
// library's own window under Wine: characters arrive as window messages, the input method's
// state from the system's input context.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <string>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "window/window.h"

using namespace LmLib;

namespace {

class TypedChars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    Pump();
  }
  static void TearDownTestSuite() { EndLibrary(); }
  void SetUp() override { ClearInputCharBuffer(); }
  void TearDown() override { SetImeUse(0); }

  static HWND Window() { return WindowState.mainWindow; }
  static void Pump() {
    for (int i = 0; i < 5; ++i) PumpMessages();
  }
  static void Char(int character) { SendMessageA(Window(), WM_CHAR, character, 1); }
  static void KeyDown(int virtualKey) { SendMessageA(Window(), WM_KEYDOWN, virtualKey, 1); }
  static void SetOpenStatus(BOOL open) {
    HIMC context = ImmGetContext(Window());
    ImmSetOpenStatus(context, open);
    ImmReleaseContext(Window(), context);
  }
};

TEST_F(TypedChars, CharactersWaitInTheBufferWithoutAField) {
  Char('a');
  Char('b');
  KeyDown(VK_LEFT);
  Char(10);  // a line feed is stocked as Enter
  Char(0x82);
  Char(0xA0);  // "あ" in CP932, lead byte first
  Pump();      // no active field: nothing takes them
  EXPECT_EQ(GetInputChar(0), 'a');
  EXPECT_EQ(GetInputChar(0), 'a');
  EXPECT_EQ(GetInputChar(), 'a');
  EXPECT_EQ(GetInputChar(), 'b');
  EXPECT_EQ(GetInputChar(), InputCharLeft);
  EXPECT_EQ(GetInputChar(), 13);
  EXPECT_EQ(GetInputChar(), 0x82A0);
  EXPECT_EQ(GetInputChar(), 0);
  // A lead byte is handed out only with its partner.
  Char(0x82);
  EXPECT_EQ(GetInputChar(), 0);
  Char(0xA2);
  EXPECT_EQ(GetInputChar(), 0x82A2);
}

TEST_F(TypedChars, TheBufferHolds1024BytesAndClears) {
  for (int i = 0; i < 1100; ++i) Char('0' + i % 10);
  int count = 0;
  for (int c; (c = GetInputChar()) != 0; ++count) EXPECT_EQ(c, '0' + count % 10) << count;
  EXPECT_EQ(count, 1024);
  Char('z');
  EXPECT_EQ(ClearInputCharBuffer(), 0);
  EXPECT_EQ(GetInputChar(0), 0);
}

TEST_F(TypedChars, AnActiveFieldTakesTheCharacters) {
  const int field = MakeKeyInput(16, 1, 0, 0);
  ASSERT_NE(field, -1);
  ASSERT_EQ(SetActiveKeyInput(field), 0);
  Char('x');
  EXPECT_EQ(GetInputChar(0), 'x');  // until the frame's processing
  Pump();
  EXPECT_EQ(GetInputChar(), 0);
  char text[8];
  EXPECT_EQ(GetKeyInputText(field, text, sizeof text), 1);
  DeleteKeyInput(field);
}

TEST_F(TypedChars, InputMethodStateFollowsTheSystem) {
  EXPECT_EQ(CheckImeOpen(), 0);
  EXPECT_EQ(CheckImeComposing(), 0);
  ASSERT_EQ(SetImeUse(1), 0);
  SetOpenStatus(TRUE);
  EXPECT_EQ(CheckImeOpen(), 1);
  SendMessageA(Window(), WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_EQ(CheckImeComposing(), 1);
  SendMessageA(Window(), WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_EQ(CheckImeComposing(), 0);
  SetOpenStatus(FALSE);
  EXPECT_EQ(CheckImeOpen(), 0);
  // Switched off for the window, nothing of it counts as open.
  SetOpenStatus(TRUE);
  SendMessageA(Window(), WM_IME_STARTCOMPOSITION, 0, 0);
  ASSERT_EQ(SetImeUse(0), 0);
  EXPECT_EQ(CheckImeOpen(), 0);
  EXPECT_EQ(CheckImeComposing(), 0);
}

}  // namespace
