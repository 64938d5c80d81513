#pragma once
// The frame of the fuzz targets that read through a stream: the input as a memory stream
// (inputs over 1 MiB are passed over), handed to `feed`, then closed; a block left allocated
// aborts the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/memory.h"
#include "file/stream.h"

namespace fuzzsupport {

template <typename Feed>
int FeedMemoryStream(const uint8_t* data, size_t size, Feed feed) {
  if (size > (1u << 20)) return 0;
  const int32_t before = LmLib::AllocCount();
  LmLib::StreamSource source;
  if (LmLib::MakeMemoryStreamSource(&source, data, static_cast<int>(size)) != 0) return 0;
  feed(&source);
  source.ops.close(source.handle);
  if (LmLib::AllocCount() != before) std::abort();
  return 0;
}

}  // namespace fuzzsupport
