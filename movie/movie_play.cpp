// Playing, pausing and showing movies: the frame shown follows the sound track's play time, or
// the movie clock when the movie has no sound.
#include "movie/movie.h"
#include "movie/theora_decoder.h"

namespace LmLib {

namespace {

constexpr int kLoopBit = 2;

// Sets the movie clock so that `frame` is the one due now; the frame's time in milliseconds.
int StartClockAtFrame(MovieRecord* movie, int frame, double fps) {
  movie->startTime = MovieClock() - (int64_t)(1000000.0 / fps * frame);
  return (int)(frame * 1000.0 / fps);
}

// The movie has come to its end: it stays on its last frame.
void EndMovie(MovieRecord* movie) {
  movie->stopped = 1;
  movie->wasPlaying = 0;
}

void UpdateTheoraMovie(MovieRecord* movie) {
  TheoraMovie* decoder = movie->decoder;
  const double fps = MovieFramesPerSecond(movie);
  const int64_t frameCount = decoder->frameCount;
  // A sound track that has stopped by itself (at its end, or shorter than the pictures) is no
  // clock any more: the movie clock, started with it, carries the rest and ends the movie.
  const bool soundClock = movie->sound != -1 && CheckSoundPlaying(movie->sound) == 1;
  int64_t elapsed;
  if (soundClock) {
    const int played = GetSoundPlayTime(movie->sound);
    elapsed = (int64_t)(played < 0 ? 0 : played) * 1000;
    // The movie clock follows the track, so it carries on from the same time when the track
    // stops.
    movie->startTime = MovieClock() - elapsed;
  } else {
    elapsed = MovieClock() - movie->startTime;
  }
  int64_t wanted = (int64_t)((elapsed < 0 ? 0 : elapsed) * fps / 1000000.0);
  const int shown = decoder->outputFrame.load();
  // A looping track may count on past its length: the pictures loop with it. A movie that
  // does not loop never steps back.
  if (movie->playType & kLoopBit) {
    wanted %= frameCount;
    // Pictures that wrap by the movie clock (the track was silent past its end) take the track
    // along from its start.
    if (!soundClock && wanted < shown && movie->sound != -1)
      PlaySoundHandle(movie->sound, movie->playType, 1);
  } else if (wanted > frameCount - 1)
    wanted = frameCount - 1;
  else if (wanted < shown)
    wanted = shown;
  if (wanted != shown) {
    int64_t step = wanted - shown;
    if (step < 0) step += frameCount;
    TheoraAdvance(decoder, (int)step);
    movie->lastTime = (int)(wanted * 1000.0 / fps);
  }
  if (wanted == frameCount - 1 && !(movie->playType & kLoopBit) && !soundClock) EndMovie(movie);
}

}  // namespace

int PlayMovie(int handle, int playType, int resumeOnly) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie) return -1;
  if (playType == -1) playType = movie->playType;
  if (playType == 0) playType = 1;
  if (!movie->stopped || (resumeOnly && !movie->wasPlaying)) return 0;
  if (movie->theora) {
    const int shown = movie->decoder->outputFrame.load();
    const int at = StartClockAtFrame(movie, shown, MovieFramesPerSecond(movie));
    if (TrackCovers(movie, at)) PlaySoundHandle(movie->sound, playType, 0);
  } else {
#if defined(LM_WIN32)
    if (RunFrameworkMovie(movie) < 0) return -1;
#endif
  }
  movie->stopped = 0;
  movie->playType = playType;
  movie->wasPlaying = 1;
  return 0;
}

double MovieFramesPerSecond(const MovieRecord* movie) {
  double fps = 0;
  TheoraInfo(movie->decoder, &fps, nullptr, nullptr, nullptr);
  return fps;
}

int SeekMovie(int handle, int milliseconds) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie || milliseconds < 0) return -1;
  if (!movie->theora) {
#if defined(LM_WIN32)
    return SeekFrameworkMovie(movie, (int64_t)milliseconds * 10000);
#else
    return -1;
#endif
  }
  const double fps = MovieFramesPerSecond(movie);
  TheoraSeek(movie->decoder, (int)(milliseconds * fps / 1000.0));
  const int shown = movie->decoder->outputFrame.load();
  movie->lastTime = StartClockAtFrame(movie, shown, fps);
  // The sound track is the clock: it goes to the frame's time too, and a playing one plays on
  // from there. Past the end of a shorter track it stays silent: the movie clock carries the
  // pictures.
  if (TrackCovers(movie, movie->lastTime))
    SetSoundPlayTime(movie->sound, movie->lastTime);
  else if (movie->sound != -1)
    StopSoundHandle(movie->sound);
  return 0;
}

int PauseMovie(int handle, int keepResume) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie) return -1;
  if (movie->stopped) return 0;
  if (movie->theora) {
    if (movie->sound != -1) StopSoundHandle(movie->sound);
    UpdateMovieFrame(handle);
  } else {
#if defined(LM_WIN32)
    PauseFrameworkMovie(movie);
#endif
  }
  movie->stopped = 1;
  if (!keepResume) movie->wasPlaying = 0;
  return 0;
}

namespace {
template <typename F>
int ForEachMovie(F f) {
  if (!MovieTable.initialised) return -1;
  for (int i = MovieTable.lowestIndex; MovieTable.count > 0 && i <= MovieTable.highestIndex; i++)
    if (HandleHeader* h = MovieTable.slots[i]) f(h->handle);
  return 0;
}
}  // namespace

int PauseAllMovies() {
  return ForEachMovie([](int handle) { PauseMovie(handle, 1); });
}

int ResumeAllMovies() {
  return ForEachMovie([](int handle) { PlayMovie(handle, -1, 1); });
}

int UpdateMovieFrame(int handle) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie) return -1;
  if (!movie->theora) {
#if defined(LM_WIN32)
    return UpdateFrameworkMovie(movie);
#else
    return -1;
#endif
  }
  if (!movie->stopped) UpdateTheoraMovie(movie);
  if (movie->frameCallback) movie->frameCallback(movie, movie->callbackUser);
  return 0;
}

int SetMovieFrameCallback(int handle, MovieFrameCallback callback, int user) {
  MovieRecord* movie = MovieCheck(handle);
  if (!movie) return -1;
  movie->frameCallback = callback;
  movie->callbackUser = user;
  return 0;
}

int MovieSurfaceLost(int handle) {
  MovieRecord* movie = MovieCheck(handle);
  if (movie && movie->theora && movie->decoder->surface) {
    ReleaseTheoraSurface(movie->decoder);
    movie->decoder->surfaceLost = 1;
  }
  // The graphic's textures went with the device: the shown frame is uploaded again.
  if (movie && movie->theora) movie->decoder->imageDone = movie->decoder->surfaceDone = 0;
  return 0;
}

}  // namespace LmLib
