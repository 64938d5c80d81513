// Lines, boxes, circles, triangles and single pixels. Each shape is the set of runs that
// graphics/shape_raster.h computes, cut to the drawing area: on the device every run becomes an
// untextured rectangle in the vertex batch whose edges lie between pixel centres, so the
// driver's own line and tie rules never come into play; without the device the runs are blended
// into the software draw target with the same blend mode and brightness.
#include <cstddef>
#include <cstdint>

#include "LmLib.h"
#include "core/log_lines.h"
#include "base/lifecycle.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_quad.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/render_state_internal.h"
#include "graphics/shape_raster.h"
#include "graphics/software_screen.h"
#include "graphics/vertex_batch.h"
#include "image/color_format.h"

namespace LmLib {

namespace {

bool InRange(int v) { return v >= -kShapeCoordinateLimit && v <= kShapeCoordinateLimit; }

IntRect DrawingArea() {
  return {DrawState.areaLeft, DrawState.areaTop, DrawState.areaRight, DrawState.areaBottom};
}

// The colour as the device draws it: modulated by the brightness, with the blend parameter as
// alpha in the blending modes (DrawState.diffuse carries that alpha).
void ShapeColor(int color, int* red, int* green, int* blue, int* alpha) {
  *red = (color >> 16 & 255) * DrawState.brightRed / 255;
  *green = (color >> 8 & 255) * DrawState.brightGreen / 255;
  *blue = (color & 255) * DrawState.brightBlue / 255;
  *alpha = (int)(DrawState.diffuse >> 24);
}

// ---- device ----------------------------------------------------------------------------------

void PutDeviceRect(void* context, int left, int top, int right, int bottom) {
  WriteFlatRect(left, top, right, bottom, *static_cast<const uint32_t*>(context));
}

template <typename Raster>
int DrawShapeOnDevice(int color, Raster raster) {
  BeginSceneOnce();
  ApplyDrawSettings(nullptr, nullptr, 0);
  if (CurrentVertexType() != kVertexNoTexture) return 0;
  int r, g, b, a;
  ShapeColor(color, &r, &g, &b, &a);
  uint32_t diffuse = (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
  SpanSink sink = {PutDeviceRect, &diffuse};
  return raster(DrawingArea(), sink);
}

// ---- software target --------------------------------------------------------------------------

struct SoftwareShape {
  MEMIMG* target;
  const ColorFormat* format;
  int bytes;
  int red, green, blue, alpha;
  int blended;
  uint32_t src, dest, op;
};

int Factor(uint32_t factor, int source, int dest, int alpha) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendSrcColor: return source;
    case 4: return 255 - source;  // INVSRCCOLOR
    case kBlendSrcAlpha: return alpha;
    case kBlendInvSrcAlpha: return 255 - alpha;
    case 9: return dest;  // DESTCOLOR
    case kBlendInvDestColor: return 255 - dest;
    default: return 255;  // ONE, and the destination alpha of a target without one
  }
}

int Mix(const SoftwareShape& s, int source, int dest) {
  int a = source * Factor(s.src, source, dest, s.alpha);
  int b = dest * Factor(s.dest, source, dest, s.alpha);
  int v = s.op == kBlendOpRevSubtract ? b - a : a + b;
  v = (v + 127) / 255;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

uint32_t ReadTargetPixel(const uint8_t* p, int bytes) {
  return bytes == 2 ? (uint32_t)(p[0] | p[1] << 8)
                    : (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
}

void WriteTargetPixel(uint8_t* p, int bytes, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  if (bytes == 4) {
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
  }
}

void PutSoftwareRect(void* context, int left, int top, int right, int bottom) {
  const SoftwareShape& s = *static_cast<const SoftwareShape*>(context);
  const uint32_t plain = PackColor(s.format, s.red, s.green, s.blue, s.alpha);
  for (int y = top; y < bottom; y++) {
    uint8_t* p = s.target->pixels + (size_t)y * s.target->base->pitch + (size_t)left * s.bytes;
    for (int x = left; x < right; x++, p += s.bytes) {
      if (!s.blended) {
        WriteTargetPixel(p, s.bytes, plain);
        continue;
      }
      int r, g, b, a;
      UnpackColor(s.format, ReadTargetPixel(p, s.bytes), &r, &g, &b, &a);
      WriteTargetPixel(p, s.bytes,
                       PackColor(s.format, Mix(s, s.red, r), Mix(s, s.green, g), Mix(s, s.blue, b),
                                 Mix(s, s.alpha, a)));
    }
  }
}

template <typename Raster>
int DrawShapeInSoftware(int color, Raster raster) {
  MEMIMG* target = SoftwareDrawTarget;
  if (!MemImgIsValid(target)) return 0;
  SoftwareShape s = {};
  s.target = target;
  s.format = target->base->format;
  s.bytes = MemImgBytesPerPixel(target->base);
  if (!s.format || (s.bytes != 2 && s.bytes != 4)) return 0;
  ShapeColor(color, &s.red, &s.green, &s.blue, &s.alpha);
  // The software screen can subtract in one step, as a device with blend operations does.
  s.blended = BlendModeFactors(DrawState.blendMode, 1, &s.src, &s.dest, &s.op);
  IntRect clip = DrawingArea();
  if (clip.right > target->width) clip.right = target->width;
  if (clip.bottom > target->height) clip.bottom = target->height;
  SpanSink sink = {PutSoftwareRect, &s};
  return raster(clip, sink);
}

// ---- common ----------------------------------------------------------------------------------

// Draws the shape's runs on the current target. Subtraction on a device without blend
// operations inverts the destination under the shape's bounds, adds, and inverts again, as
// graphics do, which leaves destination - colour x alpha.
template <typename Raster, typename Bounds>
int DrawShape(int color, Raster raster, Bounds bounds) {
  PresentWaitWhileInactive();
  if (DrawState.areaEmpty) return 0;
  if (!Direct3DActive) return DrawShapeInSoftware(color, raster);
  if (!DeviceState.device) return -1;
  const int mode = DrawState.blendMode, param = DrawState.blendParam;
  if (mode != 3 || DeviceHasBlendOp()) return DrawShapeOnDevice(color, raster);
  const int br = DrawState.brightRed, bg = DrawState.brightGreen, bb = DrawState.brightBlue;
  const IntRect box = bounds(DrawingArea());
  auto invert = [&]() {
    SetBrightness(255, 255, 255);
    SetBlendMode(3, 255);
    DrawFilledBox(box.left, box.top, box.right, box.bottom, 0xFFFFFF);
    SetBrightness(br, bg, bb);
  };
  invert();
  SetBlendMode(5, param);
  int result = DrawShapeOnDevice(color, raster);
  invert();
  SetBlendMode(3, param);
  return result;
}

}  // namespace

int DrawLine(int x1, int y1, int x2, int y2, int color, int thickness) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  if (!InRange(x1) || !InRange(y1) || !InRange(x2) || !InRange(y2)) return -1;
  if (thickness < 1 || thickness > kShapeThicknessLimit) return -1;
  return DrawShape(
      color,
      [=](const IntRect& clip, const SpanSink& sink) {
        RasterThickLine(x1, y1, x2, y2, thickness, clip, sink);
        return 0;
      },
      [=](const IntRect& clip) { return LineBounds(x1, y1, x2, y2, thickness, clip); });
}

int DrawBox(int left, int top, int right, int bottom, int color, int filled) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  const IntRect box = {left, top, right, bottom};
  return DrawShape(
      color,
      [=](const IntRect& clip, const SpanSink& sink) {
        RasterBox(box, filled, clip, sink);
        return 0;
      },
      [=](const IntRect& clip) {
        IntRect r = {left < right ? left : right, top < bottom ? top : bottom,
                     left < right ? right : left, top < bottom ? bottom : top};
        ClipRectangle(&r, &clip);
        return r;
      });
}

int DrawCircle(int centerX, int centerY, int radius, int color, int filled) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  if (!InRange(centerX) || !InRange(centerY) || radius < 0 || radius > kShapeCoordinateLimit)
    return -1;
  return DrawShape(
      color,
      [=](const IntRect& clip, const SpanSink& sink) {
        RasterCircle(centerX, centerY, radius, filled, clip, sink);
        return 0;
      },
      [=](const IntRect& clip) { return CircleBounds(centerX, centerY, radius, clip); });
}

int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int filled) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  const int x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
  for (int i = 0; i < 3; i++)
    if (!InRange(x[i]) || !InRange(y[i])) return -1;
  return DrawShape(
      color,
      [&](const IntRect& clip, const SpanSink& sink) {
        RasterTriangle(x, y, filled, clip, sink);
        return 0;
      },
      [&](const IntRect& clip) { return TriangleBounds(x, y, clip); });
}

int DrawPixel(int x, int y, int color) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  // Off the drawing area nothing is drawn (and x + 1 cannot overflow below).
  if (x < DrawState.areaLeft || x >= DrawState.areaRight || y < DrawState.areaTop ||
      y >= DrawState.areaBottom)
    return 0;
  const IntRect box = {x, y, x + 1, y + 1};
  return DrawShape(
      color,
      [=](const IntRect& clip, const SpanSink& sink) {
        RasterBox(box, 1, clip, sink);
        return 0;
      },
      [=](const IntRect&) { return box; });
}

}  // namespace LmLib
