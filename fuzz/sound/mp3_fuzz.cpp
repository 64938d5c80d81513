// Feeds arbitrary bytes to the MP3 tag rules and the frame walk: every frame found must lie
// inside the data and the counts must add up.
#include <cstdint>
#include <cstdlib>

#include "sound/mp3_frames.h"

using namespace LmLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t start = 0, audio = 0;
  const uint8_t* tail = size > 128 ? data + size - 128 : nullptr;
  if (Mp3AudioRange(data, size, tail, size, &start, &audio) != 0) return 0;
  if (start + audio > size) std::abort();
  Mp3Walk walk;
  if (WalkMp3Frames(data + start, static_cast<size_t>(audio), &walk) != 0) return 0;
  if (walk.frames == 0 || walk.firstOffset >= audio || walk.first.layer != 3) std::abort();
  if (walk.totalSamples != walk.frames * walk.first.samples) std::abort();
  return 0;
}
