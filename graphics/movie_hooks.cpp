// The slots through which graphics reaches movies (filled by movie/).
#include "graphics/movie_hooks.h"
#include "core/log_lines.h"

#include "LmLib.h"

namespace LmLib {

MovieHooksRecord MovieHooks;
int MovieAlphaBeside = 0;

int SetMovieAlphaBeside(int flag) {
  ClearLastError();
  MovieAlphaBeside = flag ? 1 : 0;
  return 0;
}

}  // namespace LmLib
