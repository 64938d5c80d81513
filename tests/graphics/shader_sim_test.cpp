// Shader packs, shader-constant sets, the colour volume table and the filter self-test against
// the simulated device, counting what reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/handle_type.h"
#include "graphics/graphic_record.h"
#include "graphics/shaders/filters.h"
#include "graphics/shaders/max_brightness.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/shaders/shader_objects.h"
#include "graphics/shaders/shader_packs.h"
#include "graphics/vertex_batch.h"
#include "image/base_image.h"
#include "image/memimg.h"
#include "pipe_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/lmarc/archive_writer.h"

using namespace LmLib;
using namespace lmtest;

namespace {

// These tests run on the simulated device, which records each call so a test can count what
// reaches it.
class ShaderSim : public SimGraphicsTest {
 protected:
  void SetUp() override {
    static bool logStarted = false;
    // The static flag starts the log capture once per process rather than once per test.
    if (!logStarted) StartCapturedLog(), logStarted = true;
    SimGraphicsTest::SetUp();
    ClearShaderConstantSets();
    // Mask 1 enables set 0 alone, and the default values are written under it.
    SelectShaderConstantSets(1);
    WriteShaderDefaults();
    // The call log is cleared last, so each test counts only its own calls.
    ClearCalls();
  }
  void TearDown() override {
    // The draw hook is dropped first, then shaders, table and pack buffers are released. A null
    // image source goes back to the built-in image, and shaders end off.
    SimDevice.drawHook = nullptr;
    ReleaseShaders();
    TermShaderTable();
    FreeShaderPackBuffers();
    SetShaderImageSource(nullptr, 0);
    DeviceCaps.shadersInUse = 0;
    SimGraphicsTest::TearDown();
  }
  // Pixel-float constant calls since the last ClearCalls: (first register, count) pairs.
  std::vector<std::pair<uint32_t, uint32_t>> PixelWrites() {
    // The calls are kept in order. arg[0] is the first register and arg[1] is the register count.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < SimDevice.callCount; i++)
      if (SimDevice.calls[i].id == kCallSetPixelShaderConstantF)
        out.push_back({SimDevice.calls[i].arg[0], SimDevice.calls[i].arg[1]});
    return out;
  }
  const float* DevicePixel(int reg) {
    // A register is 16 bytes, or four floats, so register 10 starts at byte 160 of the device
    // copy.
    return reinterpret_cast<const float*>(ShaderConstantSets.device[kConstPixelFloat] + reg * 16);
  }
};

// These match the device value of register 0 after a reset in the first test. kFilterValue differs
// from it in every float.
const float kDefaults[4] = {0.0f, 0.5f, 1.0f, 2.0f};
const float kFilterValue[4] = {9.0f, 8.0f, 7.0f, 6.0f};

TEST_F(ShaderSim, FilterConstantOverridesTheLibrarysAndResetPutsItBack) {
  // Mask 3 enables sets 0 and 1, so the filter set's writes go out at once.
  SelectShaderConstantSets(3);
  ClearCalls();
  // The last argument is 0, so the register is unmarked. It is still sent because its set is
  // enabled.
  SetShaderConstants(kConstPixelFloat, kConstSetFilter, 0, kFilterValue, 1, 0);
  EXPECT_EQ(PixelWrites(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  EXPECT_EQ(memcmp(DevicePixel(0), kFilterValue, 16), 0);
  ClearCalls();
  // The reset sends register 0 again with the library's value and returns ownership to the library
  // set.
  ResetShaderConstants(kConstPixelFloat, kConstSetFilter, 0, 1);
  EXPECT_EQ(PixelWrites(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  EXPECT_EQ(memcmp(DevicePixel(0), kDefaults, 16), 0);
  EXPECT_EQ(ShaderConstantSets.owner[kConstPixelFloat][0], kConstSetLibrary);
}

TEST_F(ShaderSim, MarkedConstantOfADisabledSetWaitsForTheSelection) {
  // Register 10 is marked with the last argument 1 and register 20 is not. Set 1 is still disabled
  // under mask 1.
  SetShaderConstants(kConstPixelFloat, kConstSetFilter, 10, kFilterValue, 1, 1);
  SetShaderConstants(kConstPixelFloat, kConstSetFilter, 20, kFilterValue, 1, 0);
  EXPECT_TRUE(PixelWrites().empty()) << "set 1 is not enabled: nothing may be sent";
  SelectShaderConstantSets(3);
  // Only the marked register is sent; the unmarked one is not in the set's ranges.
  EXPECT_EQ(PixelWrites(), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 1}}));
  EXPECT_EQ(memcmp(DevicePixel(10), kFilterValue, 16), 0);
  // Register 20 was never sent, so its device value stays different.
  EXPECT_NE(memcmp(DevicePixel(20), kFilterValue, 16), 0);
  ClearCalls();
  // Selecting the mask that is already active must not touch the device.
  SelectShaderConstantSets(3);
  EXPECT_EQ(SimDevice.callCount, 0) << "the same mask writes nothing";
  // Back to set 0 alone: register 10 has no owner any more and keeps its device value.
  SelectShaderConstantSets(1);
  EXPECT_TRUE(PixelWrites().empty());
  EXPECT_EQ(ShaderConstantSets.owner[kConstPixelFloat][10], kConstNoOwner);
}

TEST_F(ShaderSim, HigherSetKeepsItsRegistersWhenALowerSetWritesARange) {
  SelectShaderConstantSets(3);
  // Set 1 owns register 3 and marks it.
  SetShaderConstants(kConstPixelFloat, kConstSetFilter, 3, kFilterValue, 1, 1);
  ClearCalls();
  const float four[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
  // The library set writes registers 2..5 in one call.
  SetShaderConstants(kConstPixelFloat, kConstSetLibrary, 2, four, 4, 1);
  // One write of the range, register 3 still from set 1.
  EXPECT_EQ(PixelWrites(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 4}}));
  EXPECT_EQ(memcmp(DevicePixel(3), kFilterValue, 16), 0);
  // Register 4 is the third of the four written, so its first float is 3.0.
  EXPECT_EQ(DevicePixel(4)[0], 3.0f);
}

TEST_F(ShaderSim, RangeListsStaySortedMergedAndSplit) {
  const float v[16] = {};
  // Range ends are exclusive. The three writes cover 10..12, 4..6 and 6..10, which meet and merge
  // into 4..12.
  SetShaderConstants(kConstVertexFloat, 2, 10, v, 2, 1);
  SetShaderConstants(kConstVertexFloat, 2, 4, v, 2, 1);
  SetShaderConstants(kConstVertexFloat, 2, 6, v, 4, 1);  // touches both: one range 4..12
  ASSERT_EQ(ShaderConstantSets.rangeCount[2][kConstVertexFloat], 1);
  EXPECT_EQ(ShaderConstantSets.ranges[2][kConstVertexFloat][0].first, 4);
  EXPECT_EQ(ShaderConstantSets.ranges[2][kConstVertexFloat][0].end, 12);
  // Resetting registers 7 and 8 splits 4..12 into 4..7 and 9..12.
  ResetShaderConstants(kConstVertexFloat, 2, 7, 2);
  ASSERT_EQ(ShaderConstantSets.rangeCount[2][kConstVertexFloat], 2);
  EXPECT_EQ(ShaderConstantSets.ranges[2][kConstVertexFloat][0].end, 7);
  EXPECT_EQ(ShaderConstantSets.ranges[2][kConstVertexFloat][1].first, 9);
  // 220 + 5 = 225 runs past the 224 pixel-float registers.
  EXPECT_EQ(SetShaderConstants(kConstPixelFloat, 0, 220, v, 5, 1), -1) << "past register 223";
  // Sets 0..3 exist, so set 4 is refused.
  EXPECT_EQ(SetShaderConstants(kConstVertexBool, 4, 0, v, 1, 1), -1) << "no set 4";
}

TEST_F(ShaderSim, ReapplyWritesEveryDeviceCopyInFull) {
  // After a reapply each device copy must go out whole, in one call starting at register 0.
  ReapplyDeviceState();
  int found = 0;
  for (int i = 0; i < SimDevice.callCount; i++) {
    const SimCallRecord& c = SimDevice.calls[i];
    if (c.id == kCallSetVertexShaderConstantF) found += c.arg[0] == 0 && c.arg[1] == 256;
    if (c.id == kCallSetPixelShaderConstantF) found += c.arg[0] == 0 && c.arg[1] == 224;
    if (c.id == kCallSetPixelShaderConstantB) found += c.arg[0] == 0 && c.arg[1] == 16;
  }
  // Vertex floats with 256 registers, pixel floats with 224 and pixel bools with 16 must each be
  // seen once.
  EXPECT_EQ(found, 3);
}

TEST_F(ShaderSim, WorldTransformGoesToC94OfTheLibrarysSet) {
  // This test needs SetDrawTarget to have written the world transform.
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  const float* c94 =
      reinterpret_cast<const float*>(ShaderConstantSets.device[kConstVertexFloat] + 94 * 16);
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 4; col++)
      EXPECT_EQ(c94[row * 4 + col], row == col ? 1.0f : 0.0f) << row << "," << col;
  // The 4 x 4 matrix spans c94..c97, and its last register belongs to the library set.
  EXPECT_EQ(ShaderConstantSets.owner[kConstVertexFloat][97], kConstSetLibrary);
}

TEST(MaxBrightness, KeepsHueAndSaturationAtFullBrightness) {
  // The largest channel is scaled to 255 and the result truncated. (200, 100, 0) becomes 255 and
  // 127.5, which truncates to 127. (50, 100, 150) becomes 85, 170, 255. Black becomes white and
  // 300 clamps to 255.
  struct Case {
    int in[3], out[3];
  } cases[] = {{{0, 0, 0}, {255, 255, 255}},   {{100, 100, 100}, {255, 255, 255}},
               {{200, 100, 0}, {255, 127, 0}}, {{0, 0, 64}, {0, 0, 255}},
               {{300, 0, 0}, {255, 0, 0}},     {{50, 100, 150}, {85, 170, 255}}};
  for (const Case& c : cases) {
    int r, g, b;
    MaxBrightnessColor(c.in[0], c.in[1], c.in[2], &r, &g, &b);
    EXPECT_EQ(r, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    EXPECT_EQ(g, c.out[1]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    EXPECT_EQ(b, c.out[2]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

// A fixed value is returned when the object or its pixels are missing, so the comparisons fail
// rather than crash.
uint32_t Voxel(DevVolumeTexture* t, int x, int y, int z) {
  SimObject* o = SimCast(t, kSimVolumeTexture);
  if (!o || !o->pixels[0]) return 0xDEADBEEF;
  // The voxel address is z times the slice pitch, plus y times the row pitch, plus x * 4 bytes.
  return *reinterpret_cast<uint32_t*>(o->pixels[0] + (size_t)z * o->slicePitch[0] +
                                      (size_t)y * o->pitch[0] + (size_t)x * 4);
}

TEST_F(ShaderSim, VolumeTableHoldsTheBrightenedColors) {
  ASSERT_EQ(CreateMaxBrightnessTable(), 0);
  DevVolumeTexture* t = DeviceState.colorVolumeTexture;
  EXPECT_EQ(Voxel(t, 0, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Voxel(t, 7, 0, 3), 0xFFFFFFFFu) << "the dark corner is white";
  EXPECT_EQ(Voxel(t, 127, 0, 0), 0xFFFF0000u);
  // This matches MaxBrightnessColor(200, 100, 0) = (255, 127, 0), the same 2 : 1 : 0 ratio as the
  // voxel coordinates.
  EXPECT_EQ(Voxel(t, 100, 50, 0), 0xFFFF7F00u);
  // Building the table needs exactly one UpdateTexture call.
  EXPECT_EQ(SimCountCalls(kCallUpdateTexture), 1);
}

TEST_F(ShaderSim, VolumeTableFailuresLogTheirLineAndLeaveNothing) {
  struct Case {
    DevCallId call;
    // after is how many matching calls succeed before the failing one. 0 fails the first volume
    // texture and 1 fails the second.
    int after;
    const char* line;
  } cases[] = {
      {kCallCreateVolumeTexture, 0,
       "RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました"},
      {kCallCreateVolumeTexture, 1,
       "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗し"
       "ました"},
      {kCallVolumeLockBox, 0,
       "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャのロックに失敗"
       "しました"}};
  for (const Case& c : cases) {
    // The live-object count taken before the failure must be restored, so each partly made object
    // is released.
    int live = SimDevice.liveObjects;
    // The log mark lets each case find its own line only.
    size_t mark = ReadCapturedLog().size();
    SimFailCall(c.call, 1, c.after);
    EXPECT_EQ(CreateMaxBrightnessTable(), -1);
    EXPECT_EQ(DeviceState.colorVolumeTexture, nullptr);
    EXPECT_EQ(SimDevice.liveObjects, live);
    EXPECT_NE(ReadCapturedLog().substr(mark).find(c.line), std::string::npos) << c.line;
  }
}

// An archive image like the embedded one, made with the project's archive writer.
std::vector<uint8_t> MakeImage(const std::vector<lmarc::MemoryItem>& items) {
  std::vector<uint8_t> archive;
  // An empty string from BuildArchive means success. The archive is then LZ-encoded like the
  // embedded image.
  EXPECT_EQ(lmarc::BuildArchive(items, lmarc::PackOptions{}, &archive), "");
  return lmarc::LzEncode(archive.data(), archive.size());
}

// A pack of 16-bit sizes: slot -> code of that many bytes, each word holding (slot, word).
std::vector<uint8_t> MakePack(int slots, uint32_t codeStart,
                              const std::vector<std::pair<int, int>>& codes) {
  // The header is zero-filled up to codeStart, so slots that are not listed get size 0.
  std::vector<uint8_t> pack(codeStart, 0);
  for (auto [slot, words] : codes) {
    // The byte size is stored as 16-bit little-endian at slot * 2. For example, 3 words give 12 in
    // bytes 0 and 1.
    pack[slot * 2] = (uint8_t)(words * 4);
    pack[slot * 2 + 1] = (uint8_t)((words * 4) >> 8);
  }
  std::vector<std::pair<int, int>> ordered = codes;
  // The code is appended sorted by slot, so slot order is also the order of the code in the pack.
  std::sort(ordered.begin(), ordered.end());
  for (auto [slot, words] : ordered)
    for (int w = 0; w < words; w++) {
      // Each word carries its slot and index. For example, slot 5, word 0 gives 0x00000500, which
      // ExpectSlot checks.
      uint32_t v = ((uint32_t)slot << 8) | (uint32_t)w;
      for (int b = 0; b < 4; b++) pack.push_back((uint8_t)(v >> (8 * b)));
    }
  (void)slots;
  return pack;
}

// The slots span the last vertex slot and the first pixel slots, so ExpectSlot checks both tables
// on each side of the boundary.
const std::vector<std::pair<int, int>> kDefaultCodes = {{0, 3},
                                                        {5, 1},
                                                        {kDefaultPackVertexSlots - 1, 2},
                                                        {kDefaultPackVertexSlots, 4},
                                                        {kDefaultPackVertexSlots + 7, 1}};

std::vector<lmarc::MemoryItem> PackItems() {
  return {{"MV1DefaultShaderPack.bin", MakePack(0, kDefaultPackCodeStart, kDefaultCodes)},
          {"LmRgbaMixShaderPack.bin", MakePack(0, kRgbaMixCodeStart, {{1, 2}, {255, 1}})}};
}

void ExpectSlot(const ShaderSlot& slot, int index, int words) {
  ASSERT_NE(slot.code, nullptr) << "slot " << index;
  EXPECT_EQ(slot.size, (uint32_t)words * 4);
  // Every word of the slot must match MakePack's (slot << 8) | word.
  for (int w = 0; w < words; w++) EXPECT_EQ(slot.code[w], ((uint32_t)index << 8) | (uint32_t)w);
}

TEST_F(ShaderSim, PackTablesPointEverySizeAtItsCode) {
  std::vector<uint8_t> image = MakeImage(PackItems());
  // The test image replaces the built-in one until TearDown sets the source back to null.
  SetShaderImageSource(image.data(), (uint32_t)image.size());
  ASSERT_EQ(LoadShaderPacks(), 1);
  ShaderPackState& p = ShaderPacks;
  int filled = 0;
  for (int i = 0; i < kDefaultPackVertexSlots; i++) filled += p.vertexSlots[i].code != nullptr;
  for (int i = 0; i < kDefaultPackPixelSlots; i++) filled += p.pixelSlots[i].code != nullptr;
  // Five non-zero sizes in kDefaultCodes must give exactly five filled slots.
  EXPECT_EQ(filled, 5) << "zero sizes leave empty slots";
  for (auto [slot, words] : kDefaultCodes) {
    bool vertex = slot < kDefaultPackVertexSlots;
    // Slot numbers at or above kDefaultPackVertexSlots index the pixel table after subtracting the
    // vertex slot count.
    ExpectSlot(vertex ? p.vertexSlots[slot] : p.pixelSlots[slot - kDefaultPackVertexSlots], slot,
               words);
  }
  ExpectSlot(p.rgbaSlots[1], 1, 2);
  ExpectSlot(p.rgbaSlots[255], 255, 1);
  EXPECT_EQ(p.rgbaSlots[0].code, nullptr);
  // A second load with the packs already in place must still report 1.
  EXPECT_EQ(LoadShaderPacks(), 1) << "a second call keeps what is loaded";
}

TEST_F(ShaderSim, TheBuiltInImageHoldsTheBaseAndFilterShaders) {
  // No image source is set here, so the built-in image is used.
  ASSERT_EQ(LoadShaderPacks(), 1);
  ShaderPackState& p = ShaderPacks;
  ASSERT_NE(p.vertexSlots[kBaseVertexShaderSlot].code, nullptr);
  ASSERT_NE(p.pixelSlots[kBasePixelShaderSlot].code, nullptr);
  EXPECT_EQ(p.vertexSlots[kBaseVertexShaderSlot].code[0], 0xFFFE0200u);  // vs_2_0
  EXPECT_EQ(p.pixelSlots[kBasePixelShaderSlot].code[0], 0xFFFF0200u);    // ps_2_0
  for (int i = 0; i < kRgbaMixSlots; i++) {
    ASSERT_NE(p.rgbaSlots[i].code, nullptr) << i;
    EXPECT_EQ(p.rgbaSlots[i].code[0], 0xFFFF0200u);
  }
  // Every named filter and blend shader; the many-tap ones are shader model 3 and come with
  // their vertex shader.
  const char* const kShaderModel2[] = {"Mono.pso",
                                       "Invert.pso",
                                       "Level.pso",
                                       "TwoColor.pso",
                                       "GradientMap.pso",
                                       "GradientMapRev.pso",
                                       "Hsb_RGB_TO_HSB.pso",
                                       "Hsb_HSB_TO_RGB.pso",
                                       "Hsb_HSB_HLOCK.pso",
                                       "BrightClipGreater.pso",
                                       "BrightClipLess.pso",
                                       "BrightClipFillGreater.pso",
                                       "BrightClipFillLess.pso",
                                       "DownScaleX2.pso",
                                       "DownScaleX4.pso",
                                       "Gauss_08Pixel_PS.pso",
                                       "PremultipliedAlpha.pso",
                                       "Mix_Base.pso",
                                       "BasBF_Normal.pso",
                                       "BasBF_Normal_AlphaCh.pso",
                                       "BasBF_Add.pso",
                                       "BasBF_Add_AlphaCh.pso",
                                       "BasBF_Multiple.pso",
                                       "BasBF_Multiple_AOnly.pso",
                                       "BasBF_Difference.pso",
                                       "BasBF_Darken.pso",
                                       "BasBF_Lighten.pso",
                                       "BasBF_Screen.pso",
                                       "BasBF_Overlay.pso",
                                       "BasBF_Dodge.pso",
                                       "BasBF_Burn.pso",
                                       "BasBF_SoftLight.pso",
                                       "BasBF_HardLight.pso",
                                       "BasBF_Exclusion.pso",
                                       "Base2D_Tex_Tex.pso",
                                       "Base2D_Tex_TexDif.pso",
                                       "Base2D_Tex_Dif.pso",
                                       "Base2D_TexDif_Tex.pso",
                                       "Base2D_TexDif_TexDif.pso",
                                       "Base2D_TexDif_Dif.pso",
                                       "Base2D_Dif_Dif.pso"};
  struct Named {
    const char* name;
    uint32_t version;
  };
  std::vector<Named> all;
  // Each name is paired with the first code word it must start with.
  for (const char* name : kShaderModel2) all.push_back({name, 0xFFFF0200u});
  for (const char* name : {"DownScaleX8.pso", "Gauss_16Pixel_PS.pso", "Gauss_32Pixel_PS.pso"})
    all.push_back({name, 0xFFFF0300u});
  all.push_back({"FilterPass_VS30.vso", 0xFFFE0300u});
  for (const Named& n : all) {
    uint32_t size = 0;
    // The returned buffer belongs to the caller, which frees it with TrackedFree.
    unsigned char* code = ReadShaderArchiveFile(n.name, &size);
    ASSERT_NE(code, nullptr) << n.name;
    EXPECT_EQ(reinterpret_cast<uint32_t*>(code)[0], n.version) << n.name;
    TrackedFree(code);
  }
}

// Shader start-up on a shader-model 2 device with the given image in place of the built-in one.
std::string StartShadersWith(const std::vector<uint8_t>& image) {
  size_t mark = ReadCapturedLog().size();
  SetShaderImageSource(image.data(), (uint32_t)image.size());
  // The hook turns LoadShaderPacks' 1 or 0 into 0 or -1.
  GraphicsHooks.loadShaderPacks = [] { return LoadShaderPacks() ? 0 : -1; };
  GraphicsHooks.createBaseShaders = CreateBaseShaders;
  // The device reports vertex and pixel shader 2.0 support.
  DeviceCaps.vertexShader20 = DeviceCaps.pixelShader20 = 1;
  StartProgrammableShaders();
  // The hooks are reset to an empty record so later tests do not run these ones.
  GraphicsHooks = GraphicsHooksRecord{};
  return ReadCapturedLog().substr(mark);
}

TEST_F(ShaderSim, DamagedImagesTurnShadersOffWithTheirLine) {
  std::vector<uint8_t> good = MakeImage(PackItems());
  std::vector<std::vector<uint8_t>> damaged;
  // The damaged images are cut to half, cut to 5 bytes, corrupted by XOR on every seventh byte
  // from byte 9, and a well-formed archive with no default pack.
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 5));
  std::vector<uint8_t> flipped = good;
  for (size_t i = 9; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  damaged.push_back(flipped);
  damaged.push_back(MakeImage({{"Other.bin", {1, 2, 3, 4}}}));  // no default pack inside
  for (const auto& image : damaged) {
    // Objects counted before start-up must equal those after, so a failed start creates no shader
    // object.
    int live = SimDevice.liveObjects;
    std::string log = StartShadersWith(image);
    EXPECT_NE(log.find("シェーダーコードを展開するメモリ領域の確保に失敗しました"),
              std::string::npos);
    EXPECT_NE(log.find("プログラマブルシェーダーを使用しません"), std::string::npos);
    EXPECT_EQ(DeviceCaps.shadersInUse, 0);
    EXPECT_EQ(ShaderPacks.defaultPack, nullptr);
    EXPECT_EQ(SimDevice.liveObjects, live) << "no shader object made";
    // The buffers are freed between attempts, because a load that finds packs already in place
    // keeps them.
    FreeShaderPackBuffers();
  }
  // The good image passing afterwards shows the failures came from the images themselves.
  std::string log = StartShadersWith(good);
  EXPECT_NE(log.find("プログラマブルシェーダーを使用します"), std::string::npos);
  EXPECT_EQ(DeviceCaps.shadersInUse, 1);
}

// Stands in for a device whose inverted output is off by `Off` in every channel: after each draw
// it writes 255 - input + Off for the self-test's four diagonal colours into the 8 x 8 graphic's
// texture (the simulated device neither uploads nor rasterises).
int Off;
void InvertWithError(uint32_t, uint32_t, const void*, uint32_t) {
  static const int kInput[4][3] = {{204, 168, 80}, {128, 100, 245}, {66, 222, 143}, {34, 255, 78}};
  for (int i = GraphicTable.lowestIndex; i <= GraphicTable.highestIndex; i++) {
    auto* g = reinterpret_cast<GraphicRecord*>(GraphicTable.slots[i]);
    // Only 8-pixel-wide graphics with a texture are written.
    if (!g || g->width != 8 || !g->textureSet) continue;
    SimObject* t = SimCast(g->textureSet->tiles[0].texture, kSimTexture);
    if (!t || !SimLevelPixels(t, 0)) continue;
    for (int d = 0; d < 4; d++) {
      // Diagonal pixel d sits at row d, column d.
      unsigned char* p = t->pixels[0] + (size_t)d * t->pitch[0] + (size_t)d * 4;
      for (int c = 0; c < 3; c++) {
        // For example, with Off = 2 the first input red 204 becomes 255 - 204 + 2 = 53.
        int v = 255 - kInput[d][c] + Off;
        // Red (c = 0) goes to byte 2, because the bytes are stored blue, green, red, alpha.
        p[2 - c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

TEST_F(ShaderSim, SelfTestToleratesAnOffByOneDevice) {
  ASSERT_EQ(LoadShaderPacks(), 1);
  ASSERT_EQ(InitShaderTable(), 0);
  ASSERT_EQ(CreateBaseShaders(), 0);
  DeviceCaps.shadersInUse = 1;
  DeviceCaps.useBackBufferLock = 1;
  SimDevice.drawHook = InvertWithError;
  struct Case {
    int off, expected;
  } cases[] = {{0, 1}, {1, 1}, {-1, 1}, {2, 0}, {-3, 0}};
  for (const Case& c : cases) {
    Off = c.off;
    RunFilterSelfTest();
    EXPECT_EQ(InPlaceFilterOk, c.expected) << "off by " << c.off;
  }
  // A device that draws nothing leaves the input in place: the test fails.
  SimDevice.drawHook = nullptr;
  RunFilterSelfTest();
  EXPECT_EQ(InPlaceFilterOk, 0);
}

// Sprites of one stage setup share one batch and bind no shader again; each change of setup binds
// that setup's own pixel shader once.
TEST_F(ShaderSim, StageSetupsBindTheirPixelShaderOncePerChange) {
  ASSERT_EQ(LoadShaderPacks(), 1);
  ASSERT_EQ(InitShaderTable(), 0);
  ASSERT_EQ(CreateBaseShaders(), 0);
  DeviceCaps.shadersInUse = 1;
  for (DevPixelShader* s : Base2DPixelShaders) ASSERT_NE(s, nullptr);
  BaseImage image;
  ASSERT_EQ(CreateArgb32Image(8, 8, &image), 0);
  memset(image.pixels, 0x80, (size_t)image.pitch * 8);
  int g = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(g, 0);
  // The first draw and flush come before ClearCalls, so the counts below start from a set-up
  // state.
  DrawGraphic(0, 0, g, 1);
  FlushVertexBatch(0);
  ClearCalls();
  // The batch counter keeps growing, so only the difference from this baseline is checked.
  const int batches = BatchDrawCalls;
  struct Step {
    // Brightness 255 with transparency gives TexTex, 128 gives TexDifTex, and no transparency
    // gives TexDif.
    int bright, transparent, variant, binds;  // binds: SetPixelShader calls so far
  } steps[] = {{255, 1, kBase2DTexTex, 0},    {255, 1, kBase2DTexTex, 0},
               {128, 1, kBase2DTexDifTex, 1}, {128, 1, kBase2DTexDifTex, 1},
               {255, 1, kBase2DTexTex, 2},    {255, 0, kBase2DTexDif, 3}};
  for (const Step& s : steps) {
    SetBrightness(s.bright, s.bright, s.bright);
    ASSERT_EQ(DrawGraphic(8, 8, g, s.transparent), 0);
    EXPECT_EQ(BoundBase2DPixelShader(), Base2DPixelShaders[s.variant]) << s.variant;
    EXPECT_EQ(SimCountCalls(kCallSetPixelShader), s.binds) << s.variant;
  }
  FlushVertexBatch(0);
  // The six draws form four runs, TexTex x 2, TexDifTex x 2, TexTex and TexDif, so they make four
  // batches.
  EXPECT_EQ(BatchDrawCalls - batches, 4) << "one batch per run of one setup";
  SetBrightness(255, 255, 255);
  DeleteGraphic(g);
}

TEST_F(ShaderSim, NamedShadersNeedTheArchiveAndShadersInUse) {
  ASSERT_EQ(InitShaderTable(), 0);
  // Without LoadShaderPacks no named shader can be made.
  EXPECT_EQ(CreateNamedShader("Invert.pso", 0), -1) << "archive not unpacked";
  ASSERT_EQ(LoadShaderPacks(), 1);
  EXPECT_EQ(CreateNamedShader("Invert.pso", 0), -1) << "shaders not in use";
  DeviceCaps.shadersInUse = 1;
  EXPECT_EQ(CreateNamedShader("Missing.pso", 0), -1);
  int h = CreateNamedShader("Invert.pso", 0);
  ASSERT_GE(h, 0);
  // The handle's type bits are the ones under mask 0x7C000000.
  EXPECT_EQ(h & 0x7C000000, kHandleTypeShader);
  // The next CreatePixelShader call fails.
  SimFailCall(kCallCreatePixelShader, 1);
  EXPECT_EQ(CreateNamedShader("Mono.pso", 0), -1);
  // After the failure only the Invert handle remains in the table.
  EXPECT_EQ(ShaderTable.count, 1) << "the failed handle is deleted again";
}

}  // namespace

// Without Direct3D the filters and blends run on the graphics' software images, with the same
// hand-computed pixels as on the device.
TEST_F(ShaderSim, FiltersAndBlendsRunOnSoftwareImagesWithoutTheDevice) {
  // With Direct3DActive off, filters and blends must use the graphics' software images.
  Direct3DActive = 0;
  // Row 0 gets the given pixels and every other row the single rest colour.
  auto make = [](const uint32_t* row, uint32_t rest) {
    BaseImage image;
    EXPECT_EQ(CreateArgb32Image(8, 8, &image), 0);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                    (size_t)y * image.pitch)[x] = y == 0 ? row[x] : rest;
    int g = CreateGraphicFromBaseImage(&image, nullptr);
    ReleaseBaseImage(&image);
    return g;
  };
  // kSource is the first eight pixels of KnownPicture in hex, and kLayer is LayerPicture's first
  // row.
  const uint32_t kSource[8] = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFF808080,
                               0xFF000000, 0xFFFFFFFF, 0xFFC86432, 0x401E3C5A};
  const uint32_t kLayer[8] = {0xFF4080C0, 0xFF4080C0, 0x00FFFFFF, 0xFF4080C0,
                              0xFF4080C0, 0xFF4080C0, 0xFF64C832, 0x80FF0000};
  int g = make(kSource, 0xFF102030);
  int layer = make(kLayer, 0xFF4080C0);
  int out = MakeDrawableGraphic(8, 8, 1);
  ASSERT_GE(g, 0);
  ASSERT_GE(layer, 0);
  ASSERT_GE(out, 0);
  // The destination must have a software view for its pixels to be read.
  ASSERT_TRUE(MemImgIsValid(&GraphicCheck(out)->softView));
  struct Case {
    const char* name;
    int blendMode, filter, p[5];
    // x is the column in row 0 whose pixel is checked.
    int x;
    uint32_t expected;
  } cases[] = {
      {"invert", -1, kGraphicFilterInvert, {}, 2, 0x80FFFF00},
      {"level", -1, kGraphicFilterLevel, {50, 200, 200, 0, 255}, 6, 0xFFFF9300},
      {"hue locked", -1, kGraphicFilterHsb, {1, 240}, 6, 0xFF3232C8},
      {"clip brighter", -1, kGraphicFilterBrightClip, {0, 128, 0}, 5, 0x00FFFFFF},
      {"mix", -1, kGraphicFilterRgbaMix, {0, 3, 4, 5}, 7, 0xFF1E4000},
      {"overlay", kGraphicBlendOverlay, 0, {255}, 6, 0xFFBC9D14},
      {"normal alpha", kGraphicBlendNormalAlphaCh, 0, {255}, 7, 0xA0D20C12},
  };
  for (const Case& c : cases) {
    int r = c.blendMode < 0
                ? GraphicFilterBlt(g, out, c.filter, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4])
                : GraphicBlendBlt(g, layer, out, c.p[0], c.blendMode);
    ASSERT_EQ(r, 0) << c.name;
    const MEMIMG& v = GraphicCheck(out)->softView;
    // Row 0 starts at v.pixels, so index x is the pixel (x, 0).
    uint32_t got = reinterpret_cast<const uint32_t*>(v.pixels)[c.x];
    // Each of the four bytes must be within 1 of the expected value.
    for (int shift : {0, 8, 16, 24})
      EXPECT_LE(std::abs((int)(got >> shift & 255) - (int)(c.expected >> shift & 255)), 1)
          << c.name << ": " << std::hex << got << " expected " << c.expected;
  }
  DeleteGraphic(out);
  DeleteGraphic(layer);
  DeleteGraphic(g);
}
