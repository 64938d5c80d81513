#pragma once
// Image filters from one graphic to another: on the device through the named filter shaders,
// and the invert filter also in software.
#include "LmLib.h"

namespace LmLib {

// A filter may read and write the same graphic in one pass; set by the start-up self-test.
extern int InPlaceFilterOk;

// GraphicFilterBlt fails (-1) on bad handles, a destination that is not drawable or too small,
// a graphic spread over several textures, no shaders for a filter that needs them, or a filter
// shader that cannot be made.
int InvertGraphic(int graphic);
// The invert filter without shaders: the target pixels locked, complemented and written back.
int InvertGraphicSoftware(int source, int dest);
void RunFilterSelfTest();

// Gaussian weights of the offsets 0 ... 7 (normalised over -7 ... 7).
void GaussWeights(int strength, float weights[8]);

}  // namespace LmLib
