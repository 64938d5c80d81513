// The movie path of LoadGraphic: a file that no image reader takes is opened as a movie and a
// graphic of its frame size shows it.
#include <cstdio>

#include "core/log.h"
#include "file/main_thread_calls.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/movie_hooks.h"

namespace LmLib {

namespace {

void LogName(const char* format, const char* name) {
  char buffer[1024];
  snprintf(buffer, sizeof buffer, format, name);
  LogAdd(buffer);
}

struct MovieGraphicCall {
  MainThreadCall call;
  GraphicLoadRequest* request;
};

int RunMovieGraphic(MainThreadCall* call) {
  return LoadMovieGraphic(reinterpret_cast<MovieGraphicCall*>(call)->request);
}

}  // namespace

int LoadMovieGraphic(GraphicLoadRequest* r) {
  // Textures and the movie's device surface are made on the main thread.
  if (OnAsyncWorker()) {
    MovieGraphicCall call{{RunMovieGraphic, 0, 0}, r};
    return CallOnMainThread(&call.call);
  }
  int width = 0, height = 0;
  const int movie =
      MovieHooks.open ? MovieHooks.open(r->movieAlphaBeside, r->fileName, &width, &height, 0) : -1;
  if (movie < 0) {
    LogName("右記のグラフィックファイルのロードに失敗しました：%s \n", r->fileName);
    return -1;
  }
  // Movie frames are written anew every frame: plain textures at the screen's depth.
  GraphicSettingsRecord settings = r->settings;
  const int screenBits = GetScreenColourBits();
  settings.colorBits = screenBits ? screenBits : 16;
  settings.alphaTest = 0;
  settings.managedTextures = 0;
  // The stretch copy from the movie's YUV surface writes only into textures that are targets.
  if (MovieHooks.usesSurface && MovieHooks.usesSurface(movie)) settings.drawTarget = 1;
  const int alphaBeside = r->movieAlphaBeside;
  if (alphaBeside) width /= 2;
  if (CreateTextureSet(&settings, r->handle, width, height, alphaBeside, 0, 0, -1) < 0) {
    LogName("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s\n",
            r->fileName);
    MovieHooks.deleteMovie(movie);
    return -1;
  }
  GraphicRecord* g = GraphicCheckManaged(r->handle);
  if (!g) {
    MovieHooks.deleteMovie(movie);
    return -1;
  }
  g->movie = movie;
  MovieHooks.attachGraphic(movie, r->handle);
  return 0;
}

}  // namespace LmLib
