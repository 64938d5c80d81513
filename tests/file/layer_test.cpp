#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file/archive.h"
#include "file/archive_layer.h"
#include "file/native_stream.h"
#include "file/stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/files.h"
#include "tools/lmarc/archive_writer.h"

using namespace LmLib;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteArchive(const std::string& path, const std::vector<lmarc::MemoryItem>& items) {
  std::vector<uint8_t> image;
  ASSERT_EQ(lmarc::BuildArchive(items, {}, &image), "");
  lmtest::WriteFile(path, image);
}

std::vector<uint8_t> Text() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "text " + std::to_string(i % 300) + "\n";
  return Bytes(text);
}

std::vector<uint8_t> ReadAll(StreamHandle handle) {
  std::vector<uint8_t> data;
  uint8_t buffer[1000];
  for (;;) {
    const size_t got = ArchiveAwareRead(buffer, 1, sizeof(buffer), handle);
    if (got == 0) break;
    data.insert(data.end(), buffer, buffer + got);
  }
  return data;
}

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("data/img");
    std::filesystem::create_directories("loose");
    lmtest::WriteFile("data/x.png", Bytes("disk x"));
    lmtest::WriteFile("data/y.png", Bytes("disk y"));
    lmtest::WriteFile("loose/z.txt", Bytes("loose z"));
    WriteArchive("data.lma", {{"y.png", Bytes("archive y")},
                              {"img\\a.png", lmtest::PatternBytes(200000, 9)},
                              {"Thirty.bin", lmtest::PatternBytes(30, 1)},
                              {"text.txt", Text()}});
    ArchiveLayerStart();
    ResetArchiveMapping();
    LooseFilesFirst = 0;
  }
  void TearDown() override {
    LooseFilesFirst = 0;
    OpenFileLimit = kOpenFileSlots;
    ArchiveLayerEnd();
    EXPECT_EQ(ArchiveRegistryUsed, 0);
    EXPECT_EQ(ArchiveAwareOpenCount(), 0);
  }
};

TEST_F(LayerTest, ArchiveStandsForItsFolder) {
  StreamHandle y = ArchiveAwareOpen("data\\y.png", 0, 1, 0);
  ASSERT_NE(y, 0u);
  EXPECT_EQ(y & 0xF0000000u, 0xF0000000u);
  EXPECT_EQ(ReadAll(y), Bytes("archive y"));
  EXPECT_EQ(ArchiveAwareEof(y), -1);
  // x.png is on the disk but not in the archive: the disk is not tried.
  EXPECT_EQ(ArchiveAwareOpen("data\\x.png", 0, 1, 0), 0u);
  StreamHandle a = ArchiveAwareOpen("DATA/Img/A.PNG", 1, 1, 0);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(ReadAll(a), lmtest::PatternBytes(200000, 9));
  EXPECT_EQ(ArchiveRegistryUsed, 1);
  EXPECT_EQ(ArchiveRegistry[0]->referenceCount, 2);
  EXPECT_EQ(ArchiveAwareClose(a), 0);
  EXPECT_EQ(ArchiveAwareClose(y), 0);
  EXPECT_EQ(ArchiveAwareClose(y), -1);
  EXPECT_EQ(ArchiveAwareTell(y), -1);
  EXPECT_EQ(ArchiveAwareSeek(y, 0, 0), -1);
  EXPECT_EQ(ArchiveAwareEof(y), -1);
  EXPECT_EQ(ArchiveAwareIsIdle(y), -1);
  uint8_t byte;
  EXPECT_EQ(ArchiveAwareRead(&byte, 1, 1, y), 0u);
  // Closing the last file keeps the archive open until the layer sweeps.
  EXPECT_EQ(ArchiveRegistryUsed, 1);
  EXPECT_EQ(ArchiveRegistry[0]->referenceCount, 0);
  SweepArchives();
  EXPECT_EQ(ArchiveRegistryUsed, 0);
}

TEST_F(LayerTest, LooseFilesFirstPrefersTheDisk) {
  LooseFilesFirst = 1;
  StreamHandle x = ArchiveAwareOpen("data\\x.png", 0, 1, 0);
  ASSERT_NE(x, 0u);
  EXPECT_EQ(ReadAll(x), Bytes("disk x"));
  StreamHandle y = ArchiveAwareOpen("data\\y.png", 0, 1, 0);
  EXPECT_EQ(ReadAll(y), Bytes("disk y"));
  StreamHandle a = ArchiveAwareOpen("data\\img\\a.png", 0, 1, 0);  // only in the archive
  ASSERT_NE(a, 0u);
  EXPECT_EQ(ReadAll(a).size(), 200000u);
  ArchiveAwareClose(x);
  ArchiveAwareClose(y);
  ArchiveAwareClose(a);
}

TEST_F(LayerTest, PathsWithoutArchiveComeFromTheDisk) {
  StreamHandle z = ArchiveAwareOpen("loose\\z.txt", 0, 1, 0);
  ASSERT_NE(z, 0u);
  EXPECT_EQ(ReadAll(z), Bytes("loose z"));
  ArchiveAwareClose(z);
  EXPECT_EQ(ArchiveAwareOpen("loose\\missing.txt", 0, 1, 0), 0u);
  EXPECT_EQ(ArchiveRegistryUsed, 0);
}

TEST_F(LayerTest, LetterCaseVariantsMapToOneArchiveAndEntry) {
  char full1[1024], full2[1024];
  ASSERT_EQ(ArchiveFullPath("data\\img\\a.png", full1), 0);
  ASSERT_EQ(ArchiveFullPath("DATA\\IMG\\A.PNG", full2), 0);
  EXPECT_STREQ(full1, full2);
  int slot1 = -1, slot2 = -1;
  char inner1[1024], inner2[1024];
  ASSERT_EQ(MapPathToArchive("data\\img\\a.png", &slot1, inner1), 0);
  ResetArchiveMapping();  // the second mapping walks the prefixes again
  ASSERT_EQ(MapPathToArchive("Data\\IMG\\a.PNG", &slot2, inner2), 0);
  EXPECT_EQ(slot1, slot2);
  EXPECT_STREQ(inner1, "IMG\\A.PNG");
  EXPECT_STREQ(inner2, "IMG\\A.PNG");
  EXPECT_EQ(ArchiveRegistryUsed, 1);
  int slot3 = -1;
  ASSERT_EQ(MapPathToArchive("data\\y.png", &slot3, inner1), 0);  // the cache
  EXPECT_EQ(slot3, slot1);
  EXPECT_EQ(ArchiveRegistry[slot1]->referenceCount, 3);
  for (int i = 0; i < 3; ++i) ReleaseArchive(slot1);
  EXPECT_EQ(ArchiveRegistry[slot1]->referenceCount, 0);
  ReleaseArchive(slot1);
  EXPECT_EQ(ArchiveRegistry[slot1]->referenceCount, 0);  // never below 0
}

TEST_F(LayerTest, ArchivedReadsFollowTheNativeRules) {
  StreamHandle h = ArchiveAwareOpen("data\\thirty.bin", 0, 1, 0);
  ASSERT_NE(h, 0u);
  uint8_t buffer[40];
  EXPECT_EQ(ArchiveAwareRead(buffer, 4, 10, h), 7u);
  EXPECT_EQ(ArchiveAwareTell(h), 28);
  EXPECT_EQ(ArchiveAwareEof(h), 0);
  EXPECT_EQ(ArchiveAwareRead(buffer, 4, 1, h), 0u);
  EXPECT_EQ(ArchiveAwareEof(h), -1);
  EXPECT_EQ(ArchiveAwareSeek(h, -100, 1), 0);
  EXPECT_EQ(ArchiveAwareTell(h), 0);
  EXPECT_EQ(ArchiveAwareEof(h), 0);
  EXPECT_EQ(ArchiveAwareSeek(h, 100, 0), 0);
  EXPECT_EQ(ArchiveAwareTell(h), 30);
  EXPECT_EQ(ArchiveAwareSeek(h, -2, 2), 0);
  EXPECT_EQ(ArchiveAwareRead(buffer, 1, 10, h), 2u);
  EXPECT_EQ(buffer[1], lmtest::PatternBytes(30, 1)[29]);
  ArchiveAwareClose(h);
}

TEST_F(LayerTest, AsynchronousReadsFinishOnTheNextOperation) {
  StreamHandle text = ArchiveAwareOpen("data\\text.txt", 0, 1, 1);  // compressed: block pending
  StreamHandle a = ArchiveAwareOpen("data\\img\\a.png", 0, 1, 1);   // stored
  ASSERT_NE(text, 0u);
  ASSERT_NE(a, 0u);
  // The destination may be used only once the stream is idle again.
  auto readAll = [](StreamHandle h) {
    std::vector<uint8_t> data;
    std::vector<uint8_t> buffer(7777);
    for (;;) {
      const size_t got = ArchiveAwareRead(buffer.data(), 1, buffer.size(), h);
      while (ArchiveAwareIsIdle(h) != 1) {}
      if (got == 0) return data;
      data.insert(data.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
    }
  };
  EXPECT_EQ(readAll(text), Text());
  EXPECT_EQ(readAll(a), lmtest::PatternBytes(200000, 9));
  ArchiveAwareClose(text);
  ArchiveAwareClose(a);
}

// A read that finds less than one whole element sets the end-of-file flag; the bytes left are
// still there for a read of smaller elements, in an archive as on disk.
TEST_F(LayerTest, BytesLeftAfterAShortElementReadStayReadable) {
  lmtest::WriteFile("data2.bin", lmtest::PatternBytes(30, 1));
  for (const char* path : {"data\\thirty.bin", "data2.bin"}) {
    StreamHandle h = ArchiveAwareOpen(path, 0, 1, 0);
    ASSERT_NE(h, 0u) << path;
    uint8_t buffer[40];
    EXPECT_EQ(ArchiveAwareRead(buffer, 4, 10, h), 7u) << path;
    EXPECT_EQ(ArchiveAwareRead(buffer, 4, 1, h), 0u) << path;
    EXPECT_EQ(ArchiveAwareEof(h), -1) << path;
    EXPECT_EQ(ArchiveAwareRead(buffer, 1, 4, h), 2u) << path;
    EXPECT_EQ(buffer[1], lmtest::PatternBytes(30, 1)[29]) << path;
    ArchiveAwareClose(h);
  }
}

// A compressed entry whose block is damaged: the synchronous open fails; the asynchronous open
// cannot know yet, so once its block is in, the stream reports failure instead of posing as an
// empty file.
TEST_F(LayerTest, DamagedCompressedEntryFailsInBothOpenModes) {
  ArchiveContext context;
  ArchiveInitContext(&context);
  ASSERT_EQ(ArchiveOpenFile(&context, "data.lma", nullptr), 0);
  const unsigned char* entry = ArchiveFindEntry(&context, "TEXT.TXT");
  ASSERT_NE(entry, nullptr);
  ArchiveEntryFields fields;
  ArchiveDecodeEntry(&context, entry, &fields);
  const uint32_t block = context.header.dataOffset + fields.dataPos;
  ASSERT_NE(fields.compressedSize, kArchiveStored);
  ArchiveClose(&context);
  std::vector<uint8_t> image = lmtest::ReadFile("data.lma");
  image[block + 7] ^= 0xFF;  // the block's own size now claims far more than it holds
  lmtest::WriteFile("data.lma", image);
  ArchiveLayerEnd();
  ArchiveLayerStart();
  ResetArchiveMapping();

  EXPECT_EQ(ArchiveAwareOpen("data\\text.txt", 0, 1, 0), 0u);
  StreamHandle h = ArchiveAwareOpen("data\\text.txt", 0, 1, 1);
  ASSERT_NE(h, 0u);
  while (ArchiveAwareIsIdle(h) != 1) {}
  uint8_t buffer[16];
  EXPECT_EQ(ArchiveAwareSeek(h, 0, 2), -1);
  EXPECT_EQ(ArchiveAwareTell(h), -1);
  EXPECT_EQ(ArchiveAwareRead(buffer, 1, sizeof buffer, h), 0u);
  EXPECT_EQ(ArchiveAwareEof(h), -1);
  EXPECT_EQ(ArchiveAwareClose(h), 0);
  // The intact entries of the same archive still read.
  h = ArchiveAwareOpen("data\\y.png", 0, 1, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ReadAll(h), Bytes("archive y"));
  ArchiveAwareClose(h);
}

// Archives inside archive folders: the path is walked from its shortest prefix, so the outer
// archive wins and an inner one is used only when no outer one exists.
TEST_F(LayerTest, OuterArchiveIsTriedBeforeAnInnerOne) {
  WriteArchive("data/img.lma", {{"a.png", Bytes("inner a")}, {"b.png", Bytes("inner b")}});
  ResetArchiveMapping();
  StreamHandle a = ArchiveAwareOpen("data\\img\\a.png", 0, 1, 0);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(ReadAll(a), lmtest::PatternBytes(200000, 9));  // from data.lma
  ArchiveAwareClose(a);
  // b.png is only in the inner archive: the outer one answers for the folder, so it is missing.
  EXPECT_EQ(ArchiveAwareOpen("data\\img\\b.png", 0, 1, 0), 0u);
  ArchiveLayerEnd();  // closes data.lma first: Windows does not remove an open file
  ASSERT_EQ(std::remove("data.lma"), 0);
  ArchiveLayerStart();
  ResetArchiveMapping();
  for (const char* name : {"data\\img\\a.png", "data\\img\\b.png"}) {
    StreamHandle inner = ArchiveAwareOpen(name, 0, 1, 0);
    ASSERT_NE(inner, 0u) << name;
    EXPECT_EQ(ReadAll(inner), Bytes(std::string("inner ") + name[9])) << name;
    ArchiveAwareClose(inner);
  }
  ArchiveLayerEnd();
  EXPECT_EQ(std::remove("data/img.lma"), 0);
  ArchiveLayerStart();
}

TEST_F(LayerTest, FindListsArchiveFoldersAndDiskFolders) {
  std::vector<std::string> names;
  FindFileInfo info;
  FindHandle search = ArchiveAwareFindFirst("data\\*", &info);
  ASSERT_NE(search, -1);
  do {
    names.push_back(info.name);
  } while (ArchiveAwareFindNext(search, &info) == 0);
  EXPECT_EQ(ArchiveRegistry[0]->referenceCount, 1);
  EXPECT_EQ(ArchiveAwareFindClose(search), 0);
  EXPECT_EQ(ArchiveRegistry[0]->referenceCount, 0);
  EXPECT_EQ(names, (std::vector<std::string>{".", "y.png", "img", "Thirty.bin", "text.txt"}));
  EXPECT_EQ(ArchiveAwareFindFirst("data\\*.none", &info), -1);
  EXPECT_EQ(ArchiveRegistry[0]->referenceCount, 0);
  search = ArchiveAwareFindFirst("loose\\*.txt", &info);
  ASSERT_NE(search, -1);
  EXPECT_STREQ(info.name, "z.txt");
  EXPECT_EQ(ArchiveAwareFindNext(search, &info), -1);
  ArchiveAwareFindClose(search);
}

TEST_F(LayerTest, OpenFileLimitLogsAndRecovers) {
  // The table holds 32768 files; the test lowers the limit to stay within the process's file
  // descriptors, the counting is the same.
  OpenFileLimit = 50;
  lmtest::StartCapturedLog();
  std::vector<StreamHandle> open;
  for (int i = 0; i < 50; ++i) {
    open.push_back(ArchiveAwareOpen(i % 2 ? "data\\y.png" : "loose\\z.txt", 0, 1, 0));
    ASSERT_NE(open.back(), 0u) << i;
  }
  EXPECT_EQ(ArchiveAwareOpen("loose\\z.txt", 0, 1, 0), 0u);
  EXPECT_EQ(lmtest::CapturedLines(),
            std::vector<std::string>{"同時に開けるファイルの数が限界を超えました"});
  ArchiveAwareClose(open[7]);
  open[7] = ArchiveAwareOpen("loose\\z.txt", 0, 1, 0);
  EXPECT_EQ(open[7] & 0x0FFFFFFFu, 7u);  // the first free slot
  for (StreamHandle h : open) ArchiveAwareClose(h);
  lmtest::StopCapturedLog();
}

TEST_F(LayerTest, RegistryFullSweepsUnreferencedArchives) {
  std::filesystem::create_directories("MANY");
  std::vector<uint8_t> image;
  ASSERT_EQ(lmarc::BuildArchive({{"F.TXT", Bytes("f")}}, {}, &image), "");
  char name[64];
  for (int i = 0; i <= kArchiveRegistrySlots; ++i) {
    snprintf(name, sizeof(name), "MANY/R%04d.LMA", i);
    if (!std::filesystem::exists(name)) lmtest::WriteFile(name, image);
  }
  std::vector<StreamHandle> open;
  for (int i = 0; i < kArchiveRegistrySlots; ++i) {
    snprintf(name, sizeof(name), "MANY\\R%04d\\F.TXT", i);
    open.push_back(ArchiveAwareOpen(name, 0, 1, 0));
    ASSERT_NE(open.back(), 0u) << i;
  }
  EXPECT_EQ(ArchiveRegistryUsed, kArchiveRegistrySlots);
  snprintf(name, sizeof(name), "MANY\\R%04d\\F.TXT", kArchiveRegistrySlots);
  // Every archive is referenced: the 4097th cannot open, and the disk is not tried for it.
  EXPECT_EQ(ArchiveAwareOpen(name, 0, 1, 0), 0u);
  ArchiveAwareClose(open[100]);
  StreamHandle last = ArchiveAwareOpen(name, 0, 1, 0);
  ASSERT_NE(last, 0u);
  EXPECT_EQ(ReadAll(last), Bytes("f"));
  EXPECT_EQ(ArchiveRegistryUsed, kArchiveRegistrySlots);
  ArchiveAwareClose(last);
  for (size_t i = 0; i < open.size(); ++i) {
    if (i != 100) ArchiveAwareClose(open[i]);
  }
}

}  // namespace
