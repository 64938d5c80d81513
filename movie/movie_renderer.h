#pragma once
// The "MovieRenderer" filter: the end of a movie's filter graph. It takes video in the RGB and
// YUV layouts of movie/movie_renderer_convert.h, shows each sample at its time on the graph's
// clock by copying it into frame memory (top-down rows, YUV converted to 32 bits) and marks a
// new frame for the movie to pick up. Windows build only.
#include <cstdint>

#include "image/base_image.h"

struct IBaseFilter;

namespace LmLib {

// A new renderer with one reference, or null.
IBaseFilter* CreateMovieRenderer();
// The frame size of the connected video: 0, or -1 while nothing is connected.
int MovieRendererFrameSize(IBaseFilter* renderer, int* width, int* height);
// When a frame arrived since the last call: describes it in *frame (the pixels stay the
// renderer's and are not written again until the next call) and returns 1; otherwise 0.
int MovieRendererTakeFrame(IBaseFilter* renderer, BaseImage* frame);
// 1 once the stream's end arrived after its last sample was shown (cleared by a seek or stop).
int MovieRendererStreamEnded(IBaseFilter* renderer);

}  // namespace LmLib
