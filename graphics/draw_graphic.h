#pragma once
// Drawing graphic handles on the current draw target.

namespace LmLib {

int DrawGraphic(int x, int y, int handle, int transparent);
int DrawGraphicRect(int x, int y, int srcX, int srcY, int width, int height, int handle,
                    int transparent, int mirrored);
int DrawGraphicMirrored(int x, int y, int handle, int transparent);
int DrawGraphicExtend(int x1, int y1, int x2, int y2, int handle, int transparent);
int DrawGraphicExtendF(float x1, float y1, float x2, float y2, int handle, int transparent);
int DrawGraphicRectExtendF(float x1, float y1, float x2, float y2, int srcX, int srcY, int width,
                           int height, int handle, int transparent);
// Corners: top-left, top-right, bottom-right, bottom-left.
int DrawGraphicQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     int handle, int transparent);
int DrawFilledBox(int left, int top, int right, int bottom, int color);
int SetBlendGraphic(int handle, int type, int param1, int param2);

}  // namespace LmLib
