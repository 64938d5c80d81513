// The log writer: line ends, the open-line rule, indentation, long texts, log off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/file.h"
#include "tests/support/log_capture.h"

namespace {

uint32_t fixedNow = 0;
uint32_t FixedClock() { return fixedNow; }

std::vector<std::string> debuggerPieces;
void CatchDebugger(const char* text) { debuggerPieces.emplace_back(text); }

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(LmLib::LogFolder, ".");
    LmLib::LogOff = 0;
    LmLib::LogTimePrefixOff = 1;
    LmLib::LogTimeSource = FixedClock;
    fixedNow = 1000;
    LmLib::LogStart();
    debuggerPieces.clear();
    LmLib::PlatformDebugOutputHook = CatchDebugger;
  }
  void TearDown() override {
    LmLib::PlatformDebugOutputHook = nullptr;
    LmLib::LogTimeSource = nullptr;
    LmLib::LogOff = 0;
  }
};

TEST_F(LogTest, LineEndsBecomeCrLfUntilTheFirstExistingCrLf) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n", "\r\n"},
      {"x\r\ny\nz\n", "x\r\ny\nz\n"},    // copied unchanged from the existing CR LF on
      {"p\nq\r\nr\n", "p\r\nq\r\nr\n"},  // converted before it, unchanged after
  };
  for (const Case& c : cases) {
    LmLib::LogStart();
    LmLib::LogAdd(c.text);
    EXPECT_EQ(lmtest::ReadCapturedLog(), c.written) << c.text;
  }
}

TEST_F(LogTest, PrefixTabsAndOpenLines) {
  LmLib::LogTimePrefixOff = 0;
  LmLib::LogStart();
  fixedNow = 1007;
  LmLib::LogAdd("first\n");
  LmLib::LogIndent();
  LmLib::LogIndent();
  LmLib::LogAdd("heading... ");
  fixedNow = 1500;
  LmLib::LogAdd("");  // an empty text keeps the line open
  LmLib::LogAdd("done\n");
  LmLib::LogOutdent();
  LmLib::LogOutdent();
  LmLib::LogOutdent();  // stays at zero
  LmLib::LogAddFormat("value %d", 42);
  EXPECT_EQ(lmtest::ReadCapturedLog(), "7:first\r\n7:\t\theading... done\r\n500:value 42\r\n");
}

TEST_F(LogTest, DebuggerSeesEachPieceInOrder) {
  LmLib::LogTimePrefixOff = 0;
  LmLib::LogStart();
  LmLib::LogIndent();
  LmLib::LogAdd("x\n");
  LmLib::LogOutdent();
  EXPECT_EQ(debuggerPieces, (std::vector<std::string>{"0:", "\t", "x\r\n"}));
}

TEST_F(LogTest, LongTextIsWrittenWholeThroughATemporaryBlock) {
  std::string text(300, 'a');
  for (size_t i = 49; i < text.size(); i += 50) text[i] = '\n';
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  LmLib::AllocTraceSize = -1;  // every allocation and release is traced into the log itself
  LmLib::LogAdd(text.c_str());
  LmLib::AllocTraceSize = 0;
  std::string log = lmtest::ReadCapturedLog();
  EXPECT_NE(log.find(expected), std::string::npos);
  EXPECT_NE(log.find("mem alloc  "), std::string::npos);
  EXPECT_NE(log.find("mem free  "), std::string::npos);
  EXPECT_NE(log.find("line:65535"), std::string::npos);
}

TEST_F(LogTest, NothingIsWrittenWhenOffOrWithoutClock) {
  std::remove("Log.txt");
  LmLib::LogOff = 1;
  LmLib::LogStart();
  LmLib::LogAdd("hidden\n");
  EXPECT_EQ(std::fopen("Log.txt", "rb"), nullptr);
  EXPECT_TRUE(debuggerPieces.empty());

  LmLib::LogOff = 0;
  LmLib::LogStart();
  LmLib::LogTimeSource = nullptr;
  LmLib::LogAdd("before the timer library\n");
  EXPECT_EQ(lmtest::ReadCapturedLog(), "");
}

TEST_F(LogTest, FormatKeepsLongTextsInsideItsBuffer) {
  std::string big(2000, 'z');
  LmLib::LogAddFormat("%s", big.c_str());
  std::string log = lmtest::ReadCapturedLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(log.size(), 1022u + 2u);
}

}  // namespace

namespace {

// A log file held open by another program: the first line gives up after a short wait, the
// following ones do not wait again, and writing resumes once the file is free.
TEST_F(LogTest, AFileHeldElsewhereCostsOneShortWait) {
  LmLib::PlatformFile holder = LmLib::PlatformFileOpen("Log.txt", LmLib::kFileWriteExclusive);
  ASSERT_NE(holder, nullptr);
  const uint32_t start = LmLib::PlatformMilliseconds();
  for (int i = 0; i < 40; ++i) LmLib::LogAdd("dropped while held\n");
  const uint32_t spent = LmLib::PlatformMilliseconds() - start;
  LmLib::PlatformFileClose(holder);
  // A retry loop per line would take several seconds here (40 lines of 200 tries each).
  EXPECT_LT(spent, 1500u);
  LmLib::LogAdd("written again\n");
  EXPECT_EQ(lmtest::ReadCapturedLog(), "written again\r\n");
}

// With no log folder there is no log file: the folder never turns into the root of the drive,
// where an unrelated Log.txt must stay as it is.
TEST_F(LogTest, AnEmptyFolderLeavesTheDriveRootAlone) {
  const char* root = "/Log.txt";
  FILE* existing = std::fopen(root, "rb");
  bool ours = existing == nullptr;
  if (existing) std::fclose(existing);
  if (ours) {
    FILE* made = std::fopen(root, "wb");
    if (!made) GTEST_SKIP() << "cannot place a file at the root here";
    std::fputs("someone else's", made);
    std::fclose(made);
  }
  std::string before;
  {
    FILE* f = std::fopen(root, "rb");
    ASSERT_NE(f, nullptr);
    char buffer[256];
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    before.assign(buffer, n);
    std::fclose(f);
  }
  LmLib::LogFolder[0] = '\0';
  LmLib::LogStart();
  LmLib::LogAdd("nowhere\n");
  std::string after;
  FILE* f = std::fopen(root, "rb");
  if (f) {
    char buffer[256];
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    after.assign(buffer, n);
    std::fclose(f);
  }
  if (ours) std::remove(root);
  EXPECT_EQ(after, before);
}

}  // namespace

namespace {

std::vector<std::string> callbackLines;
void CatchLine(const char* utf8Line, void* user) {
  callbackLines.emplace_back(utf8Line);
  ++*static_cast<int*>(user);
}

}  // namespace

// The program hears whole lines in UTF-8, however the library writes them in pieces, and the
// last line that reports a failure is what GetLastErrorText says until the next call clears it.
TEST_F(LogTest, CallbackGetsWholeUtf8LinesAndFailuresBecomeTheLastError) {
  int calls = 0;
  callbackLines.clear();
  ASSERT_EQ(LmLib::SetLogCallback(CatchLine, &calls), 0);
  LmLib::ClearLastError();
  EXPECT_STREQ(LmLib::GetLastErrorText(), "");

  LmLib::LogAdd("ファイル ");
  LmLib::LogAdd("表.png");
  EXPECT_EQ(calls, 0) << "a line is handed on once it is complete";
  LmLib::LogAdd(" の読み込みに失敗しました\n");
  LmLib::LogAddFormat("読み込み完了 %d", 3);
  LmLib::SetLogCallback(nullptr, nullptr);
  LmLib::LogAdd("誰にも渡らない行\n");

  const std::vector<std::string> expected = {u8"ファイル 表.png の読み込みに失敗しました",
                                             u8"読み込み完了 3"};
  EXPECT_EQ(callbackLines, expected);
  EXPECT_EQ(calls, 2);
  EXPECT_STREQ(LmLib::GetLastErrorText(), expected[0].c_str())
      << "a later line that is not a failure leaves the last failure";
  LmLib::ClearLastError();
  EXPECT_STREQ(LmLib::GetLastErrorText(), "");
}

// The failure words of the library's own lines are recognised; reports are not.
TEST_F(LogTest, FailureLinesAreToldFromReports) {
  const struct {
    const char* line;
    bool failure;
  } cases[] = {
      {"ＣＯＭの初期化に失敗しました", true},
      {"フォントハンドル値が異常です", true},
      {"サポート外のオーディオフォーマットです。", true},
      {"同時に開けるファイルの数が限界を超えました", true},
      {"成功しました", false},
      {"ウインドウの作成に成功しました", false},
      {"DirectSound の初期化を行います", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LmLib::IsFailureLine(c.line), c.failure) << c.line;
}

// With the file switched off nothing reaches Log.txt, but the program still hears the lines.
TEST_F(LogTest, LogOffStillTellsTheProgram) {
  int calls = 0;
  callbackLines.clear();
  LmLib::SetLogCallback(CatchLine, &calls);
  LmLib::LogOff = 1;
  LmLib::LogAdd("テクスチャの作成に失敗しました\n");
  LmLib::SetLogCallback(nullptr, nullptr);
  EXPECT_EQ(lmtest::ReadCapturedLog(), "");
  ASSERT_EQ(calls, 1);
  EXPECT_STREQ(LmLib::GetLastErrorText(), u8"テクスチャの作成に失敗しました");
}
