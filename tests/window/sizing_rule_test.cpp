/*
 * Checks ApplySizingRule, which turns the window rectangle proposed during a drag into the
 * rectangle to keep and the resulting scale rates. Each case builds its input through MakeInput
 * with a fixed frame and desktop, runs the rule once through Check, and compares all four edges
 * and both rates. With keepAspect set, the client keeps the drawing's proportions and never drops
 * below 128 on its shorter side. Without it, the client may shrink freely but may not grow past
 * the drawing size times the given rate.
 */
#include <gtest/gtest.h>

#include "window/window_sizing.h"

using namespace LmLib;

namespace {

// A window frame of 16 × 39 pixels on a 1920 × 1080 desktop.
SizingInput MakeInput(int edge, SizingRect proposed, int keepAspect, int drawWidth, int drawHeight,
                      double rate) {
  SizingInput in;
  in.edge = edge;
  in.proposed = proposed;
  in.frameWidth = 16;
  in.frameHeight = 39;
  in.desktopWidth = 1920;
  in.desktopHeight = 1080;
  in.drawWidth = drawWidth;
  in.drawHeight = drawHeight;
  in.keepAspect = keepAspect;
  // Both rates start equal, and Check expects them to be equal afterwards too.
  in.scaleRateX = in.scaleRateY = rate;
  return in;
}

struct Case {
  const char* what;
  int edge;
  SizingRect proposed;
  int drawWidth, drawHeight;
  SizingRect expected;
  double expectedRate;
};

void Check(const Case& c, int keepAspect, double rate) {
  SCOPED_TRACE(c.what);
  const SizingResult r =
      ApplySizingRule(MakeInput(c.edge, c.proposed, keepAspect, c.drawWidth, c.drawHeight, rate));
  EXPECT_EQ(r.rect.left, c.expected.left);
  EXPECT_EQ(r.rect.top, c.expected.top);
  EXPECT_EQ(r.rect.right, c.expected.right);
  EXPECT_EQ(r.rect.bottom, c.expected.bottom);
  EXPECT_DOUBLE_EQ(r.scaleRateX, c.expectedRate);
  EXPECT_DOUBLE_EQ(r.scaleRateY, c.expectedRate);
}

}  // namespace

TEST(SizingRule, AspectKeptOnEdgesAndCorners) {
  // In "left", the client width 916 - 50 - 16 = 850 gives rate 850/640 and height 480 × 850/640 =
  // 637.5, which is truncated, so the bottom is 100 + 39 + 637 = 776.
  const Case cases[] = {
      // Width drives on the side edges; the bottom follows.
      {"right", kSizingRight, {100, 100, 916, 639}, 640, 480, {100, 100, 916, 739}, 1.25},
      {"left", kSizingLeft, {50, 100, 916, 639}, 640, 480, {50, 100, 916, 776}, 850.0 / 640},
      // Height drives on the top and bottom edges; the right edge follows.
      {"bottom", kSizingBottom, {100, 100, 756, 739}, 640, 480, {100, 100, 916, 739}, 1.25},
      {"top", kSizingTop, {100, 50, 756, 619}, 640, 480, {100, 50, 822, 619}, 530.0 / 480},
      // Corners: the side that grew relatively more drives; the dragged corner moves.
      {"bottom-right, width drives",
       kSizingBottomRight,
       {0, 0, 1016, 539},
       640,
       480,
       {0, 0, 1016, 789},
       1000.0 / 640},
      {"top-left, width drives",
       kSizingTopLeft,
       {200, 300, 1016, 839},
       640,
       480,
       {200, 200, 1016, 839},
       1.25},
      {"bottom-left, height drives",
       kSizingBottomLeft,
       {500, 0, 1016, 839},
       640,
       480,
       {-66, 0, 1016, 839},
       800.0 / 480},
      {"top-right, height drives",
       kSizingTopRight,
       {0, 200, 400, 839},
       640,
       480,
       {0, 200, 816, 839},
       600.0 / 480},
      // The proposal is first limited to the desktop.
      {"bottom beyond the desktop",
       kSizingBottom,
       {0, 0, 656, 2000},
       640,
       480,
       {0, 0, 1404, 1080},
       1041.0 / 480},
  };
  // In "bottom-left" the width grows by 500/640, less than the height's 800/480, so the height
  // drives: the width 1066.67 truncates to 1066 and the left edge moves to 1016 - 16 - 1066 = -66.
  for (const Case& c : cases) Check(c, 1, 1.0);
}

TEST(SizingRule, ClientNeverBelow128OnItsShorterSide) {
  // In "landscape, right" the 100-wide client would be 75 high, so the height is raised to 128 and
  // the width becomes 640 × 128/480 = 170.67, truncated to 170. The rate is 170/640 because the
  // width drives, while "exactly 128", driven by the bottom, gets 128/480.
  const Case cases[] = {
      // Landscape drawing: the height becomes 128.
      {"landscape, right", kSizingRight, {0, 0, 116, 539}, 640, 480, {0, 0, 186, 167}, 170.0 / 640},
      {"landscape, top-left",
       kSizingTopLeft,
       {900, 900, 1000, 1000},
       640,
       480,
       {814, 833, 1000, 1000},
       170.0 / 640},
      // Portrait drawing: the width becomes 128.
      {"portrait, right", kSizingRight, {0, 0, 116, 539}, 480, 640, {0, 0, 144, 209}, 128.0 / 480},
      // Exactly 128 is allowed as it is.
      {"exactly 128", kSizingBottom, {0, 0, 656, 167}, 640, 480, {0, 0, 186, 167}, 128.0 / 480},
  };
  for (const Case& c : cases) Check(c, 1, 1.0);
}

TEST(SizingRule, FreeSizeMayShrinkButNotGrowBeyondTheRates) {
  // Free sizing keeps the passed rate. At 1.5 the limit is 960 × 720, or 976 × 759 with the frame,
  // and at 0.5 the top-left drag stops at 320 × 240, which puts the corner at 320, 240.
  const Case atRateOne[] = {
      {"right wider", kSizingRight, {0, 0, 816, 519}, 640, 480, {0, 0, 656, 519}, 1.0},
      {"left wider", kSizingLeft, {-200, 0, 656, 519}, 640, 480, {0, 0, 656, 519}, 1.0},
      {"bottom taller", kSizingBottom, {0, 0, 656, 700}, 640, 480, {0, 0, 656, 519}, 1.0},
      {"top taller", kSizingTop, {0, -100, 656, 519}, 640, 480, {0, 0, 656, 519}, 1.0},
      {"shrinking is free", kSizingBottomRight, {0, 0, 400, 300}, 640, 480, {0, 0, 400, 300}, 1.0},
      {"shrinking below 128 is free",
       kSizingBottomRight,
       {0, 0, 60, 80},
       640,
       480,
       {0, 0, 60, 80},
       1.0},
  };
  // With keepAspect 0, neither the aspect nor the floor of 128 applies.
  for (const Case& c : atRateOne) Check(c, 0, 1.0);
  const Case atRateOneAndAHalf[] = {
      {"bottom-right past the desktop",
       kSizingBottomRight,
       {0, 0, 2000, 2000},
       640,
       480,
       {0, 0, 976, 759},
       1.5},
  };
  for (const Case& c : atRateOneAndAHalf) Check(c, 0, 1.5);
  const Case atRateHalf[] = {
      {"top-left", kSizingTopLeft, {-100, -100, 656, 519}, 640, 480, {320, 240, 656, 519}, 0.5},
  };
  for (const Case& c : atRateHalf) Check(c, 0, 0.5);
}
