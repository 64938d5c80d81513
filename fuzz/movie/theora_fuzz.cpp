// Feeds arbitrary bytes to the Theora decoder's open (header walk and page index) over memory,
// then shows a few frames through the decoding thread; nothing may hang or stay allocated.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/memory.h"
#include "file/stream.h"
#include "movie/theora_decoder.h"

using namespace LmLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int32_t before = AllocCount();
  StreamSource source;
  if (MakeMemoryStreamSource(&source, data, static_cast<int>(size)) != 0) return 0;
  if (TheoraMovie* movie = OpenTheora(&source.ops, source.handle, 3, 0)) {
    const int last = (int)(movie->frameCount - 1);
    for (int frame : {last, last / 2, 0}) {
      TheoraSeek(movie, frame);
      TheoraOutputFrame(movie, 1, 0, 0);
      TheoraAdvance(movie, 2);
      TheoraOutputFrame(movie, 1, 0, 0);
    }
    CloseTheora(movie);
  }
  source.ops.close(source.handle);
  if (AllocCount() != before) abort();
  return 0;
}
