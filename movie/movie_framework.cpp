// Movies through the system's media framework: a filter graph renders the file into the
// library's MovieRenderer (and its sound into the system's sound renderer); frames are picked up
// from the renderer when the movie graphic is drawn.
#include "movie/movie_framework.h"

#include "base/dshow_platform.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "file/path.h"
#include "file/stream.h"
#include "movie/movie.h"
#include "movie/movie_renderer.h"

namespace LmLib {

namespace {

// One sixtieth of a second in 100-ns units: the length of a file that reports none.
constexpr int64_t kShortestDuration = 166666;
constexpr uint32_t kCopyBlock = 1 << 20;
constexpr int64_t kEndGrace = 10000000;  // one second

template <typename T>
void ReleaseOne(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

wchar_t* WideName(const char* name) {
  const int count = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (count <= 0) return nullptr;
  wchar_t* wide = static_cast<wchar_t*>(TrackedAlloc(count * sizeof(wchar_t), "", 0));
  if (wide && MultiByteToWideChar(CP_ACP, 0, name, -1, wide, count) != count) {
    TrackedFree(wide);
    wide = nullptr;
  }
  return wide;
}

void DropFileName(MovieFrameworkFields* f) {
  if (f->fileName && f->temporaryFile) DeleteFileW(f->fileName);
  if (f->fileName) TrackedFree(f->fileName);
  f->fileName = nullptr;
  f->temporaryFile = 0;
}

// Copies the file, as the installed stream functions serve it (possibly from an archive), into
// a new temporary file whose path goes to `out`. 0 or -1 (nothing left behind).
int CopyToTemporaryFile(const char* path, char* out) {
  StreamHandle stream = StreamOpen(path, 0, 1, 0);
  if (!stream) return -1;
  PlatformFile file = MakeTempFile(out);
  void* block = file ? TrackedAlloc(kCopyBlock, "", 0) : nullptr;
  int result = block ? 0 : -1;
  while (result == 0) {
    const size_t got = StreamRead(block, 1, kCopyBlock, stream);
    if (got == 0) break;
    if (PlatformFileWrite(file, block, static_cast<uint32_t>(got)) != static_cast<int64_t>(got)) {
      result = -1;
    }
    if (got < kCopyBlock) break;
  }
  if (block) TrackedFree(block);
  if (file) PlatformFileClose(file);
  StreamClose(stream);
  if (result != 0 && file) PlatformFileDelete(out);
  return result;
}

// Lets the graph render the file, else a temporary copy of it; on success fileName holds the
// name that was rendered. 0 or -1.
int RenderMovieFile(MovieFrameworkFields* f, const char* path) {
  f->fileName = WideName(path);
  if (f->fileName && SUCCEEDED(f->graph->RenderFile(f->fileName, nullptr))) return 0;
  DropFileName(f);
  char temporary[260] = {};
  if (CopyToTemporaryFile(path, temporary) != 0) return -1;
  f->fileName = WideName(temporary);
  if (!f->fileName) {
    PlatformFileDelete(temporary);
    return -1;
  }
  f->temporaryFile = 1;
  if (SUCCEEDED(f->graph->RenderFile(f->fileName, nullptr))) return 0;
  DropFileName(f);  // a failed render deletes the copy at once
  return -1;
}

// Moves the graph to a position and runs it again, or leaves it paused there so that the frame
// of that position is shown. Through Stop: a graph that has reported its completion keeps
// reporting its stop position as the position until it is stopped.
int MoveGraphTo(MovieFrameworkFields* f, int64_t position, bool run) {
  LONGLONG target = position;
  f->control->Stop();
  const HRESULT moved = f->seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning);
  const HRESULT started = run ? f->control->Run() : f->control->Pause();
  return SUCCEEDED(moved) && SUCCEEDED(started) ? 0 : -1;
}

int MakeGraph(MovieFrameworkFields* f) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&f->graph)))) {
    LogAdd("CLSID_FilterGraph の作成に失敗しました\n");
    return -1;
  }
  f->renderer = CreateMovieRenderer();
  if (!f->renderer || FAILED(f->graph->AddFilter(f->renderer, L"MovieRenderer"))) {
    LogAdd("Could not add renderer filter to graph!\n");
    return -1;
  }
  if (FAILED(f->graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&f->audio)))) {
    LogAdd("BasicAudio インターフェースの取得に失敗しました\n");
    return -1;
  }
  if (FAILED(f->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&f->control)))) {
    LogAdd("IID_IMediaControlインターフェイスの取得に失敗しました\n");
    return -1;
  }
  if (FAILED(f->graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&f->seeking)))) {
    LogAdd("IID_IMediaSeekingインターフェイスの取得に失敗しました\n");
    return -1;
  }
  return 0;
}

}  // namespace

int OpenFrameworkMovie(MovieRecord* movie, const char* path) {
  if (!movie || !path) return -1;
  MovieFrameworkFields* f = &movie->framework;
  memset(f, 0, sizeof(*f));
  if (MakeGraph(f) != 0) {
    CloseFrameworkMovie(movie);
    return -1;
  }
  // The file must give the renderer a picture: a file of sound alone is no movie.
  int width = 0, height = 0;
  if (RenderMovieFile(f, path) != 0 || MovieRendererFrameSize(f->renderer, &width, &height) != 0) {
    LogAdd("ファイル:");
    LogAdd(path);
    LogAdd(" が開けませんでした\n");
    CloseFrameworkMovie(movie);
    return -1;
  }
  LONGLONG duration = 0, stop = 0;
  if (FAILED(f->seeking->GetDuration(&duration)) || duration == 0) duration = kShortestDuration;
  if (FAILED(f->seeking->GetStopPosition(&stop))) stop = duration;
  f->duration = duration;
  f->stopPosition = stop;
  movie->width = width;
  movie->height = height;
  // Until the first frame arrives the description has the frame's size but no pixels.
  f->frameBuffer = {};
  MakeXrgb32Format(&f->frameBuffer.format);
  f->frameBuffer.width = width;
  f->frameBuffer.height = height;
  return 0;
}

int RunFrameworkMovie(MovieRecord* movie) {
  if (!movie || !movie->framework.control) return -1;
  return SUCCEEDED(movie->framework.control->Run()) ? 0 : -1;
}

int PauseFrameworkMovie(MovieRecord* movie) {
  if (!movie || !movie->framework.control) return -1;
  return SUCCEEDED(movie->framework.control->Pause()) ? 0 : -1;
}

int UpdateFrameworkMovie(MovieRecord* movie) {
  if (!movie || !movie->framework.renderer) return -1;
  MovieFrameworkFields* f = &movie->framework;
  BaseImage frame;
  if (MovieRendererTakeFrame(f->renderer, &frame)) {
    f->frameBuffer = frame;
    movie->frameImage = &f->frameBuffer;
    if (movie->frameCallback) movie->frameCallback(movie, movie->callbackUser);
  }
  if (movie->stopped) return 0;
  LONGLONG position = 0;
  if (FAILED(f->seeking->GetCurrentPosition(&position)) || position < f->stopPosition) return 0;
  // The graph's position runs ahead of what is shown by the start-up delay it gives its
  // filters: the end is where the renderer has shown the last frame (or well past the stop
  // position, should the stream never report its end).
  if (!MovieRendererStreamEnded(f->renderer) && position < f->stopPosition + kEndGrace) return 0;
  if (movie->playType & 2) {
    MoveGraphTo(f, 0, true);
  } else {
    movie->stopped = 1;
    movie->wasPlaying = 0;
  }
  return 0;
}

int SetFrameworkMovieVolume(MovieRecord* movie, int hundredthsDb) {
  if (!movie) return -1;
  if (!movie->framework.audio) return 0;
  HRESULT result = movie->framework.audio->put_Volume(hundredthsDb);
  // A graph without a sound renderer has no volume to set: the movie is silent anyway.
  if (result == E_NOTIMPL) return 0;
  return SUCCEEDED(result) ? 0 : -1;
}

int64_t FrameworkMoviePosition(MovieRecord* movie) {
  if (!movie || !movie->framework.seeking) return -1;
  LONGLONG position = 0;
  if (FAILED(movie->framework.seeking->GetCurrentPosition(&position))) return -1;
  return position;
}

int SeekFrameworkMovie(MovieRecord* movie, int64_t position100ns) {
  if (!movie || !movie->framework.seeking) return -1;
  MovieFrameworkFields* f = &movie->framework;
  int64_t target = position100ns < 0 ? 0 : position100ns;
  if (target > f->duration) target = f->duration;
  return MoveGraphTo(f, target, !movie->stopped);
}

void CloseFrameworkMovie(MovieRecord* movie) {
  if (!movie) return;
  MovieFrameworkFields* f = &movie->framework;
  if (f->control) f->control->Stop();
  ReleaseOne(f->audio);
  ReleaseOne(f->seeking);
  ReleaseOne(f->control);
  if (f->graph && f->renderer) f->graph->RemoveFilter(f->renderer);
  ReleaseOne(f->graph);
  // The renderer owns the frame memory: after this the description must not be used.
  ReleaseOne(f->renderer);
  DropFileName(f);
  f->frameBuffer = {};
  f->duration = f->stopPosition = 0;
}

}  // namespace LmLib
