#pragma once
// Vectors and 4 x 4 matrices for the draw-target camera, the drawing-area matrices and 3D code.
// The types and operations are public (LmLib.h, "Vector and matrix maths").
#include "LmLib.h"
