// DrawGraphicRotated: the graphic's four corners turned and scaled about its centre, drawn as a
// quadrilateral. A turned rectangle is a parallelogram, so every piece stays one quad in the
// batch and goes through the same checks, blend state and subtraction emulation as DrawGraphic.
#include <cmath>

#include "LmLib.h"
#include "core/log_lines.h"
#include "base/lifecycle.h"
#include "graphics/graphic_record.h"

namespace LmLib {

namespace {

// Quarter turns come out exact: sin and cos of a float angle near pi/2 are off by about 1e-8,
// enough to move an edge off the pixel grid.
void SnapUnit(double* c, double* s) {
  constexpr double kNear = 1e-6;
  if (std::fabs(*c) < kNear) {
    *c = 0;
    *s = *s > 0 ? 1 : -1;
  } else if (std::fabs(*s) < kNear) {
    *s = 0;
    *c = *c > 0 ? 1 : -1;
  }
}

}  // namespace

int DrawGraphicRotated(float centerX, float centerY, float scale, float angle, int handle,
                       int transparent, int mirrored) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  if (!std::isfinite(centerX) || !std::isfinite(centerY) || !std::isfinite(scale) ||
      !std::isfinite(angle))
    return -1;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  double c = std::cos((double)angle), s = std::sin((double)angle);
  SnapUnit(&c, &s);
  const double hw = g->width * (double)scale / 2, hh = g->height * (double)scale / 2;
  // Top-left, top-right, bottom-right, bottom-left of the picture about its centre; mirroring
  // swaps left and right before the turn. Clockwise on a screen whose y grows downwards.
  double px[4] = {-hw, hw, hw, -hw};
  const double py[4] = {-hh, -hh, hh, hh};
  float x[4], y[4];
  for (int i = 0; i < 4; i++) {
    if (mirrored) px[i] = -px[i];
    x[i] = (float)(centerX + px[i] * c - py[i] * s);
    y[i] = (float)(centerY + px[i] * s + py[i] * c);
  }
  return DrawGraphicQuadF(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], handle, transparent);
}

}  // namespace LmLib
