#pragma once
// Writing the quads of draw pieces into the vertex batch: the low level under the drawing
// operations, which never calls back up into them.
#include "graphics/graphic_record.h"

namespace LmLib {

// Maps a piece corner (relative to the graphic's top-left) to a target position.
struct CornerMap {
  int kind;  // 0 linear: x = ox + cx * sx; 1 bilinear over four points
  float ox, oy, sx, sy;
  float px[4], py[4];   // bilinear: top-left, top-right, bottom-right, bottom-left
  float width, height;  // of the graphic
};

// The checks and state shared by every graphic draw; -1, 0 (nothing to draw) or 1 (go on).
int BeginGraphicDraw(int handle, GraphicRecord** out);
// Draws every piece of the graphic through the map. clip: cut the quads to the drawing area.
int DrawPieces(GraphicRecord* g, const CornerMap& map, int drawFlags, int clip);
// The texture factor that carries the blend graphic's mask strength (its first parameter).
uint32_t BlendGraphicFactor();
// Writes one untextured rectangle covering exactly the pixels (left, top)-(right, bottom), right
// and bottom excluded, in one flat colour (ARGB), into the batch.
void WriteFlatRect(int left, int top, int right, int bottom, uint32_t diffuse);

}  // namespace LmLib
