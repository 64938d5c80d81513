/*
 * Adjusts a rectangle proposed while the user drags a window edge. ApplySizingRule first limits
 * the window to the desktop. It then either keeps the drawing's aspect ratio, returning one
 * uniform scale rate, or lets a free size shrink but not grow past the drawing size at the current
 * rates. The dragged edge decides which sides move, while the opposite sides stay put.
 */
#include "window/window_sizing.h"

#include "core/number.h"

namespace LmLib {

namespace {

bool MovesLeftEdge(int edge) {
  return edge == kSizingLeft || edge == kSizingTopLeft || edge == kSizingBottomLeft;
}
bool MovesTopEdge(int edge) {
  return edge == kSizingTop || edge == kSizingTopLeft || edge == kSizingTopRight;
}
bool MovesRightEdge(int edge) {
  return edge == kSizingRight || edge == kSizingTopRight || edge == kSizingBottomRight;
}
bool MovesBottomEdge(int edge) {
  return edge == kSizingBottom || edge == kSizingBottomLeft || edge == kSizingBottomRight;
}

// Rebuilds the rectangle around the client size from the edges that stay where they are.
void PlaceClient(SizingRect* rect, int edge, int clientWidth, int clientHeight, int frameWidth,
                 int frameHeight) {
  // The left or top side is recomputed when that edge is dragged; otherwise the right or bottom
  // side follows.
  const int width = clientWidth + frameWidth;
  const int height = clientHeight + frameHeight;
  if (MovesLeftEdge(edge))
    rect->left = rect->right - width;
  else
    rect->right = rect->left + width;
  if (MovesTopEdge(edge))
    rect->top = rect->bottom - height;
  else
    rect->bottom = rect->top + height;
}

void KeepAspect(const SizingInput& in, int cw, int ch, SizingResult* out) {
  const int w = in.drawWidth, h = in.drawHeight;
  bool widthDrives;
  // A side edge lets width drive and a top or bottom edge height, while a corner takes the larger
  // ratio. Example: drawing 640 × 480 and client 800 × 500 give 500/480 < 800/640, so width drives
  // at rate 1.25 and the height becomes 600.
  if (in.edge == kSizingLeft || in.edge == kSizingRight)
    widthDrives = true;
  else if (in.edge == kSizingTop || in.edge == kSizingBottom)
    widthDrives = false;
  else
    widthDrives = static_cast<double>(ch) / h < static_cast<double>(cw) / w;
  if (widthDrives) {
    out->scaleRateX = out->scaleRateY = static_cast<double>(cw) / w;
    ch = static_cast<int>(static_cast<long long>(h) * cw / w);
  } else {
    out->scaleRateX = out->scaleRateY = static_cast<double>(ch) / h;
    cw = static_cast<int>(static_cast<long long>(w) * ch / h);
  }
  // Below the minimum, the shorter drawing side is set to kMinimumClientSide and the other scales
  // with it.
  if (cw < kMinimumClientSide || ch < kMinimumClientSide) {
    if (w > h) {
      ch = kMinimumClientSide;
      cw = static_cast<int>(static_cast<long long>(w) * kMinimumClientSide / h);
    } else {
      cw = kMinimumClientSide;
      ch = static_cast<int>(static_cast<long long>(h) * kMinimumClientSide / w);
    }
    out->scaleRateX = out->scaleRateY = static_cast<double>(cw) / w;
  }
  PlaceClient(&out->rect, in.edge, cw, ch, in.frameWidth, in.frameHeight);
}

// A free size may shrink at will but not grow beyond the drawing size at the current rates.
void LimitGrowth(const SizingInput& in, int cw, int ch, SizingResult* out) {
  const double rateX = in.scaleRateX > 0.0 ? in.scaleRateX : 1.0;
  const double rateY = in.scaleRateY > 0.0 ? in.scaleRateY : 1.0;
  const int maxWidth = DoubleToInt(in.drawWidth * rateX);
  const int maxHeight = DoubleToInt(in.drawHeight * rateY);
  SizingRect& r = out->rect;
  const int proposedWidth = r.right - r.left - in.frameWidth;
  const int proposedHeight = r.bottom - r.top - in.frameHeight;
  if (cw > maxWidth) cw = maxWidth;
  if (ch > maxHeight) ch = maxHeight;
  // Only a side whose size changed is moved, and on the dragged edge. A width change under a top
  // or bottom drag moves the left side.
  if (cw != proposedWidth) {
    if (MovesRightEdge(in.edge))
      r.right = r.left + cw + in.frameWidth;
    else
      r.left = r.right - cw - in.frameWidth;
  }
  if (ch != proposedHeight) {
    if (MovesBottomEdge(in.edge))
      r.bottom = r.top + ch + in.frameHeight;
    else
      r.top = r.bottom - ch - in.frameHeight;
  }
}

}  // namespace

SizingResult ApplySizingRule(const SizingInput& in) {
  SizingResult out;
  out.rect = in.proposed;
  out.scaleRateX = in.scaleRateX;
  out.scaleRateY = in.scaleRateY;
  // Without a drawing size, the proposal is returned unchanged.
  if (in.drawWidth <= 0 || in.drawHeight <= 0) return out;
  int cw = in.proposed.right - in.proposed.left - in.frameWidth;
  int ch = in.proposed.bottom - in.proposed.top - in.frameHeight;
  // The whole window may not exceed the desktop, and a client size never goes below zero.
  if (cw + in.frameWidth > in.desktopWidth) cw = in.desktopWidth - in.frameWidth;
  if (ch + in.frameHeight > in.desktopHeight) ch = in.desktopHeight - in.frameHeight;
  if (cw < 0) cw = 0;
  if (ch < 0) ch = 0;
  if (in.keepAspect)
    KeepAspect(in, cw, ch, &out);
  else
    LimitGrowth(in, cw, ch, &out);
  return out;
}

}  // namespace LmLib
