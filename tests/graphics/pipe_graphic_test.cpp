// Graphic handles: loading from files and memory, failures with their log lines, and the
// refill of every graphic after the device was lost and rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/support/log_capture.h"
#include "file/archive_layer.h"
#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "file/path.h"
#include "platform/thread.h"
#include "file/stream.h"
#include "graphics/device_start.h"
#include "pipe_fixture.h"
#include "tools/lmarc/archive_writer.h"

using namespace LmLib;
using namespace lmtest;

namespace {

// Red is x*16 and green is y*16, each masked to 8 bits, and blue is always 0x33, so every pixel
// but (1,1) is nonzero; for example (2,3) gives 0x203033.
uint32_t Pattern(int x, int y) {
  if (x == 1 && y == 1) return 0;  // the transparent colour
  return (uint32_t)((x * 16) & 255) << 16 | (uint32_t)((y * 16) & 255) << 8 | 0x33;
}

class PipeGraphic : public SimGraphicsTest {
 protected:
  // UseArchives is cleared before SetStreamFunctions(nullptr), so the stream table it selects
  // reads plain files rather than archives.
  void SetUp() override {
    StartCapturedLog();
    UseArchives = 0;
    SetStreamFunctions(nullptr);
    SimGraphicsTest::SetUp();
  }
  // Shuts down in the reverse order of SetUp, so log lines written while the device is torn down
  // are still captured.
  void TearDown() override {
    SimGraphicsTest::TearDown();
    StopCapturedLog();
  }
  // Matches whole captured lines exactly, so expected lines must include any trailing space, as in
  // the junk.bin case below.
  bool Logged(const std::string& line) {
    auto lines = CapturedLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The texture holds the pattern, black as alpha 0, every other pixel opaque.
  void ExpectPattern(int handle, int w, int h) {
    GraphicRecord* g = GraphicCheck(handle);
    ASSERT_NE(g, nullptr);
    DevTexture* t = g->textureSet->tiles[0].texture;
    ASSERT_NE(t, nullptr);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // Nonzero pixels become opaque, so (2,3) expects 0xFF203033. The one zero pixel must read
        // back as all-zero, not just alpha 0.
        uint32_t want = Pattern(x, y) ? 0xFF000000u | Pattern(x, y) : 0u;
        ASSERT_EQ(TexturePixel(t, x, y), want) << x << "," << y;
      }
  }
};

TEST_F(PipeGraphic, LoadsFileAndMemoryWithTransparency) {
  auto bmp = MakeBmp(12, 6, Pattern);
  ASSERT_TRUE(WriteFile("pic.bmp", bmp));
  int a = LoadGraphic("pic.bmp");
  ASSERT_GE(a, 0);
  ExpectPattern(a, 12, 6);
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphicSize(a, &w, &h), 0);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 6);
  int b = LoadGraphicFromMemory(bmp.data(), (int)bmp.size());
  ASSERT_GE(b, 0);
  ExpectPattern(b, 12, 6);
  // A memory load gets its own handle even for the same bytes as an existing file load.
  EXPECT_NE(a, b);
  // A companion "_a" file gives the alpha from its red channel.
  ASSERT_TRUE(
      WriteFile("pic_a.bmp", MakeBmp(12, 6, [](int x, int) { return (uint32_t)(x * 20) << 16; })));
  // The same file loaded again now that the companion exists takes the alpha path.
  int c = LoadGraphic("pic.bmp");
  ASSERT_GE(c, 0);
  EXPECT_EQ(GraphicCheck(c)->textureSet->kind, kTextureAlpha32);
  // The alpha comes from the companion's red channel: at x=5 that is 5*20 = 100.
  EXPECT_EQ(TexturePixel(GraphicCheck(c)->textureSet->tiles[0].texture, 5, 3) >> 24, 100u);
  std::remove("pic_a.bmp");
  EXPECT_EQ(DeleteGraphic(a), 0);
  EXPECT_EQ(GraphicCheck(a), nullptr);
  // After a delete the handle is invalid, so a second delete fails rather than freeing anything.
  EXPECT_EQ(DeleteGraphic(a), -1);
}

TEST_F(PipeGraphic, BadInputFailsWithItsLineAndLeavesNoHandle) {
  // Sixty-four bytes of 0x5A carry no recognisable image header.
  ASSERT_TRUE(WriteFile("junk.bin", std::vector<unsigned char>(64, 0x5A)));
  ASSERT_TRUE(WriteFile("huge.bmp", MakeBmp(4400, 2, [](int, int) { return 0x123456u; })));
  struct Case {
    const char* name;
    std::string line;
    int maxTexture;
  } cases[] = {
      {"missing.bmp", "画像ファイル missing.bmp がありません", 2048},
      {"junk.bin", "右記のグラフィックファイルのロードに失敗しました：junk.bin ", 2048},
      // 4400 pixels need 17 textures of 256 along one axis: more than a set can hold.
      {"huge.bmp", "テクスチャの作成に失敗しました", 256},
  };
  for (auto& c : cases) {
    // Texture limits are set per case, and huge.bmp fails only because this case sets them to 256.
    DeviceCaps.maxTextureWidth = DeviceCaps.maxTextureHeight = c.maxTexture;
    int before = GraphicTable.count;
    // The table count and the allocation count are taken before each load, showing that a failed
    // load leaves no handle and no memory behind.
    int32_t blocks = AllocCount();
    EXPECT_EQ(LoadGraphic(c.name), -1) << c.name;
    EXPECT_TRUE(Logged(c.line)) << c.name;
    EXPECT_EQ(GraphicTable.count, before) << c.name;
    EXPECT_EQ(AllocCount(), blocks) << c.name;
  }
  // Only the two header bytes are given, so the memory load must fail on the short input.
  EXPECT_EQ(LoadGraphicFromMemory("BM", 2), -1);
  EXPECT_EQ(GraphicTable.count, 0);
  EXPECT_EQ(SimDevice.liveObjects, 4);  // Direct3D, device, back buffer, swap chain
}

TEST_F(PipeGraphic, FailingTextureCreationDeletesTheHandle) {
  ASSERT_TRUE(WriteFile("pic.bmp", MakeBmp(12, 6, Pattern)));
  // Each load has its own injected failure, and the table is empty after each one, so the handle
  // created for a load is removed when its texture step fails.
  SimFailCall(kCallCreateTexture, 1);
  EXPECT_EQ(LoadGraphic("pic.bmp"), -1);
  EXPECT_TRUE(Logged("テクスチャの作成に失敗しました"));
  EXPECT_EQ(GraphicTable.count, 0);
  SimFailCall(kCallTextureLockRect, 1);
  EXPECT_EQ(LoadGraphic("pic.bmp"), -1);
  EXPECT_TRUE(Logged("テクスチャのロックに失敗しました"));
  EXPECT_EQ(GraphicTable.count, 0);
}

TEST_F(PipeGraphic, RebuildRefillsEveryGraphicFromItsSource) {
  auto bmp = MakeBmp(12, 6, Pattern);
  ASSERT_TRUE(WriteFile("pic.bmp", bmp));
  ASSERT_TRUE(WriteFile("gone.bmp", bmp));
  int fromFile = LoadGraphic("pic.bmp");
  // A repeated file load and a vanished file are both among the sources that the rebuild must
  // refill.
  int again = LoadGraphic("pic.bmp");
  int gone = LoadGraphic("gone.bmp");
  int fromMemory = LoadGraphicFromMemory(bmp.data(), (int)bmp.size());
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(12, 6, &image), 0);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 12; x++)
      *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) + y * image.pitch +
                                   x * 4) = Pattern(x, y);
  int fromImage = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  // The derived handle covers part of fromFile and shares its texture set, as checked after the
  // rebuild.
  int part = DeriveGraphicHandle(2, 1, 5, 4, fromFile);
  for (int h : {fromFile, again, gone, fromMemory, fromImage, part}) ASSERT_GE(h, 0);
  // With its source gone, this graphic cannot be refilled by the rebuild.
  std::remove("gone.bmp");

  DevTexture* old = GraphicCheck(fromFile)->textureSet->tiles[0].texture;
  ASSERT_EQ(RebuildGraphicsDevice(0, -1, -1, -1, -1), 0);
  ASSERT_TRUE(Direct3DActive);
  DevTexture* now = GraphicCheck(fromFile)->textureSet->tiles[0].texture;
  EXPECT_NE(now, nullptr);
  (void)old;
  ExpectPattern(fromFile, 12, 6);
  ExpectPattern(again, 12, 6);
  ExpectPattern(fromMemory, 12, 6);
  ExpectPattern(fromImage, 12, 6);
  EXPECT_EQ(GraphicCheck(part)->textureSet, GraphicCheck(fromFile)->textureSet);
  // The vanished file is reported; its textures stay blank and the others were still filled.
  EXPECT_TRUE(Logged("グラフィックを復帰します"));
  char path[300];
  // The rebuild's log line names the absolute path, so the expected line is built the same way.
  ASSERT_EQ(MakeAbsolutePath("gone.bmp", path, nullptr), 0);
  EXPECT_TRUE(Logged(std::string("ファイル:") + path + " がロードできませんでした"));
  // Pattern(4,4) is nonzero, so a zero here shows the texture was left blank.
  EXPECT_EQ(TexturePixel(GraphicCheck(gone)->textureSet->tiles[0].texture, 4, 4), 0u);
  EXPECT_TRUE(Logged("グラフィックの復帰が完了しました"));
}

int inputRestarts = 0;
void CountInputRestart() { inputRestarts++; }

// Restoring a lost or released device starts the input devices again; a mode change does not.
TEST_F(PipeGraphic, RestoringTheDeviceRestartsInput) {
  // The hook counts restarts; it is reset before the first rebuild so that only this test's calls
  // count.
  GraphicsHooks.restartInput = CountInputRestart;
  inputRestarts = 0;
  ASSERT_EQ(RebuildGraphicsDevice(0, -1, -1, -1, -1), 0);
  EXPECT_EQ(inputRestarts, 1);
  // A rebuild that sets a display mode must not call the hook again, so the count stays at 1.
  ASSERT_EQ(RebuildGraphicsDevice(1, 32, 640, 480, 60), 0);
  EXPECT_EQ(inputRestarts, 1);
  // The hook is cleared so that later tests do not call into this file's counter.
  GraphicsHooks.restartInput = nullptr;
}

// Images inside LMA archives reach LoadBaseImage through the file layer: stored and compressed
// entries, loaded at once and on the loading threads.
TEST_F(PipeGraphic, LoadsOutOfArchivesStoredAndCompressed) {
  Bytes bmp = MakeBmp(48, 6, Pattern);
  // The same bitmap is packed twice. The size checks prove that one entry really goes through
  // decompression and the other is stored as is.
  for (bool compress : {true, false}) {
    lmarc::PackOptions options;
    options.compress = compress;
    std::vector<uint8_t> image;
    lmarc::PackStats stats;
    // BuildArchive reports success with an empty error string.
    ASSERT_EQ(lmarc::BuildArchive({{"pic.bmp", bmp}}, options, &image, &stats), "");
    if (compress)
      ASSERT_LT(stats.storedBytes, stats.originalBytes);  // the entry really is compressed
    else
      ASSERT_EQ(stats.storedBytes, stats.originalBytes);
    ASSERT_TRUE(WriteFile(compress ? "packed.lma" : "stored.lma", image));
  }
  UseArchives = 1;
  SetStreamFunctions(nullptr);  // the archive-aware table
  ResetArchiveMapping();
  ASSERT_EQ(AsyncLoaderInit(PlatformCurrentThreadId()), 0);
  ASSERT_EQ(AsyncLoaderStart(2), 0);
  for (int async : {0, 1}) {
    // The first path part names the archive file without its extension, so "packed\\pic.bmp" reads
    // pic.bmp from packed.lma.
    for (const char* path : {"packed\\pic.bmp", "stored\\pic.bmp"}) {
      SCOPED_TRACE(std::string(path) + (async ? " async" : " sync"));
      // The setting is raised only around this one call, so only this load is queued.
      AsyncLoadSetting = async;
      int handle = LoadGraphic(path);
      AsyncLoadSetting = 0;
      ASSERT_GE(handle, 0);
      // Main-thread calls are run while polling, for at most 5000 rounds with a 1 ms sleep, so
      // queued loads that hand work back to this thread can finish before the final wait.
      for (int i = 0; i < 5000 && PendingLoadCount() > 0; i++) {
        RunMainThreadCalls();
        PlatformSleep(1);
      }
      WaitForPendingLoads();
      ExpectPattern(handle, 48, 6);
      // Each handle is deleted before the next case, so every path and mode starts from a fresh
      // load.
      DeleteGraphic(handle);
    }
  }
  AsyncLoaderStop();
  AsyncLoaderEnd();
  UseArchives = 0;
  SetStreamFunctions(nullptr);
  ArchiveLayerEnd();  // the layer keeps the archives it opened until it ends
  std::remove("packed.lma");
  std::remove("stored.lma");
}

TEST_F(PipeGraphic, LoadsOnTheLoadingThreads) {
  ASSERT_TRUE(WriteFile("pic.bmp", MakeBmp(12, 6, Pattern)));
  ASSERT_EQ(AsyncLoaderInit(PlatformCurrentThreadId()), 0);
  ASSERT_EQ(AsyncLoaderStart(2), 0);
  AsyncLoadSetting = 1;
  int good = LoadGraphic("pic.bmp");
  int missing = LoadGraphic("missing.bmp");
  AsyncLoadSetting = 0;
  ASSERT_GE(good, 0);
  ASSERT_GE(missing, 0);  // the failure shows only when the load has run
  for (int i = 0; i < 5000 && PendingLoadCount() > 0; i++) {
    RunMainThreadCalls();
    PlatformSleep(1);
  }
  WaitForPendingLoads();
  ExpectPattern(good, 12, 6);
  // The managed check gives nothing back for a handle whose queued load failed, though the handle
  // itself was returned.
  EXPECT_EQ(GraphicCheckManaged(missing), nullptr);
  char path[300];
  ASSERT_EQ(MakeAbsolutePath("missing.bmp", path, nullptr), 0);  // queued loads carry full paths
  EXPECT_TRUE(Logged(std::string("画像ファイル ") + path + " がありません"));
  AsyncLoaderStop();
  AsyncLoaderEnd();
}

}  // namespace
