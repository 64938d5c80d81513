#pragma once
// Movie handles: a file whose frames are shown through a graphic. Ogg Theora files are decoded
// here (movie/theora_decoder.h) with their Ogg Vorbis track as the clock; every other file goes
// to the system's media framework (movie/movie_framework.h, Windows build).
#include <cstdint>

#include "LmLib.h"
#include "core/handle.h"
#include "file/stream.h"
#include "image/base_image.h"
#include "movie/movie_framework.h"

namespace LmLib {

struct TheoraMovie;
struct MovieRecord;

using MovieFrameCallback = void (*)(MovieRecord* movie, int user);

struct MovieRecord {
  HandleHeader header;
  int stopped;     // 1 while the movie does not play
  int playType;    // of the last play: 1 background, bit 2 (value 2) loop
  int wasPlaying;  // playing when last paused for a reason other than the application
  int theora;      // 1 Theora decoder, 0 media framework
  TheoraMovie* decoder;
  StreamHandle stream;
  int sound;          // the sound track's sound handle, -1 none
  int soundLength;    // milliseconds of the sound track
  int64_t startTime;  // microseconds of the movie clock at which frame 0 would have been shown
  int lastTime;       // milliseconds of the movie position last reached
  int alphaBeside;    // the right half of each frame is the alpha of the left half
  int width, height;
  BaseImage* frameImage;  // the current frame in main memory
  MovieFrameCallback frameCallback;
  int callbackUser;
  // The game's callback for each new frame (SetMovieGraphicFrameCallback) and its user pointer;
  // the Theora frame it was last given (-1 none); 32-bit copies of 24-bit frames for it.
  MovieGraphicFrameFunction gameCallback;
  void* gameCallbackUser;
  int deliveredFrame;
  void* gameFrame;  // tracked allocation, freed with the movie
  uint32_t gameFrameSize;
  MovieFrameworkFields framework;
};

extern HandleTable MovieTable;

// Whether the movie's sound track has sound at a time of the movie (a track may be shorter).
inline bool TrackCovers(const MovieRecord* movie, int milliseconds) {
  return movie->sound != -1 && milliseconds < movie->soundLength;
}

inline MovieRecord* MovieCheck(int handle) {
  return HandleRecord<MovieRecord>(&MovieTable, handle);
}

// Start-up / shut-down of the movie handle type (ending it deletes every movie).
int MovieTableStart();
int MovieTableEnd();

// The microsecond clock the movies run by (the library's clock; tests may put their own).
extern int64_t (*MovieClock)();

int OpenMovie(int alphaBeside, const char* fileName, int* width, int* height, int worker);
int PlayMovie(int handle, int playType, int resumeOnly);
int PauseMovie(int handle, int keepResume);
// Frames per second of a Theora movie.
double MovieFramesPerSecond(const MovieRecord* movie);
// Moves the movie and its sound track to a time (the frame that holds it).
int SeekMovie(int handle, int milliseconds);
int PauseAllMovies();
int ResumeAllMovies();
int UpdateMovieFrame(int handle);
int SetMovieFrameCallback(int handle, MovieFrameCallback callback, int user);
int MovieSurfaceLost(int handle);
int DeleteMovie(int handle);

// Fills the graphics and window hooks that reach movies (start-up, with the other installs).
void InstallMovieHooks();

}  // namespace LmLib
