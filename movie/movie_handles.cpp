// The movie handle type: opening a file as a movie (Theora, else the media framework) and
// closing everything a movie holds when its handle goes.
#include <cstring>

#include "core/handle_type.h"
#include "core/log.h"
#include "core/memory.h"
#include "movie/movie.h"
#include "movie/theora_decoder.h"
#include "sound/sound.h"
#include "sound/sound_converter.h"

namespace LmLib {

HandleTable MovieTable;

namespace {

constexpr int kGraphicStockCount = 10;
// Every format but Ogg Vorbis is excluded: a movie's sound track is its Vorbis stream.
constexpr int kAllButOgg = ~kExcludeOgg;

void InitMovieRecord(HandleHeader* header) {
  auto* movie = reinterpret_cast<MovieRecord*>(header);
  movie->sound = -1;
  movie->deliveredFrame = -1;
}

int DeleteMovieRecord(HandleHeader* header) {
  auto* movie = reinterpret_cast<MovieRecord*>(header);
  if (movie->theora) {
    // The decoding thread reads the stream until CloseTheora has ended it, so the stream is
    // closed after it.
    CloseTheora(movie->decoder);
    movie->decoder = nullptr;
    if (movie->stream) StreamClose(movie->stream);
    movie->stream = 0;
    if (movie->sound != -1) DeleteSound(movie->sound);
    movie->sound = -1;
  }
#if defined(LM_WIN32)
  CloseFrameworkMovie(movie);
#endif
  movie->frameImage = nullptr;
  if (movie->gameFrame) TrackedFree(movie->gameFrame);
  movie->gameFrame = nullptr;
  movie->gameCallback = nullptr;
  return 0;
}

int LoadSoundTrack(const char* fileName) {
  SoundLoadSettingsRecord settings = SoundLoadSettings;
  settings.loadType = 3;
  settings.excludedFormats = kAllButOgg;
  settings.alternativeOggOpen = 1;
  return LoadSoundFileWithSettings(fileName, 1, &settings);
}

// The open's first try, before the media framework: 0 when the Theora decoder took the file.
int OpenTheoraMovie(MovieRecord* movie, const char* fileName, int worker) {
  StreamHandle stream = StreamOpen(fileName, 0, 1, 0);
  if (!stream) return -1;
  StreamSource source;
  MakeFileStreamSource(&source, stream);
  TheoraMovie* decoder = OpenTheora(&source.ops, stream, kGraphicStockCount, worker);
  if (!decoder) {
    StreamClose(stream);
    return -1;
  }
  movie->stream = stream;
  movie->decoder = decoder;
  movie->theora = 1;
  movie->sound = LoadSoundTrack(fileName);
  movie->soundLength = movie->sound != -1 ? GetSoundLength(movie->sound) : 0;
  TheoraInfo(decoder, nullptr, nullptr, &movie->width, &movie->height);
  movie->frameImage = &decoder->frameImage;
  return 0;
}

}  // namespace

int MovieTableStart() {
  if (MovieTable.initialised) return 0;
  return HandleTableInitType(&MovieTable, kHandleTypeMovie, sizeof(MovieRecord), InitMovieRecord,
                             DeleteMovieRecord);
}

int MovieTableEnd() {
  if (!MovieTable.initialised) return 0;
  return HandleTableTerm(&MovieTable);
}

int OpenMovie(int alphaBeside, const char* fileName, int* width, int* height, int worker) {
  if (!fileName || !MovieTable.initialised) return -1;
  const int handle = HandleCreate(&MovieTable, -1);
  if (handle < 0) return -1;
  MovieRecord* movie = MovieCheck(handle);
  movie->alphaBeside = alphaBeside;
  if (OpenTheoraMovie(movie, fileName, worker) != 0) {
#if defined(LM_WIN32)
    const int opened = OpenFrameworkMovie(movie, fileName);
#else
    const int opened = -1;  // no media framework outside Windows
#endif
    if (opened != 0) {
      LogAddFormat("ムービーファイルオープン処理時にエラーが発生しました");
      HandleDelete(&MovieTable, handle);
      return -1;
    }
    movie = MovieCheck(handle);
    movie->theora = 0;
    movie->frameImage = &movie->framework.frameBuffer;
  }
  if (width) *width = movie->width;
  if (height) *height = movie->height;
  movie->stopped = 1;
  movie->playType = 1;
  movie->wasPlaying = 0;
  return handle;
}

int DeleteMovie(int handle) { return HandleDelete(&MovieTable, handle); }

}  // namespace LmLib
