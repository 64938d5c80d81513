// Feeds arbitrary bytes to the Theora decoder's open (header walk and page index) over memory,
// then shows a few frames through the decoding thread; nothing may hang or stay allocated.
#include <cstdint>
#include <initializer_list>

#include "file/stream.h"
#include "fuzz/memory_input.h"
#include "movie/theora_decoder.h"

using namespace LmLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::FeedMemoryStream(data, size, [](StreamSource* source) {
    if (TheoraMovie* movie = OpenTheora(&source->ops, source->handle, 3, 0)) {
      const int last = (int)(movie->frameCount - 1);
      for (int frame : {last, last / 2, 0}) {
        TheoraSeek(movie, frame);
        TheoraOutputFrame(movie, 1, 0, 0);
        TheoraAdvance(movie, 2);
        TheoraOutputFrame(movie, 1, 0, 0);
      }
      CloseTheora(movie);
    }
  });
}
