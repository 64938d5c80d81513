#pragma once
// The rule applied while the user drags the border of the window (WM_SIZING), apart from the
// platform so that it can be checked case by case.

namespace LmLib {

// Edge codes as the platform reports them with WM_SIZING.
constexpr int kSizingLeft = 1, kSizingRight = 2, kSizingTop = 3, kSizingTopLeft = 4,
              kSizingTopRight = 5, kSizingBottom = 6, kSizingBottomLeft = 7, kSizingBottomRight = 8;

struct SizingRect {
  int left, top, right, bottom;
};

struct SizingInput {
  int edge;
  SizingRect proposed;          // proposed window rectangle
  int frameWidth, frameHeight;  // window size − client size of the current window
  int desktopWidth, desktopHeight;
  int drawWidth, drawHeight;      // the drawing size
  int keepAspect;                 // neither FreeWindowSize nor WindowSizeSet
  double scaleRateX, scaleRateY;  // the current rates (limit when the aspect is not kept)
};

struct SizingResult {
  SizingRect rect;                // the window rectangle to use
  double scaleRateX, scaleRateY;  // new rates (unchanged when the aspect is not kept)
};

// The smallest client side the aspect-keeping rule allows.
constexpr int kMinimumClientSide = 128;

SizingResult ApplySizingRule(const SizingInput& input);

}  // namespace LmLib
