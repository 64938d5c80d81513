// Files a game opens itself (FileOpen ... FileClose) and the archive settings it changes: bytes
// from an archive packed by the lmarc program with --key, the seek rules against the size, and
// bad input refused with a log line and nothing leaked.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "core/handle_type.h"
#include "file/archive_layer.h"
#include "file/file_handle.h"
#include "file/stream.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

constexpr const char* kKey = "Kagi-0123456789";  // longer than the 12 bytes a key fills

// Packs folder into archive with the lmarc program built beside the tests.
void Pack(const std::string& folder, const std::string& archive, const std::string& options) {
  std::string program = LM_LMARC;
#if defined(_WIN32)
  for (char& c : program)
    if (c == '/') c = '\\';
#endif
  const std::string command = program + " pack " + folder + " " + archive + " --quiet " + options;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<uint8_t> ReadWhole(int handle) {
  std::vector<uint8_t> data;
  uint8_t buffer[4096];
  for (;;) {
    const int got = FileRead(buffer, static_cast<int>(sizeof(buffer)), handle);
    EXPECT_GE(got, 0);
    if (got <= 0) break;
    data.insert(data.end(), buffer, buffer + got);
  }
  return data;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    lmtest::StartCapturedLog();
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const char* old : {"src", "game", "loose", "game.LMA", "stored.LMA", "game.pak"})
      fs::remove_all(old, ignored);
    fs::create_directories("src/sub");
    big = lmtest::PatternBytes(300000, 7);
    lmtest::WriteFile("src/big.bin", big);
    lmtest::WriteFile("src/sub/thirty.bin", lmtest::PatternBytes(30, 3));
    lmtest::WriteFile("src/note.txt", Bytes("in the archive"));
    ASSERT_EQ(FileHandlesStart(), 0);
    ArchiveLayerStart();
    SetStreamFunctions(nullptr);
  }
  void TearDown() override {
    SetArchiveKey(nullptr);
    SetArchiveExtension("LMA");
    SetLooseFilesFirst(0);
    EXPECT_EQ(FileHandlesEnd(), 0);
    EXPECT_EQ(ArchiveAwareOpenCount(), 0);
    ArchiveLayerEnd();
    lmtest::StopCapturedLog();
  }
  std::vector<uint8_t> big;
};

TEST_F(FileAccess, KeyedArchiveReadsAfterSetArchiveKey) {
  // Compressed entries and stored ones take different roads through the layer.
  for (const char* options : {"", "--store"}) {
    SCOPED_TRACE(options);
    SetArchiveKey(nullptr);  // also lets go of the archive read last time round
    std::error_code ignored;
    std::filesystem::remove("game.LMA", ignored);
    Pack("src", "game.LMA", std::string("--key ") + kKey + " " + options);
    // Without the key the archive does not open, and there is no loose "game" folder.
    EXPECT_EQ(FileOpen("game\\big.bin"), -1);
    ASSERT_EQ(SetArchiveKey(kKey), 0);
    const int file = FileOpen("game\\big.bin");
    ASSERT_GE(file, 0);
    EXPECT_EQ(FileSize(file), static_cast<long long>(big.size()));
    EXPECT_TRUE(ReadWhole(file) == big);
    EXPECT_EQ(FileTell(file), static_cast<long long>(big.size()));
    const int note = FileOpen("GAME/Note.TXT");  // letter case and separators do not matter
    ASSERT_GE(note, 0);
    EXPECT_EQ(ReadWhole(note), Bytes("in the archive"));
    EXPECT_EQ(FileClose(file), 0);
    EXPECT_EQ(FileClose(note), 0);
  }
  // Going back to no key lets go of the keyed archive and reads unkeyed ones again.
  ASSERT_EQ(SetArchiveKey(""), 0);
  std::error_code ignored;
  std::filesystem::remove("game.LMA", ignored);
  Pack("src", "game.LMA", "");
  const int file = FileOpen("game\\sub\\thirty.bin");
  ASSERT_GE(file, 0);
  EXPECT_EQ(ReadWhole(file), lmtest::PatternBytes(30, 3));
  EXPECT_EQ(FileClose(file), 0);
}

TEST_F(FileAccess, SeekTellAndSizeFollowTheFile) {
  std::filesystem::create_directories("loose");
  lmtest::WriteFile("loose/thirty.bin", lmtest::PatternBytes(30, 3));
  Pack("src", "game.LMA", "");
  Pack("src", "stored.LMA", "--store");
  struct Case {
    int origin;
    long long offset;
    long long expected;  // the position afterwards; -1: refused, the position stays at 10
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 30, 30},
      {0, 31, -1},
      {0, -1, -1},
      {1, 5, 15},
      {1, -10, 0},
      {1, -11, -1},
      {1, 20, 30},
      {1, 21, -1},
      {2, 0, 30},
      {2, -30, 0},
      {2, 1, -1},
      {2, -31, -1},
      {3, 0, -1},
      {-1, 0, -1},
      {0, 1LL << 32, -1},
      {1, LLONG_MIN, -1},
      {2, LLONG_MAX, -1},
      {0, (1LL << 32) + 5, -1},
  };
  const std::vector<uint8_t> bytes = lmtest::PatternBytes(30, 3);
  for (const char* path :
       {"loose\\thirty.bin", "game\\sub\\thirty.bin", "stored\\sub\\thirty.bin"}) {
    const int file = FileOpen(path);
    ASSERT_GE(file, 0) << path;
    EXPECT_EQ(FileSize(file), 30);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + " origin " + std::to_string(c.origin) + " offset " +
                   std::to_string(c.offset));
      ASSERT_EQ(FileSeek(file, 10, FileSeekStart), 0);
      EXPECT_EQ(FileSeek(file, c.offset, c.origin), c.expected < 0 ? -1 : 0);
      const long long at = c.expected < 0 ? 10 : c.expected;
      EXPECT_EQ(FileTell(file), at);
      // The next read starts there and stops at the end.
      uint8_t four[4] = {};
      const int got = FileRead(four, 4, file);
      EXPECT_EQ(got, static_cast<int>(std::min(4LL, 30 - at)));
      for (int i = 0; i < got; ++i) EXPECT_EQ(four[i], bytes[at + i]);
    }
    // At the end a read finds nothing; a zero-byte read is not a failure.
    ASSERT_EQ(FileSeek(file, 0, FileSeekEnd), 0);
    uint8_t one = 0;
    EXPECT_EQ(FileRead(&one, 1, file), 0);
    EXPECT_EQ(FileRead(&one, 0, file), 0);
    EXPECT_EQ(FileClose(file), 0);
  }
}

TEST_F(FileAccess, BadInputFailsWithALineAndLeaksNothing) {
  const int file = FileOpen("src\\note.txt");
  ASSERT_GE(file, 0);
  const int closed = FileOpen("src\\note.txt");
  ASSERT_GE(closed, 0);
  ASSERT_EQ(FileClose(closed), 0);
  const int32_t allocations = AllocCount();
  // A live file handle's slot and check number under another type's bits.
  const int wrongType = (file & ~kHandleTypeMask) | kHandleTypeGraphic;
  const int handles[] = {-1, 0, closed, wrongType, file | 0x0000FFFF, kHandleTypeFile | 0x3FF0000};
  uint8_t buffer[8];
  for (int handle : handles) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(FileRead(buffer, 8, handle), -1);
    EXPECT_EQ(FileSeek(handle, 0, FileSeekStart), -1);
    EXPECT_EQ(FileTell(handle), -1);
    EXPECT_EQ(FileSize(handle), -1);
    EXPECT_EQ(FileClose(handle), -1);
  }
  EXPECT_EQ(FileRead(nullptr, 8, file), -1);
  EXPECT_EQ(FileRead(buffer, -1, file), -1);
  EXPECT_EQ(FileRead(buffer, INT_MIN, file), -1);
  EXPECT_EQ(FileOpen(nullptr), -1);
  EXPECT_EQ(FileOpen("src\\missing.txt"), -1);
  // The program can read why (UTF-8), until its next call succeeds.
  EXPECT_NE(std::string(GetLastErrorText()).find("missing.txt"), std::string::npos);
  EXPECT_EQ(FileSize(file), 14);
  EXPECT_STREQ(GetLastErrorText(), "");
  EXPECT_EQ(FileSeek(file, 15, FileSeekStart), -1);
  EXPECT_NE(std::string(GetLastErrorText()).find("FileSeek"), std::string::npos);
  EXPECT_EQ(FileOpen(""), -1);
  EXPECT_EQ(AllocCount(), allocations);
  // The good handle is untouched by all of it.
  EXPECT_EQ(FileTell(file), 0);
  EXPECT_EQ(ReadWhole(file), Bytes("in the archive"));
  EXPECT_EQ(FileClose(file), 0);
  EXPECT_EQ(FileClose(file), -1);  // twice is refused

  const std::string log = lmtest::ReadCapturedLog();
  for (const char* line :
       {"FileRead に無効なファイルハンドル -1 が渡されました", "FileClose に無効なファイルハンドル",
        "FileRead に無効な読み込み先 (null) が渡されました",
        "FileRead に無効なサイズ -1 が渡されました",
        "FileOpen に無効なファイル名 (null) が渡されました",
        "右記のファイルのオープンに失敗しました：src\\missing.txt",
        "FileSeek に無効なファイルハンドル"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(FileAccess, ClosedTableRefusesEverything) {
  const int file = FileOpen("src\\note.txt");
  ASSERT_GE(file, 0);
  // Ending the table closes what is still open (the layer counts no open file afterwards).
  ASSERT_EQ(FileHandlesEnd(), 0);
  EXPECT_EQ(ArchiveAwareOpenCount(), 0);
  EXPECT_EQ(FileOpen("src\\note.txt"), -1);
  EXPECT_EQ(FileTell(file), -1);
  EXPECT_EQ(FileClose(file), -1);
  ASSERT_EQ(FileHandlesStart(), 0);
}

TEST_F(FileAccess, CloseWhileAnotherThreadReadsIsRefusedNotUsedAfterFree) {
  const int file = FileOpen("src\\big.bin");
  ASSERT_GE(file, 0);
  std::atomic<int> reads{0};
  std::thread reader([&] {
    uint8_t buffer[64];
    for (;;) {
      if (FileRead(buffer, static_cast<int>(sizeof(buffer)), file) < 0) break;
      FileSeek(file, 0, FileSeekStart);
      ++reads;
    }
  });
  while (reads < 100) std::this_thread::yield();
  EXPECT_EQ(FileClose(file), 0);
  reader.join();  // the reader's next call is refused, so it ends
  EXPECT_EQ(ArchiveAwareOpenCount(), 0);
}

TEST_F(FileAccess, ExtensionAndLooseFirstSettings) {
  Pack("src", "game.pak", "");
  std::filesystem::create_directories("game");
  lmtest::WriteFile("game/note.txt", Bytes("on the disk"));
  // "LMA" finds no archive: the disk answers.
  int file = FileOpen("game\\note.txt");
  ASSERT_GE(file, 0);
  EXPECT_EQ(ReadWhole(file), Bytes("on the disk"));
  FileClose(file);
  ASSERT_EQ(SetArchiveExtension("pak"), 0);
  file = FileOpen("game\\note.txt");
  ASSERT_GE(file, 0);
  EXPECT_EQ(ReadWhole(file), Bytes("in the archive"));
  FileClose(file);
  // A file only in the archive, and one only on the disk, with the disk asked first.
  ASSERT_EQ(SetLooseFilesFirst(1), 0);
  file = FileOpen("game\\note.txt");
  ASSERT_GE(file, 0);
  EXPECT_EQ(ReadWhole(file), Bytes("on the disk"));
  FileClose(file);
  file = FileOpen("game\\big.bin");
  ASSERT_GE(file, 0);
  EXPECT_EQ(FileSize(file), static_cast<long long>(big.size()));
  FileClose(file);
  ASSERT_EQ(SetLooseFilesFirst(0), 0);
  // A mapping remembered for "pak" is forgotten with the extension.
  ASSERT_EQ(SetArchiveExtension("LMA"), 0);
  EXPECT_EQ(FileOpen("game\\big.bin"), -1);

  for (const char* bad : {"", "0123456789abcdef", "a/b", "a\\b", "c:"})
    EXPECT_EQ(SetArchiveExtension(bad), -1) << bad;
  EXPECT_EQ(SetArchiveExtension(nullptr), -1);
  EXPECT_STREQ(ArchiveExtension, "LMA");
}

TEST_F(FileAccess, UseArchivesOnlyBeforeStartUp) {
  Pack("src", "game.LMA", "");
  std::filesystem::create_directories("game");
  lmtest::WriteFile("game/note.txt", Bytes("on the disk"));
  ASSERT_EQ(SetUseArchives(0), 0);
  SetStreamFunctions(nullptr);  // what InitLibrary does
  int file = FileOpen("game\\note.txt");
  ASSERT_GE(file, 0);
  EXPECT_EQ(ReadWhole(file), Bytes("on the disk"));
  FileClose(file);
  EXPECT_EQ(FileOpen("game\\big.bin"), -1);
  ASSERT_EQ(SetUseArchives(1), 0);
  SetStreamFunctions(nullptr);
  file = FileOpen("game\\note.txt");
  EXPECT_EQ(ReadWhole(file), Bytes("in the archive"));
  FileClose(file);

  LibraryInitialised = 1;
  EXPECT_EQ(SetUseArchives(0), -1);
  LibraryInitialised = 0;
  EXPECT_EQ(UseArchives, 1);
}

}  // namespace
