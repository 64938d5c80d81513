// Mask screens as a game meets them under Wine: a picture drawn while the mask screen is in use
// is read back from the draw target, on the Direct3D device and on the software screen, on a
// screen and on a drawable graphic. Each pixel must hold the picture where the mask screen is
// open and exactly what lay beneath where it is closed. The pictures to compare with are the
// same drawings made without the mask, read back from the same target, so the check is the
// mask alone; the mask screen's expected state comes from a plain model of the stamp modes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "image/convert_pixels.h"
#include "window/window.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kGraphicWidth = 200, kGraphicHeight = 150;

std::string MaskFile(const char* name) { return std::string(LM_MASK_FILES) + "/" + name; }

void Start(int software) {
  LmLib::WindowModeFlag = 1;
  // Drawing waits while the window is inactive; a window that Xvfb never activates would hang.
  LmLib::RunWhenInactive = 1;
  LmLib::SetSoftwareRendering(software);
  LmLib::SetScreenMode(kWidth, kHeight, 32, 0);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  ASSERT_EQ(LmLib::Direct3DActive != 0, software == 0) << "the device under Wine";
  LmLib::SetBackgroundColor(0x10, 0x20, 0x30);
}

void Stop() {
  LmLib::EndLibrary();
  LmLib::SetSoftwareRendering(0);
  LmLib::RunWhenInactive = 0;
  LmLib::QuitRequested = 0;
  LmLib::DrawingStopped = 0;
}

// A target read back as 0xRRGGBB values.
std::vector<int> ReadTarget(int target, int w, int h) {
  std::vector<int> out;
  LmLib::IntRect all = {0, 0, w, h};
  LmLib::BaseImage image;
  if (LmLib::LockTargetPixels(&all, &image, target, 1) < 0) return out;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int r, g, b, a;
      LmLib::ReadImagePixel(&image, x, y, &r, &g, &b, &a);
      out.push_back(r << 16 | g << 8 | b);
    }
  LmLib::UnlockTargetPixels();
  return out;
}

// What lies beneath: upright stripes in six colours.
void DrawUnderlay(int w, int h) {
  const int colors[] = {0x3050A0, 0xA03050, 0x50A030, 0x806020, 0x208060, 0x602080};
  for (int x = 0, i = 0; x < w; x += 16, i++) LmLib::DrawBox(x, 0, x + 16, h, colors[i % 6], 1);
}

// The picture drawn through the mask: a filled circle, a thick line, an outline, a box, text and
// a graphic (the software screen draws no graphics, on either side of the comparison).
void DrawOverlay(int picture) {
  LmLib::DrawCircle(90, 70, 55, 0xF0E010, 1);
  LmLib::DrawTextWithDefaultFont(56, 86, "MASK mask", 0x2020F0);
  LmLib::DrawLine(0, 230, 310, 10, 0x10F0F0, 7);
  LmLib::DrawBox(30, 140, 190, 200, 0xFFFFFF, 0);
  LmLib::DrawBox(150, 20, 300, 120, 0xE08020, 1);
  LmLib::DrawGraphic(120, 100, picture, 0);
}

// A second picture that covers the whole target: level stripes in two colours.
void DrawCover(int w, int h) {
  for (int y = 0, i = 0; y < h; y += 10, i++)
    LmLib::DrawBox(0, y, w, y + 10, i % 2 ? 0xC0C0F0 : 0x404000, 1);
}

// ---- the masks and a model of the mask screen -----------------------------------------------

struct MaskPicture {
  int width, height;
  std::vector<unsigned char> bits;  // 1 set
};

MaskPicture Box() { return {40, 30, std::vector<unsigned char>(40 * 30, 1)}; }

MaskPicture Ring() {
  MaskPicture m = {61, 61, {}};
  for (int y = 0; y < 61; y++)
    for (int x = 0; x < 61; x++) {
      const int d2 = (x - 30) * (x - 30) + (y - 30) * (y - 30);
      m.bits.push_back(d2 >= 18 * 18 && d2 <= 30 * 30 ? 1 : 0);
    }
  return m;
}

MaskPicture Checker() {
  MaskPicture m = {50, 40, {}};
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 50; x++) m.bits.push_back((x / 5 + y / 5) % 2 ? 1 : 0);
  return m;
}

// mask.png as make_mask_files.sh draws it: the light, opaque rectangles are set.
MaskPicture FromFile() {
  MaskPicture m = {24, 16, std::vector<unsigned char>(24 * 16, 0)};
  auto set = [&m](int l, int t, int r, int b) {
    for (int y = t; y <= b; y++)
      for (int x = l; x <= r; x++) m.bits[y * 24 + x] = 1;
  };
  set(4, 2, 11, 9);
  set(14, 2, 17, 5);
  set(0, 0, 2, 1);
  return m;
}

enum MaskId { kBox, kRing, kChecker, kFile, kMaskCount };

struct MaskModel {
  std::vector<unsigned char> closed = std::vector<unsigned char>(kWidth * kHeight, 0);
  bool Open(int x, int y) const { return x >= kWidth || y >= kHeight || !closed[y * kWidth + x]; }
};

struct Step {
  enum { kNone, kFill, kStamp } kind;
  int mask, x, y, mode;  // kFill: mode is the flag
};

void ApplyToModel(const Step& s, const MaskPicture* masks, MaskModel* model) {
  if (s.kind == Step::kFill) {
    std::fill(model->closed.begin(), model->closed.end(), (unsigned char)s.mode);
    return;
  }
  const MaskPicture& m = masks[s.mask];
  for (int my = 0; my < m.height; my++)
    for (int mx = 0; mx < m.width; mx++) {
      const int x = s.x + mx, y = s.y + my;
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      const unsigned char set = m.bits[my * m.width + mx];
      unsigned char& c = model->closed[y * kWidth + x];
      if (s.mode == LmLib::MaskCopy) c = set;
      if (set && s.mode != LmLib::MaskCopy) c = s.mode == LmLib::MaskCover ? 1 : 0;
    }
}

int ApplyToLibrary(const Step& s, const int* handles) {
  if (s.kind == Step::kFill) return LmLib::FillMaskScreen(s.mode);
  return LmLib::DrawMask(s.x, s.y, handles[s.mask], s.mode);
}

// ---- the table --------------------------------------------------------------------------------

// How the masked drawing is finished before it is read: read while the mask screen is still in
// use, after switching it off, or after changing the draw target.
enum Finish { kReadWhileOn, kSwitchOff, kChangeTarget };

struct Case {
  const char* what;
  int onGraphic;   // 0: the back screen; 1: a drawable graphic at kGraphicWidth x kGraphicHeight
  int blendAlpha;  // the picture is drawn half transparent (blending reads what lies beneath)
  Step steps[3];
  Finish finish;
  // A second stage: the steps applied after the picture, then DrawCover drawn through them.
  Step later[2];
};

constexpr Step kNoStep = {Step::kNone, 0, 0, 0, 0};

const Case kCases[] = {
    {"a box covers",
     0,
     0,
     {{Step::kStamp, kBox, 100, 80, LmLib::MaskCover}, kNoStep, kNoStep},
     kReadWhileOn,
     {kNoStep, kNoStep}},
    {"a ring covers, partly beyond the left and bottom edges",
     0,
     0,
     {{Step::kStamp, kRing, -20, 200, LmLib::MaskCover},
      {Step::kStamp, kRing, 60, 40, LmLib::MaskCover},
      kNoStep},
     kSwitchOff,
     {kNoStep, kNoStep}},
    {"a ring reveals a closed screen",
     0,
     0,
     {{Step::kFill, 0, 0, 0, 1}, {Step::kStamp, kRing, 50, 30, LmLib::MaskReveal}, kNoStep},
     kChangeTarget,
     {kNoStep, kNoStep}},
    {"a checker copied over a box: set pixels close, clear ones open",
     0,
     0,
     {{Step::kStamp, kBox, 60, 60, LmLib::MaskCover},
      {Step::kStamp, kChecker, 70, 70, LmLib::MaskCopy},
      kNoStep},
     kReadWhileOn,
     {kNoStep, kNoStep}},
    {"a mask from a picture file covers",
     0,
     0,
     {{Step::kStamp, kFile, 80, 60, LmLib::MaskCover}, kNoStep, kNoStep},
     kSwitchOff,
     {kNoStep, kNoStep}},
    {"a half-transparent picture blends with what lies beneath only where open",
     0,
     1,
     {{Step::kStamp, kRing, 40, 20, LmLib::MaskCover},
      {Step::kStamp, kChecker, 180, 120, LmLib::MaskCover},
      kNoStep},
     kReadWhileOn,
     {kNoStep, kNoStep}},
    {"on a drawable graphic, counted from its top-left",
     1,
     0,
     {{Step::kStamp, kRing, 120, 100, LmLib::MaskCover},
      {Step::kStamp, kBox, 10, 10, LmLib::MaskCover},
      kNoStep},
     kChangeTarget,
     {kNoStep, kNoStep}},
    {"drawing made before a mask changes keeps the mask it was made under",
     0,
     0,
     {{Step::kStamp, kBox, 100, 80, LmLib::MaskCover}, kNoStep, kNoStep},
     kSwitchOff,
     {{Step::kFill, 0, 0, 0, 1}, {Step::kStamp, kRing, 90, 70, LmLib::MaskReveal}}},
};

struct Pictures {
  std::vector<int> under, full, cover;
};

// The target's pictures without the mask: what lies beneath, with the picture, and the cover.
Pictures DrawUnmasked(const Case& c, int target, int w, int h, int picture) {
  Pictures p;
  LmLib::SetBlendMode(LmLib::BlendNone, 0);
  LmLib::ClearScreen();
  DrawUnderlay(w, h);
  p.under = ReadTarget(target, w, h);
  LmLib::SetBlendMode(c.blendAlpha ? LmLib::BlendAlpha : LmLib::BlendNone, 128);
  DrawOverlay(picture);
  LmLib::SetBlendMode(LmLib::BlendNone, 0);
  p.full = ReadTarget(target, w, h);
  DrawCover(w, h);
  p.cover = ReadTarget(target, w, h);
  return p;
}

void RunCase(const Case& c, const MaskPicture* masks, const int* handles, int picture,
             int graphic) {
  const int target = c.onGraphic ? graphic : LmLib::kBackScreen;
  const int w = c.onGraphic ? kGraphicWidth : kWidth, h = c.onGraphic ? kGraphicHeight : kHeight;
  ASSERT_EQ(LmLib::SetDrawTarget(target), 0);
  const Pictures p = DrawUnmasked(c, target, w, h, picture);
  ASSERT_EQ(p.under.size(), (size_t)(w * h));
  ASSERT_EQ(p.full.size(), p.under.size());

  LmLib::ClearScreen();
  DrawUnderlay(w, h);
  MaskModel first;
  ASSERT_EQ(LmLib::FillMaskScreen(0), 0);
  for (const Step& s : c.steps) {
    if (s.kind == Step::kNone) continue;
    ASSERT_EQ(ApplyToLibrary(s, handles), 0);
    ApplyToModel(s, masks, &first);
  }
  ASSERT_EQ(LmLib::SetUseMaskScreen(1), 0);
  LmLib::SetBlendMode(c.blendAlpha ? LmLib::BlendAlpha : LmLib::BlendNone, 128);
  DrawOverlay(picture);
  LmLib::SetBlendMode(LmLib::BlendNone, 0);
  MaskModel second = first;
  const bool twoStages = c.later[0].kind != Step::kNone;
  for (const Step& s : c.later) {
    if (s.kind == Step::kNone) continue;
    ASSERT_EQ(ApplyToLibrary(s, handles), 0);
    ApplyToModel(s, masks, &second);
  }
  if (twoStages) DrawCover(w, h);
  if (c.finish == kSwitchOff) {
    ASSERT_EQ(LmLib::SetUseMaskScreen(0), 0);
  } else if (c.finish == kChangeTarget) {
    ASSERT_EQ(LmLib::SetDrawTarget(c.onGraphic ? LmLib::kBackScreen : graphic), 0);
  }
  const std::vector<int> got = ReadTarget(target, w, h);
  ASSERT_EQ(got.size(), p.under.size());
  LmLib::SetUseMaskScreen(0);

  int wrong = 0, hiddenChanges = 0, shownChanges = 0;
  std::string first3;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int i = y * w + x;
      int want = first.Open(x, y) ? p.full[i] : p.under[i];
      if (twoStages && second.Open(x, y)) want = p.cover[i];
      if (want != p.under[i]) shownChanges++;
      if (want == p.under[i] && p.full[i] != p.under[i]) hiddenChanges++;
      if (got[i] == want) continue;
      if (++wrong <= 3) {
        char line[96];
        std::snprintf(line, sizeof line, " (%d,%d) %06X not %06X;", x, y, got[i], want);
        first3 += line;
      }
    }
  // The case means something only when the mask hides part of the picture and shows another.
  EXPECT_GT(hiddenChanges, 50);
  EXPECT_GT(shownChanges, 50);
  EXPECT_EQ(wrong, 0) << wrong << " pixels differ:" << first3;
}

void RunTable(int software, int samples = 0) {
  LmLib::SetMultiSample(samples, 0);
  Start(software);
  const MaskPicture masks[kMaskCount] = {Box(), Ring(), Checker(), FromFile()};
  int handles[kMaskCount];
  for (int i = 0; i < kFile; i++) {
    // The checker goes in through a pitch wider than its rows.
    const MaskPicture& m = masks[i];
    const int pitch = m.width + (i == kChecker ? 3 : 0);
    std::vector<unsigned char> bytes((size_t)pitch * m.height, 0xEE);
    for (int y = 0; y < m.height; y++)
      for (int x = 0; x < m.width; x++) bytes[y * pitch + x] = m.bits[y * m.width + x] ? 0x80 : 0;
    handles[i] = LmLib::MakeMask(m.width, m.height);
    ASSERT_GE(handles[i], 0);
    ASSERT_EQ(LmLib::SetMaskData(handles[i], bytes.data(), pitch), 0);
  }
  handles[kFile] = LmLib::LoadMask(MaskFile("mask.png").c_str());
  ASSERT_GE(handles[kFile], 0);
  const int picture = LmLib::LoadGraphic(MaskFile("picture.png").c_str());
  ASSERT_GE(picture, 0);
  const int graphic = LmLib::MakeDrawableGraphic(kGraphicWidth, kGraphicHeight, 0);
  ASSERT_GE(graphic, 0);
  if (samples) {
    LmLib::DevSurfaceDesc desc;
    ASSERT_EQ(LmLib::DevSurfaceGetDesc(LmLib::DeviceState.backBuffer, &desc), LmLib::kDevOk);
    ASSERT_GT(desc.MultiSampleType, 0u) << "the screen is multisampled";
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RunCase(c, masks, handles, picture, graphic);
  }
  // Masks go with their handles; what they stamped stays.
  for (int h : handles) EXPECT_EQ(LmLib::DeleteMask(h), 0);
  EXPECT_EQ(LmLib::DrawMask(0, 0, handles[kBox], LmLib::MaskCover), -1);
  // The library ends with the mask screen in use and a working copy held: nothing is left.
  ASSERT_EQ(LmLib::SetUseMaskScreen(1), 0);
  ASSERT_EQ(LmLib::DrawBox(0, 0, 10, 10, 0xFFFFFF, 1), 0);
  Stop();
  EXPECT_EQ(LmLib::AllocCount(), 0) << "blocks left after EndLibrary";
  LmLib::SetMultiSample(0, 0);
}

TEST(MaskScreen, AMaskDrawnOverAPictureHidesExactlyItsPixelsOnTheDevice) { RunTable(0); }

// Drawable graphics and the screen then draw into multisampled surfaces, and so does the
// working copy.
TEST(MaskScreen, AMaskDrawnOverAPictureHidesExactlyItsPixelsOnAMultisampledDevice) {
  RunTable(0, 4);
}

TEST(MaskScreen, AMaskDrawnOverAPictureHidesExactlyItsPixelsOnTheSoftwareScreen) { RunTable(1); }

}  // namespace
