#pragma once
// Image filters and blends from one graphic to another: on the device through the named filter
// and blend shaders, and the same pixels (within 1) in software where shaders are missing.
#include "LmLib.h"

namespace LmLib {

// A filter may read and write the same graphic in one pass; set by the start-up self-test.
extern int InPlaceFilterOk;

// GraphicFilterBlt and GraphicBlendBlt fail (-1) on bad handles or parameters, a destination
// that is not drawable or too small, a graphic spread over several textures on the device, or a
// shader-model 2 filter shader that cannot be made (a shader-model 3 one falls back to software).
int InvertGraphic(int graphic);
void RunFilterSelfTest();

// Gaussian weights of the offsets 0 ... 7 (normalised over -7 ... 7).
void GaussWeights(int strength, float weights[8]);
// The same for the offsets 0 ... radius (normalised over -radius ... radius).
void GaussWeightsN(int strength, int radius, float* weights);

}  // namespace LmLib
