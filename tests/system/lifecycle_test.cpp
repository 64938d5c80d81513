// Start-up and shut-down of the whole library under Wine: repeated calls, the double-start
// refusal, closing the window, and the log they leave.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "tests/support/log_capture.h"
#include "window/window.h"

namespace {

std::string ReadLog() { return lmtest::ReadCapturedLog(); }

// Each text must appear in the log after the one before it.
void ExpectInOrder(const std::string& log, std::initializer_list<const char*> texts) {
  size_t at = 0;
  for (const char* text : texts) {
    size_t found = log.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\n"
                                        << log;
    at = found + 1;
  }
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { LmLib::WindowModeFlag = 1; }
};

TEST_F(Lifecycle, StartAndEndTwiceReturnZero) {
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  HWND window = LmLib::WindowState.mainWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(LmLib::InitLibrary(), 0);
  EXPECT_EQ(LmLib::WindowState.mainWindow, window);  // the second call changed nothing
  EXPECT_EQ(LmLib::EndLibrary(), 0);
  EXPECT_EQ(LmLib::EndLibrary(), 0);
  EXPECT_FALSE(IsWindow(window));
  ExpectInOrder(ReadLog(), {"ＣＯＭの初期化... 成功しました", "二重起動はされていませんでした",
                            "ウインドウクラスを登録します... 登録に成功しました",
                            "ウインドウモード起動用のウインドウを作成します",
                            "ウインドウの作成に成功しました", "ＣＯＭを終了... 完了",
                            "Alloc memory dump", "Total size:0(0.000kb)  Alloc num:0"});
}

TEST_F(Lifecycle, SecondInstanceIsRefusedAfterAFullShutDown) {
  // Another copy of this program: a window of the class the library makes for a program without
  // a title, a fixed prefix and the program's file name.
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string path = self;
  const std::string className = "L123987M" + path.substr(path.find_last_of("\\/") + 1);
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = className.c_str();
  ASSERT_NE(RegisterClassA(&cls), 0);
  HWND other = CreateWindowA(className.c_str(), "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             cls.hInstance, nullptr);
  ASSERT_NE(other, nullptr);

  // The failed start-up gives the system its screen saver back.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
  EXPECT_EQ(LmLib::InitLibrary(), -1);
  EXPECT_EQ(LmLib::LibraryInitialised, 0);
  EXPECT_EQ(LmLib::LibraryStarting, 0);
  BOOL screenSaver = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
  EXPECT_TRUE(screenSaver);
  std::string log = ReadLog();
  ExpectInOrder(log, {"ソフトの二重起動検査... 二重起動されています、ソフトを終了します",
                      "ＣＯＭを終了... 完了", "Total size:0(0.000kb)  Alloc num:0"});

  DestroyWindow(other);
  UnregisterClassA(className.c_str(), cls.hInstance);
  LmLib::QuitRequested = 0;
  LmLib::DrawingStopped = 0;
}

// A start after a shut-down clears the quit flags the shut-down left raised, or its message
// loop would end at once.
TEST_F(Lifecycle, RestartClearsTheQuitFlags) {
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  ASSERT_EQ(LmLib::EndLibrary(), 0);
  EXPECT_EQ(LmLib::QuitRequested, 1);
  EXPECT_EQ(LmLib::DrawingStopped, 1);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  EXPECT_EQ(LmLib::QuitRequested, 0);
  EXPECT_EQ(LmLib::DrawingStopped, 0);
  EXPECT_EQ(LmLib::PumpMessages(), 0);
  EXPECT_EQ(LmLib::EndLibrary(), 0);
}

TEST_F(Lifecycle, ClosingTheWindowEndsTheWaitAndTheLoop) {
  LmLib::QuitRequested = 0;
  LmLib::DrawingStopped = 0;
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  PostMessageA(LmLib::WindowState.mainWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(LmLib::WaitForKey(), 0);
  EXPECT_EQ(LmLib::PumpMessages(), -1);
  EXPECT_EQ(LmLib::PumpMessages(), -1);
  EXPECT_EQ(LmLib::EndLibrary(), 0);
}

}  // namespace
