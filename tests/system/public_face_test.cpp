// What a game sees of the library beside Log.txt, under Wine: the last failure's text, every
// log line through the callback, and the window class that keeps two copies of one game apart
// while two different games run side by side.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "LmLib.h"
#include "tests/support/files.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

// CP932 -> UTF-8, as the library promises its lines.
std::string Utf8(const std::string& cp932) {
  if (cp932.empty()) return "";
  int wide = MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), &w[0], wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr);
  return out;
}

// A Log.txt line without its time prefix and indentation, as the callback gets it.
std::string Bare(std::string line) {
  size_t tab = line.find_first_not_of('\t');
  return tab == std::string::npos ? "" : line.substr(tab);
}

// Log.txt cannot tell indentation from tabs the text itself begins with, so both sides are
// compared without leading tabs.
std::vector<std::string> heard;
void Hear(const char* line, void*) { heard.push_back(Bare(line)); }

TEST(PublicFace, TheLastErrorNamesTheFileAndTheCallbackHearsLogTxt) {
  LmLib::ChangeWindowMode(1);
  heard.clear();
  ASSERT_EQ(LmLib::SetLogTimePrefixOff(1), 0);
  ASSERT_EQ(LmLib::SetLogCallback(Hear, nullptr), 0);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  EXPECT_STREQ(LmLib::GetLastErrorText(), "") << "a start that succeeded leaves no error";
  EXPECT_EQ(LmLib::SetLogFolder("."), -1) << "log settings are refused while the library runs";

  EXPECT_EQ(LmLib::LoadGraphic("no_such_picture.png"), -1);
  const std::string error = LmLib::GetLastErrorText();
  EXPECT_NE(error.find("no_such_picture.png"), std::string::npos) << error;

  ASSERT_TRUE(lmtest::WriteFile(
      "face.bmp", lmtest::BuildBmp(24, false, lmtest::TestPicture(8, 8, false), {}, {}, {})));
  const int graphic = LmLib::LoadGraphic("face.bmp");
  EXPECT_GE(graphic, 0);
  EXPECT_STREQ(LmLib::GetLastErrorText(), "") << "a call that succeeded clears the last error";
  LmLib::DeleteGraphic(graphic);
  DeleteFileA("face.bmp");
  EXPECT_EQ(LmLib::EndLibrary(), 0);
  LmLib::SetLogCallback(nullptr, nullptr);
  LmLib::SetLogTimePrefixOff(0);

  std::vector<std::string> written;
  for (const std::string& line : lmtest::CapturedLines()) written.push_back(Utf8(Bare(line)));
  ASSERT_GT(written.size(), 20u);
  size_t same = 0;
  while (same < heard.size() && same < written.size() && heard[same] == written[same]) ++same;
  EXPECT_EQ(same, written.size()) << "first difference at line " << same << ": heard \""
                                  << (same < heard.size() ? heard[same] : "(nothing)")
                                  << "\", Log.txt \""
                                  << (same < written.size() ? written[same] : "(nothing)") << "\"";
  EXPECT_EQ(heard.size(), written.size());
}

// The program this test runs as, started a second time by the test (directly or as a copy under
// another name): it starts the library, says whether it could, and holds its window until told.
TEST(PublicFace, DISABLED_SecondProgram) {
  LmLib::ChangeWindowMode(1);
  LmLib::SetLogOff(1);
  const int started = LmLib::InitLibrary();
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, "LmLibTestSecondReady");
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, "LmLibTestSecondStop");
  if (started == 0 && ready) SetEvent(ready);
  if (started == 0 && stop) WaitForSingleObject(stop, 20000);
  LmLib::EndLibrary();
  ExitProcess(started == 0 ? 0 : 3);
}

// Starts this test program again as `program`, running only the second-program test; waits
// until that program has its window or has ended.
struct SecondRun {
  PROCESS_INFORMATION process{};
  bool started = false;
  bool ready = false;
};

// Waits for one of the objects while answering this program's window: the other program's
// start-up sends messages to every top-level window, ours included, and waits for the answers.
DWORD WaitAnswering(HANDLE* objects, DWORD count) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    const DWORD woke = MsgWaitForMultipleObjects(count, objects, FALSE, 100, QS_ALLINPUT);
    if (woke < WAIT_OBJECT_0 + count) return woke;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return WAIT_TIMEOUT;
}

SecondRun StartSecond(const std::string& program, HANDLE ready) {
  SecondRun run;
  std::string command = "\"" + program +
                        "\" --gtest_also_run_disabled_tests "
                        "--gtest_filter=PublicFace.DISABLED_SecondProgram";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  run.started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &run.process) != 0;
  if (!run.started) return run;
  HANDLE waits[2] = {ready, run.process.hProcess};
  run.ready = WaitAnswering(waits, 2) == WAIT_OBJECT_0;
  return run;
}

// Lets the second program go and returns its exit code.
DWORD EndSecond(SecondRun* run, HANDLE stop) {
  if (!run->started) return 1000;
  SetEvent(stop);
  WaitAnswering(&run->process.hProcess, 1);
  DWORD code = 1001;
  GetExitCodeProcess(run->process.hProcess, &code);
  CloseHandle(run->process.hThread);
  CloseHandle(run->process.hProcess);
  ResetEvent(stop);
  return code;
}

// A second copy of the running game is refused, as before; the same program under another file
// name is another game and runs beside it, as does any program once the window is gone.
TEST(PublicFace, TwoGamesRunSideBySideButTwoCopiesOfOneDoNot) {
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string copy = std::string(self).substr(0, std::string(self).rfind('\\') + 1) +
                           "another_game_built_on_lmlib.exe";
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "LmLibTestSecondReady");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "LmLibTestSecondStop");

  LmLib::ChangeWindowMode(1);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  SecondRun sameGame = StartSecond(self, ready);
  EXPECT_FALSE(sameGame.ready);
  EXPECT_EQ(EndSecond(&sameGame, stop), 3u) << "a second copy of the same game is refused";

  ResetEvent(ready);
  SecondRun otherGame = StartSecond(copy, ready);
  EXPECT_TRUE(otherGame.ready) << "another game runs while this one runs";
  EXPECT_EQ(EndSecond(&otherGame, stop), 0u);
  EXPECT_EQ(LmLib::EndLibrary(), 0);

  ResetEvent(ready);
  SecondRun afterwards = StartSecond(self, ready);
  EXPECT_TRUE(afterwards.ready) << "once this copy ended, the game starts again";
  EXPECT_EQ(EndSecond(&afterwards, stop), 0u);

  CloseHandle(ready);
  CloseHandle(stop);
  DeleteFileA(copy.c_str());
}

// A game that names itself gets its title as class name, so another game with another title runs
// beside it; settings that shape the window are refused while it exists.
TEST(PublicFace, WindowSettingsApplyBeforeStartAndTheTitleAlsoAfter) {
  LmLib::ChangeWindowMode(1);
  ASSERT_EQ(LmLib::SetWindowTitle("Public face test"), 0);
  ASSERT_EQ(LmLib::SetWindowSize(320, 200), 0);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  HWND window = FindWindowA("Public face test", nullptr);
  ASSERT_NE(window, nullptr) << "the class name follows the title";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 320);
  EXPECT_EQ(client.bottom - client.top, 200);
  EXPECT_EQ(LmLib::SetWindowSize(640, 480), -1);
  EXPECT_EQ(LmLib::SetWindowClassName("Other"), -1);
  EXPECT_EQ(LmLib::SetNoSoundMode(1), -1);
  EXPECT_EQ(LmLib::SetWindowTitle("Renamed"), 0);
  char title[64] = "";
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Renamed");
  EXPECT_EQ(LmLib::EndLibrary(), 0);
}

}  // namespace
