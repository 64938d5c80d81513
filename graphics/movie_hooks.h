#pragma once
// Movies live above graphics (movie/), which reaches them through these slots: LoadGraphic
// opens a file no image reader takes as a movie, drawing brings a movie graphic's frame up to
// date, and the device's release and rebuild tell the movies. Filled by InstallMovieHooks
// (movie/); an empty slot means no movies: a file no image reader takes fails to load.
namespace LmLib {

struct MovieHooksRecord {
  // Opens the file as a movie. Movie handle (frame size into width/height), or -1.
  int (*open)(int alphaBeside, const char* fileName, int* width, int* height, int worker);
  // 1 when the movie's frames reach the graphic by the device's stretch copy from a YUV surface
  // (its texture must then be one the device can render to), else 0.
  int (*usesSurface)(int movie);
  // Makes `graphic` show the movie's frames (its frame callback, the graphic as its user int).
  int (*attachGraphic)(int movie, int graphic);
  // Brings the movie's current frame into its graphic (before each draw).
  int (*updateFrame)(int movie);
  // The device's resources are being released.
  int (*surfaceLost)(int movie);
  int (*deleteMovie)(int movie);
  // Deactivation and activation, and the restart after a device rebuild.
  int (*pauseAll)();
  int (*resumeAll)();
};
extern MovieHooksRecord MovieHooks;

// LoadGraphic's movie setting: 1 = the right half of each frame is the alpha of the left half.
extern int MovieAlphaBeside;

}  // namespace LmLib
