#pragma once
// What the device and software halves of the filters share: where a graphic's texels are, which
// parameters a filter takes and the size of its result.
#include "graphics/graphic_record.h"
#include "graphics/texture_set.h"

namespace LmLib {

// Where a single-texture graphic's pixels are: its texture and the texel rectangle it covers.
struct GraphicArea {
  GraphicRecord* graphic;
  TextureTile* tile;
  int x, y, width, height;  // texels
};
bool AreaOf(int handle, GraphicArea* out);

// Checks a filter's parameters against a source of width x height and gives the size of its
// result; false for an unknown filter or parameters out of range.
bool FilterOutputSize(int kind, const int p[5], int width, int height, int* outW, int* outH);

// A drawable copy (with alpha) of a device graphic, drawn by the fixed-function stages so that
// its pixels can be locked; the caller deletes it. -1 when it cannot be made.
int CopyToDrawable(int handle);

// The software path of GraphicFilterBlt and GraphicBlendBlt (parameters already checked).
int FilterSoftware(int source, int dest, int kind, const int p[5]);
int BlendSoftware(int source, int blend, int dest, int ratio, int mode);

}  // namespace LmLib
