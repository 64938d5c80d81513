// The log writer: line ends, the open-line rule, indentation, long texts, log off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "platform/debug.h"
#include "tests/core/log_capture.h"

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
      {"x\r\ny\nz\n", "x\r\ny\nz\n"},        // copied unchanged from the existing CR LF on
      {"p\nq\r\nr\n", "p\r\nq\r\nr\n"},      // converted before it, unchanged after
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
