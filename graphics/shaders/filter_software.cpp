// The filters and blends without shaders: the pixels are read into a 32-bit image, computed
// with the formulas of the shaders in double precision and written to the destination, so a
// machine without shaders shows the same picture (within 1 per channel).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device/device_ops.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/shaders/filter_internal.h"
#include "graphics/shaders/filters.h"
#include "graphics/texture_set.h"
#include "image/base_image.h"
#include "image/color_format.h"
#include "image/memimg.h"

namespace LmLib {

namespace {

// Channels 0 ... 1 in the order red, green, blue, alpha.
struct Color {
  double c[4];
};

// The word is ARGB: alpha in the top byte, then red, green, blue; 0x80FF0000 gives red 1, green
// and blue 0, alpha 128/255.
Color Unpack(uint32_t p) {
  return {
      {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0, (p >> 24) / 255.0}};
}

uint32_t Byte(double v) {
  // Rounds to nearest, then clamps to 0 ... 255: 0.5 gives floor(128.0) = 128, -0.1 gives 0 and
  // 1.2 gives 255.
  double b = std::floor(v * 255.0 + 0.5);
  return (uint32_t)(b < 0 ? 0 : b > 255 ? 255 : b);
}

uint32_t Pack(const Color& k) {
  return Byte(k.c[3]) << 24 | Byte(k.c[0]) << 16 | Byte(k.c[1]) << 8 | Byte(k.c[2]);
}

// 77 R + 150 G + 29 B of the bytes: 0 ... 65280.
int LuminanceK(uint32_t p) {
  // The weights add to 256, so this is a byte luminance times 256; the filters compare it with 256
  // times their thresholds.
  return 77 * (int)((p >> 16) & 255) + 150 * (int)((p >> 8) & 255) + 29 * (int)(p & 255);
}

// Locked pixels in the byte order blue, green, red, fourth byte.
bool IsBgra32(const ColorFormat& f) {
  return f.bytesPerPixel == 4 && f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0;
}

uint32_t* Row(const BaseImage& image, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                     (size_t)y * image.pitch);
}

// Rows of 32-bit pixels into an image; formats without alpha read as opaque.
void CopyIn(const unsigned char* pixels, int pitch, const ColorFormat& f, BaseImage* out) {
  // Only a format with 8 alpha bits at shift 24 keeps its top byte; for any other the OR forces
  // alpha to 255.
  uint32_t opaque = f.alphaBitCount == 8 && f.alphaShift == 24 ? 0 : 0xFF000000u;
  for (int y = 0; y < out->height; y++) {
    const auto* from = reinterpret_cast<const uint32_t*>(pixels + (size_t)y * pitch);
    uint32_t* to = Row(*out, y);
    for (int x = 0; x < out->width; x++) to[x] = from[x] | opaque;
  }
}

void CopyOut(const BaseImage& image, unsigned char* pixels, int pitch) {
  // Each row takes width times 4 bytes, so the destination rows must hold at least the image's
  // width.
  for (int y = 0; y < image.height; y++)
    memcpy(pixels + (size_t)y * pitch, Row(image, y), (size_t)image.width * 4);
}

// A graphic's pixels on the device through the target lock; graphics that are not drawable
// (their textures may sit where no lock reaches) are first copied into a drawable one.
int ReadDevicePixels(int handle, GraphicRecord* g, BaseImage* out) {
  bool drawable = g->textureSet && g->textureSet->params.v[kTpDrawTarget];
  int readable = drawable ? handle : CopyToDrawable(handle);
  if (readable < 0) return -1;
  IntRect rect = {0, 0, g->width, g->height};
  BaseImage locked;
  int result = -1;
  if (LockTargetPixels(&rect, &locked, readable, 1) == 0) {
    if (IsBgra32(locked.format)) {
      CopyIn(static_cast<unsigned char*>(locked.pixels), locked.pitch, locked.format, out);
      result = 0;
    }
    UnlockTargetPixels();
  }
  // The temporary drawable copy is deleted whether or not the lock succeeded.
  if (!drawable) DeleteGraphic(readable);
  return result;
}

// The pixels of a graphic as ARGB; the caller releases the image.
int ReadGraphic(int handle, BaseImage* out) {
  GraphicRecord* g = GraphicCheck(handle);
  // out is made before reading and released on every failure below, so the caller releases it only
  // after a 0 result.
  if (!g || CreateArgb32Image(g->width, g->height, out) != 0) return -1;
  int result = -1;
  if (!Direct3DActive) {
    const MEMIMG* v = &g->softView;
    // Without Direct3D the software view is read directly, and only when it is 32-bit
    // blue-green-red order.
    if (MemImgIsValid(v) && IsBgra32(*v->base->format)) {
      CopyIn(v->pixels, v->base->pitch, *v->base->format, out);
      result = 0;
    }
  } else {
    result = ReadDevicePixels(handle, g, out);
  }
  if (result < 0) ReleaseBaseImage(out);
  return result;
}

// Writes an image at the top-left of a drawable graphic.
int WriteGraphic(int handle, const BaseImage& image) {
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  if (!Direct3DActive) {
    MEMIMG* v = &g->softView;
    // Only a 32-bit blue-green-red view takes the rows as they are; any other format fails with
    // -1.
    if (!MemImgIsValid(v) || !IsBgra32(*v->base->format)) return -1;
    CopyOut(image, v->pixels, v->base->pitch);
    return 0;
  }
  // A target lock may be a copy that is never written back: the pixels go up as an upload of
  // the whole graphic, its old pixels kept beside the result.
  BaseImage whole;
  if (ReadGraphic(handle, &whole) < 0) return -1;
  CopyOut(image, static_cast<unsigned char*>(whole.pixels), whole.pitch);
  int result = TransferImage(&whole, nullptr, 0, 0, handle, 0, 0) == 0 ? 0 : -1;
  ReleaseBaseImage(&whole);
  return result;
}

// ---- Filters, pixel by pixel ----------------------------------------------------------------

Color Level(Color k, const int p[5]) {
  for (int i = 0; i < 3; i++) {
    // Maps p[0] ... p[1] onto 0 ... 1, raises it to 100 / p[2], then spreads it over p[3] ...
    // p[4]; alpha is untouched. With p = {64, 192, 100, 0, 255}, a channel of 128/255 gives x =
    // 64/128 = 0.5, y = 0.5 and 0.5 out; p[2] = 200 makes y = 0.5^0.5 = 0.707.
    double x = std::clamp((k.c[i] - p[0] / 255.0) * 255.0 / (p[1] - p[0]), 0.0, 1.0);
    double y = x > 0 ? std::pow(x, 100.0 / p[2]) : 0.0;
    k.c[i] = p[3] / 255.0 + (p[4] - p[3]) / 255.0 * y;
  }
  return k;
}

void PutRgb(Color* k, int rgb) {
  k->c[0] = ((rgb >> 16) & 255) / 255.0;
  k->c[1] = ((rgb >> 8) & 255) / 255.0;
  k->c[2] = (rgb & 255) / 255.0;
}

// Hue, saturation, brightness (hue 0 ... 1) by the branch-free formula of the shaders.
void ToHsb(const Color& k, double hsb[3]) {
  // e keeps grey and black from dividing by zero. Red (1, 0, 0): p = {0, 0, 0, -1/3}, q = {1, 0,
  // 0, 0}, d = 1, hue 0. Green (0, 1, 0): q = {1, 0, -1/3, 0}, hue |-1/3| = 1/3; saturation d /
  // max, brightness the largest channel.
  const double e = 1e-10, r = k.c[0], g = k.c[1], b = k.c[2];
  double p[4], q[4];
  if (g >= b)
    p[0] = g, p[1] = b, p[2] = 0, p[3] = -1.0 / 3;
  else
    p[0] = b, p[1] = g, p[2] = -1, p[3] = 2.0 / 3;
  if (r >= p[0])
    q[0] = r, q[1] = p[1], q[2] = p[2], q[3] = p[0];
  else
    q[0] = p[0], q[1] = p[1], q[2] = p[3], q[3] = r;
  double d = q[0] - std::min(q[3], q[1]);
  hsb[0] = std::fabs(q[2] + (q[3] - q[1]) / (6 * d + e));
  hsb[1] = d / (q[0] + e);
  hsb[2] = q[0];
}

void FromHsb(const double hsb[3], Color* k) {
  // Each channel's offset shifts the hue so one triangle wave serves all three. Hue 0: red t = 0
  // gives v = 1, green t = 2/3 and blue t = 1/3 give v = 0, so red = brightness and the others
  // brightness times (1 - saturation).
  const double offsets[3] = {1.0, 2.0 / 3, 1.0 / 3};
  for (int i = 0; i < 3; i++) {
    double t = hsb[0] + offsets[i];
    t -= std::floor(t);
    double v = std::clamp(std::fabs(t * 6 - 3) - 1, 0.0, 1.0);
    k->c[i] = hsb[2] * (1 + hsb[1] * (v - 1));
  }
}

Color Hsb(Color k, const int p[5]) {
  double hsb[3];
  ToHsb(k, hsb);
  // Mode 2 writes hue, saturation and brightness themselves into red, green and blue.
  if (p[0] == 2) {
    for (int i = 0; i < 3; i++) k.c[i] = hsb[i];
    return k;
  }
  // p[1] is in degrees and wraps into 0 ... 1: -90 gives fmod -0.25, then 0.75. Mode 0 adds it to
  // the hue, others replace the hue.
  double hue = std::fmod(p[1] / 360.0, 1.0);
  if (hue < 0) hue += 1.0;
  if (p[0] == 0) {
    hsb[0] += hue;
    hsb[0] -= std::floor(hsb[0]);
  } else {
    hsb[0] = hue;
  }
  // p[2] and p[3] add to saturation and brightness in steps of 1/255, clamped to 0 ... 1.
  hsb[1] = std::clamp(hsb[1] + p[2] / 255.0, 0.0, 1.0);
  hsb[2] = std::clamp(hsb[2] + p[3] / 255.0, 0.0, 1.0);
  FromHsb(hsb, &k);
  return k;
}

Color Mix(const Color& k, const int p[5]) {
  Color out;
  for (int i = 0; i < 4; i++)
    out.c[i] = p[i] <= kGraphicMixAlpha ? k.c[p[i]] : p[i] == kGraphicMixFull ? 1.0 : 0.0;
  return out;
}

// The filters that read one pixel and write one; `gradient` is the gradient graphic's first
// row (its width in gradientWidth).
uint32_t PointFilter(int kind, const int p[5], uint32_t pixel, const uint32_t* gradient,
                     int gradientWidth) {
  Color k = Unpack(pixel);
  int lum = LuminanceK(pixel);
  switch (kind) {
    case kGraphicFilterMono: {
      double y = 0.299 * k.c[0] + 0.587 * k.c[1] + 0.114 * k.c[2];
      k.c[0] = k.c[1] = k.c[2] = y;
      break;
    }
    // XOR flips red, green and blue and keeps alpha: red 204 becomes 51.
    case kGraphicFilterInvert: return pixel ^ 0x00FFFFFFu;
    case kGraphicFilterLevel: k = Level(k, p); break;
    // Luminance at or above 256 * p[0] takes colour p[2], below it p[1]; alpha stays.
    case kGraphicFilterTwoColor: PutRgb(&k, lum >= 256 * p[0] ? p[2] : p[1]); break;
    case kGraphicFilterGradientMap:
    case kGraphicFilterGradientMapRev: {
      // Luminance is below 65536, so x stays below gradientWidth: width 256 and luminance 65280
      // give 255. The reverse map mirrors the index.
      int x = (int)((int64_t)lum * gradientWidth / 65536);
      if (kind == kGraphicFilterGradientMapRev) x = gradientWidth - 1 - x;
      return (pixel & 0xFF000000u) | (gradient[x] & 0x00FFFFFFu);
    }
    case kGraphicFilterHsb: k = Hsb(k, p); break;
    case kGraphicFilterBrightClip: {
      // p[0] = 0 clips pixels brighter than the threshold, other values darker ones. With p[2]
      // zero a clipped pixel turns transparent keeping its colour; otherwise its colour becomes
      // p[3] and its alpha stays.
      bool clip = p[0] == 0 ? lum > 256 * p[1] : lum < 256 * p[1];
      if (!clip) return pixel;
      if (!p[2]) return pixel & 0x00FFFFFFu;
      return (pixel & 0xFF000000u) | ((uint32_t)p[3] & 0x00FFFFFFu);
    }
    case kGraphicFilterPremultipliedAlpha:
      for (int i = 0; i < 3; i++) k.c[i] *= k.c[3];
      break;
    // Every kind not listed above is a channel mix.
    default: k = Mix(k, p); break;
  }
  return Pack(k);
}

// Each output pixel averages an n x n block of the source; with n = 2, output (1, 1) averages
// source (2, 2), (3, 2), (2, 3) and (3, 3), alpha included. The output must be no larger than the
// source divided by n.
void DownScale(const BaseImage& from, int n, BaseImage* to) {
  for (int y = 0; y < to->height; y++)
    for (int x = 0; x < to->width; x++) {
      Color sum = {{0, 0, 0, 0}};
      for (int ty = 0; ty < n; ty++)
        for (int tx = 0; tx < n; tx++) {
          Color k = Unpack(Row(from, y * n + ty)[x * n + tx]);
          for (int i = 0; i < 4; i++) sum.c[i] += k.c[i];
        }
      for (double& c : sum.c) c /= n * n;
      Row(*to, y)[x] = Pack(sum);
    }
}

// One pass of the Gaussian along x or y, edge pixels repeated, rounded to bytes like the
// device's work graphic.
void GaussPass(const BaseImage& from, const float* w, int radius, bool vertical, BaseImage* to) {
  for (int y = 0; y < from.height; y++)
    for (int x = 0; x < from.width; x++) {
      Color sum = {{0, 0, 0, 0}};
      // Weights are indexed by |k|, so w holds radius + 1 entries used on both sides; coordinates
      // past an edge repeat the edge pixel, and alpha is blurred too.
      for (int k = -radius; k <= radius; k++) {
        int sx = vertical ? x : std::clamp(x + k, 0, from.width - 1);
        int sy = vertical ? std::clamp(y + k, 0, from.height - 1) : y;
        Color t = Unpack(Row(from, sy)[sx]);
        for (int i = 0; i < 4; i++) sum.c[i] += w[std::abs(k)] * t.c[i];
      }
      Row(*to, y)[x] = Pack(sum);
    }
}

int ComputeFilter(int kind, const int p[5], const BaseImage& from, BaseImage* to) {
  if (kind == kGraphicFilterDownScale) {
    DownScale(from, p[0], to);
    return 0;
  }
  if (kind == kGraphicFilterGauss) {
    // p[0] of 8 or 16 gives radius 7 or 15, any other 31; 32 weights hold indices 0 ... 31.
    int radius = p[0] == 8 ? 7 : p[0] == 16 ? 15 : 31;
    float weights[32];
    GaussWeightsN(p[1], radius, weights);
    BaseImage mid;
    if (CreateArgb32Image(from.width, from.height, &mid) != 0) return -1;
    // Horizontal into a same-sized work image, then vertical into the result, each pass rounded to
    // bytes.
    GaussPass(from, weights, radius, false, &mid);
    GaussPass(mid, weights, radius, true, to);
    ReleaseBaseImage(&mid);
    return 0;
  }
  // Zeroed so that for kinds without a gradient its width is 0 and nothing needs releasing.
  BaseImage gradient = {};
  bool mapped = kind == kGraphicFilterGradientMap || kind == kGraphicFilterGradientMapRev;
  // For the gradient maps p[0] is the handle of the gradient graphic; only its first row is used.
  if (mapped && ReadGraphic(p[0], &gradient) < 0) return -1;
  for (int y = 0; y < to->height; y++)
    for (int x = 0; x < to->width; x++)
      Row(*to, y)[x] = PointFilter(kind, p, Row(from, y)[x], mapped ? Row(gradient, 0) : nullptr,
                                   gradient.width);
  if (mapped) ReleaseBaseImage(&gradient);
  return 0;
}

// ---- Blends ---------------------------------------------------------------------------------

double SoftLightD(double s) { return s <= 0.25 ? ((16 * s - 12) * s + 4) * s : std::sqrt(s); }

// s is the source channel and b the blend layer's: screen with 0.5 and 0.5 gives 1 - 0.25 = 0.75.
double BlendChannel(int mode, double s, double b) {
  switch (mode) {
    case kGraphicBlendNormal: return b;
    case kGraphicBlendAdd: return std::min(s + b, 1.0);
    case kGraphicBlendMultiple: return s * b;
    case kGraphicBlendDifference: return std::fabs(s - b);
    case kGraphicBlendDarken: return std::min(s, b);
    case kGraphicBlendLighten: return std::max(s, b);
    case kGraphicBlendScreen: return 1 - (1 - s) * (1 - b);
    case kGraphicBlendOverlay: return s < 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
    case kGraphicBlendHardLight: return b < 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
    // The end cases of dodge and burn come first so that 1 - b or b is never divided by zero.
    case kGraphicBlendDodge: return s <= 0 ? 0 : b >= 1 ? 1 : std::min(s / (1 - b), 1.0);
    case kGraphicBlendBurn: return s >= 1 ? 1 : b <= 0 ? 0 : 1 - std::min((1 - s) / b, 1.0);
    case kGraphicBlendSoftLight:
      return b <= 0.5 ? s - (1 - 2 * b) * s * (1 - s) : s + (2 * b - 1) * (SoftLightD(s) - s);
    default: return s + b - 2 * s * b;  // kGraphicBlendExclusion
  }
}

uint32_t BlendPixel(int mode, double ratio, uint32_t source, uint32_t layer) {
  Color s = Unpack(source), b = Unpack(layer), out = s;
  // The layer's effect is its alpha scaled by the ratio: alpha 1 at ratio 0.5 gives 0.5.
  double a = b.c[3] * ratio;
  switch (mode) {
    case kGraphicBlendNormalAlphaCh: {
      // Layer over source: with source alpha 1 and a = 0.5, keep is 0.5 and alpha 1, so each
      // colour is the mean of both; a result alpha of 0 gives black.
      double keep = s.c[3] * (1 - a), alpha = a + keep;
      for (int i = 0; i < 3; i++) out.c[i] = alpha > 0 ? (b.c[i] * a + s.c[i] * keep) / alpha : 0.0;
      out.c[3] = alpha;
      break;
    }
    case kGraphicBlendAddAlphaCh:
      for (int i = 0; i < 3; i++) out.c[i] = std::min(s.c[i] + b.c[i] * a, 1.0);
      out.c[3] = std::min(s.c[3] + a, 1.0);
      break;
    // Only alpha changes: ratio 1 gives source alpha times layer alpha, ratio 0 leaves it.
    case kGraphicBlendMultipleAOnly: out.c[3] = s.c[3] * (1 + ratio * (b.c[3] - 1)); break;
    default:
      // The other modes move each colour from the source toward the mode's result by a; alpha
      // stays the source's.
      for (int i = 0; i < 3; i++)
        out.c[i] = s.c[i] + (BlendChannel(mode, s.c[i], b.c[i]) - s.c[i]) * a;
      break;
  }
  return Pack(out);
}

}  // namespace

// The source is read whole into memory before dest is written, and both images are released on
// every path; the result size comes from FilterOutputSize.
int FilterSoftware(int source, int dest, int kind, const int p[5]) {
  BaseImage from, to;
  if (ReadGraphic(source, &from) < 0) return -1;
  int outW, outH;
  int result = -1;
  if (FilterOutputSize(kind, p, from.width, from.height, &outW, &outH) &&
      CreateArgb32Image(outW, outH, &to) == 0) {
    if (ComputeFilter(kind, p, from, &to) == 0) result = WriteGraphic(dest, to);
    ReleaseBaseImage(&to);
  }
  ReleaseBaseImage(&from);
  return result;
}

// ratio 0 ... 255 becomes 0 ... 1. The layer is read at the source's coordinates, so it must be at
// least the source's size; the result replaces the source copy and goes to dest.
int BlendSoftware(int source, int blend, int dest, int ratio, int mode) {
  BaseImage from, layer;
  if (ReadGraphic(source, &from) < 0) return -1;
  int result = -1;
  if (ReadGraphic(blend, &layer) == 0) {
    for (int y = 0; y < from.height; y++)
      for (int x = 0; x < from.width; x++)
        Row(from, y)[x] = BlendPixel(mode, ratio / 255.0, Row(from, y)[x], Row(layer, y)[x]);
    result = WriteGraphic(dest, from);
    ReleaseBaseImage(&layer);
  }
  ReleaseBaseImage(&from);
  return result;
}

}  // namespace LmLib
