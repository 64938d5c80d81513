#pragma once
// Movies played by the system's media framework (a DirectShow filter graph with the library's
// own "MovieRenderer" filter that copies every frame into memory). Windows build only; the
// Theora path in movie.cpp serves Ogg Theora files itself and calls these for every other file.
#include <cstdint>

#include "image/base_image.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IBasicAudio;
struct IBaseFilter;

namespace LmLib {

struct MovieRecord;

// The media-framework part of a movie record (all zero / null for a Theora movie).
struct MovieFrameworkFields {
  IGraphBuilder* graph;
  IMediaControl* control;
  IMediaSeeking* seeking;
  IBasicAudio* audio;
  IBaseFilter* renderer;  // the MovieRenderer filter (owns the frame memory)
  int64_t duration;       // 100-ns units; 166,666 when the file reports 0
  int64_t stopPosition;   // 100-ns units
  wchar_t* fileName;      // the wide name the graph rendered (memory manager block)
  int temporaryFile;      // 1: fileName is a temporary copy, deleted with the movie
  BaseImage frameBuffer;  // describes the renderer's frame memory (pixels not owned)
};

// Opens `path` in a filter graph into movie->framework and sets movie->width/height.
// 0, or -1 with its log line and nothing left open.
int OpenFrameworkMovie(MovieRecord* movie, const char* path);
// Runs / pauses the graph. 0 or -1.
int RunFrameworkMovie(MovieRecord* movie);
int PauseFrameworkMovie(MovieRecord* movie);
// The media-framework step of UpdateMovieFrame: a new frame is described as movie->frameImage
// and given to the frame callback; at the stop position the movie loops (play type bit 2) or
// ends (stopped = 1, wasPlaying = 0). 0 or -1.
int UpdateFrameworkMovie(MovieRecord* movie);
// Position in 100-ns units (-1 on failure) and seeking to one (0 or -1).
int64_t FrameworkMoviePosition(MovieRecord* movie);
int SeekFrameworkMovie(MovieRecord* movie, int64_t position100ns);
// The volume of the movie's sound (hundredths of a decibel); 0 for a movie without sound, -1
// when the graph refused it.
int SetFrameworkMovieVolume(MovieRecord* movie, int hundredthsDb);
// Releases the graph's interfaces and deletes the temporary copy. Safe on a zeroed record.
void CloseFrameworkMovie(MovieRecord* movie);

}  // namespace LmLib
