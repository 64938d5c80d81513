// Movies shown through graphics: the frame callback that brings each new frame into the
// graphic, the hooks graphics and the window call, and the public movie operations.
#include <cstring>

#include "core/memory.h"
#include "core/log_lines.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_state.h"
#include "graphics/graphic_record.h"
#include "graphics/movie_hooks.h"
#include "graphics/vertex_batch.h"
#include "movie/movie.h"
#include "movie/theora_decoder.h"
#include "sound/sound.h"

namespace LmLib {

namespace {

// Left half as colour, right half as alpha when the movie carries its alpha beside the picture.
void TransferFrame(MovieRecord* movie, int graphic) {
  const BaseImage* frame = movie->frameImage;
  if (!frame || !frame->pixels) return;
  if (!movie->alphaBeside) {
    TransferImage(frame, nullptr, 0, 0, graphic, 0, 0);
    return;
  }
  const int half = frame->width / 2;
  BaseImage color = *frame, alpha = *frame;
  color.width = alpha.width = half;
  alpha.pixels = static_cast<uint8_t*>(frame->pixels) + (size_t)half * frame->format.bytesPerPixel;
  TransferImage(&color, &alpha, 0, 0, graphic, 0, 0);
}

// The device's stretch copy turns the YUV surface into RGB on the graphic's texture. False when
// the device refused, so the frame goes through the image instead.
bool CopySurfaceToTexture(TheoraMovie* decoder, GraphicRecord* g) {
  TextureSet* set = g->textureSet;
  if (set->tileCount != 1 || !set->tiles[0].texture) return false;
  DevSurface* level0 = nullptr;
  if (DevGetSurfaceLevel(set->tiles[0].texture, 0, &level0) < 0 || !level0) return false;
  DevRect source = {0, 0, (int32_t)decoder->info.frame_width, (int32_t)decoder->info.frame_height};
  DevRect dest = {0, 0, g->width, g->height};
  FlushVertexBatch(0);
  const bool copied = DevStretchRect(decoder->surface, &source, level0, &dest, 0) >= 0;
  DevRelease(level0);
  return copied;
}

void TheoraGraphicFrame(MovieRecord* movie, int graphic) {
  GraphicRecord* g = GraphicCheckManaged(graphic);
  if (!g || !g->textureSet) return;
  TheoraMovie* decoder = movie->decoder;
  const bool devicePath = g->textureSet->params.v[kTpDevicePath] != 0;
  if (devicePath && !movie->alphaBeside && (decoder->surface || decoder->surfaceLost)) {
    if (decoder->surfaceDone) return;  // this frame is on the texture already
    if (TheoraOutputFrame(decoder, 0, 1, 0) && decoder->surfaceDone &&
        CopySurfaceToTexture(decoder, g))
      return;
    // The device took no stretch copy from this surface: the image path serves from now on.
    ReleaseTheoraSurface(decoder);
  }
  if (decoder->imageDone) return;
  if (!TheoraOutputFrame(decoder, 1, 0, 0)) return;
  TransferFrame(movie, graphic);
}

// The game's callback sees 32-bit pixels; a 24-bit frame of the media framework is widened
// into a block the movie keeps for it.
const void* FramePixelsFor32(MovieRecord* movie, const BaseImage* frame, int* pitch) {
  *pitch = frame->pitch;
  if (frame->format.bytesPerPixel == 4) return frame->pixels;
  if (frame->format.bytesPerPixel != 3) return nullptr;
  const uint32_t size = static_cast<uint32_t>(frame->width) * 4u * frame->height;
  if (size > movie->gameFrameSize) {
    TrackedFree(movie->gameFrame);
    movie->gameFrame = TrackedAlloc(size, "", 0);
    movie->gameFrameSize = movie->gameFrame ? size : 0;
    if (!movie->gameFrame) return nullptr;
  }
  for (int y = 0; y < frame->height; ++y) {
    const auto* from = static_cast<const uint8_t*>(frame->pixels) + (size_t)y * frame->pitch;
    auto* to = static_cast<uint8_t*>(movie->gameFrame) + (size_t)y * frame->width * 4;
    for (int x = 0; x < frame->width; ++x) {
      to[4 * x] = from[3 * x];
      to[4 * x + 1] = from[3 * x + 1];
      to[4 * x + 2] = from[3 * x + 2];
      to[4 * x + 3] = 255;
    }
  }
  *pitch = frame->width * 4;
  return movie->gameFrame;
}

// Once per new frame. A Theora movie calls on every draw, so the frame number tells what is
// new; its frame may only be on the YUV surface yet, so the image is made as well.
void DeliverFrame(MovieRecord* movie, int graphic) {
  if (!movie->gameCallback) return;
  if (movie->theora) {
    TheoraMovie* decoder = movie->decoder;
    const int frameNumber = decoder->outputFrame.load();
    if (frameNumber == movie->deliveredFrame) return;
    if (!decoder->imageDone && !TheoraOutputFrame(decoder, 1, 0, 0)) return;
    movie->deliveredFrame = frameNumber;
  }
  const BaseImage* frame = movie->frameImage;
  if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0) return;
  int pitch = 0;
  const void* pixels = FramePixelsFor32(movie, frame, &pitch);
  if (pixels)
    movie->gameCallback(graphic, frame->width, frame->height, pixels, pitch,
                        movie->gameCallbackUser);
}

void GraphicFrameCallback(MovieRecord* movie, int graphic) {
  if (movie->theora)
    TheoraGraphicFrame(movie, graphic);
  else
    TransferFrame(movie, graphic);  // the media framework calls only for a new frame
  DeliverFrame(movie, graphic);
}

int AttachGraphic(int handle, int graphic) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie) return -1;
  // The frame shown at open was output before this graphic existed.
  if (movie->theora) movie->decoder->imageDone = movie->decoder->surfaceDone = 0;
  return SetMovieFrameCallback(handle, GraphicFrameCallback, graphic);
}

int SurfaceLostHook(int handle) { return MovieSurfaceLost(handle); }

int UsesSurface(int handle) {
  MovieRecord* movie = MovieCheck(handle);
  return movie && movie->theora && !movie->alphaBeside && movie->decoder->surface ? 1 : 0;
}

MovieRecord* MovieOfGraphic(int graphic) {
  GraphicRecord* g = GraphicCheck(graphic);
  return g && g->movie != -1 ? MovieCheck(g->movie) : nullptr;
}

}  // namespace

void InstallMovieHooks() {
  MovieHooks.open = OpenMovie;
  MovieHooks.usesSurface = UsesSurface;
  MovieHooks.attachGraphic = AttachGraphic;
  MovieHooks.updateFrame = UpdateMovieFrame;
  MovieHooks.surfaceLost = SurfaceLostHook;
  MovieHooks.deleteMovie = DeleteMovie;
  MovieHooks.pauseAll = PauseAllMovies;
  MovieHooks.resumeAll = ResumeAllMovies;
}

int PlayMovieGraphic(int graphic, int loop) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  return PlayMovie(movie->header.handle, loop ? 3 : 1, 0);
}

int PauseMovieGraphic(int graphic) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  return PauseMovie(movie->header.handle, 0);
}

int SeekMovieGraphic(int graphic, int milliseconds) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  return movie ? SeekMovie(movie->header.handle, milliseconds) : -1;
}

int MovieGraphicTime(int graphic) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  if (!movie->theora) {
#if defined(LM_WIN32)
    const int64_t position = FrameworkMoviePosition(movie);
    return position < 0 ? -1 : (int)(position / 10000);
#else
    return -1;
#endif
  }
  return (int)(movie->decoder->outputFrame.load() * 1000.0 / MovieFramesPerSecond(movie));
}

int MovieGraphicLength(int graphic) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  if (!movie->theora) return (int)(movie->framework.duration / 10000);
  return (int)(movie->decoder->frameCount * 1000.0 / MovieFramesPerSecond(movie));
}

int IsMovieGraphicPlaying(int graphic) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  return movie->stopped ? 0 : 1;
}

int SetMovieVolume(int graphic, int hundredthsDb) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  if (hundredthsDb > 0) hundredthsDb = 0;
  if (hundredthsDb < -10000) hundredthsDb = -10000;
  if (!movie->theora) {
#if defined(LM_WIN32)
    return SetFrameworkMovieVolume(movie, hundredthsDb);
#else
    return -1;
#endif
  }
  // A movie without a sound track has nothing to turn down.
  return movie->sound == -1 ? 0 : SetSoundVolume(movie->sound, hundredthsDb);
}

int SetMovieGraphicFrameCallback(int graphic, MovieGraphicFrameFunction callback, void* user) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  if (!movie) return -1;
  movie->gameCallback = callback;
  movie->gameCallbackUser = user;
  // The frame shown now counts as new for a callback set now.
  movie->deliveredFrame = -1;
  return 0;
}

int UpdateMovieGraphic(int graphic) {
  ClearLastError();
  MovieRecord* movie = MovieOfGraphic(graphic);
  return movie ? UpdateMovieFrame(movie->header.handle) : -1;
}

}  // namespace LmLib
