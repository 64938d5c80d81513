#pragma once
// Helpers of the movie tests: the test movies, libtheora's own decoding of them for reference,
// and reading a frame's number back from its picture.
#include <cstdint>
#include <string>
#include <vector>

#include "file/stream.h"
#include "movie/theora_decoder.h"

namespace movietest {

std::string MoviePath(const char* name);
std::vector<unsigned char> ReadBytes(const std::string& path);

// One decoded picture of the reference decoder, planes copied tightly.
struct Picture {
  int width, height, chromaWidth, chromaHeight;
  std::vector<unsigned char> y, u, v;
};
// Every frame of the file decoded in order with bare libogg + libtheora.
std::vector<Picture> ReferenceDecode(const std::vector<unsigned char>& file);
// BGRX of a reference picture by the library's own conversion.
std::vector<unsigned char> ToBgrx(const Picture& picture);

// The frame number the picture shows (bit i = block i of the top row), -1 when unreadable.
int FrameNumberOf(const unsigned char* bgrx, int pitch, int pictureWidth);

// A Theora movie opened over a memory copy of the file (closed with the object).
struct OpenedMovie {
  std::vector<unsigned char> bytes;
  LmLib::StreamSource source{};
  LmLib::TheoraMovie* movie = nullptr;
  explicit OpenedMovie(std::vector<unsigned char> file, int stockCount = 10);
  ~OpenedMovie();
};

}  // namespace movietest
