// LzDecode throughput against zlib inflate and memcpy of the same data, measured in one run, and
// the archive tool's compressed size beside zlib level 6 and Debian's lz4 tool at -9 (the peer
// format of the same class: byte-oriented LZ without an entropy coder). The corpus is made here:
// text, raw pixels, and data that is already compressed.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "file/archive.h"
#include "tests/support/timing.h"
#include "tools/lmarc/lz_encode.h"

namespace {

using lmtest::BestSeconds;

std::vector<uint8_t> MakeText(size_t size) {
  static const char* const words[] = {
      "the",     "graphic", "handle",     "is",           "loaded", "from",    "an",    "archive",
      "and",     "drawn",   "with",       "transparency", "on",     "screen",  "while", "sound",
      "streams", "in",      "background", "of",           "game",   "library", "file",  "read"};
  std::string text;
  uint32_t x = 1;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    text += words[(x >> 16) % 24];
    text += ((x >> 8) % 11 == 0) ? ".\n" : " ";
  }
  text.resize(size);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> MakePixels(int width, int height) {
  // BGRA: gradients, flat shapes and a little noise, like drawn game art.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  uint32_t x = 7;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      uint8_t* p = &pixels[(static_cast<size_t>(j) * width + i) * 4];
      x = x * 1103515245u + 12345u;
      const bool inShape = ((i / 64) + (j / 48)) % 3 == 0;
      p[0] = inShape ? 200 : static_cast<uint8_t>(i * 255 / width);
      p[1] = inShape ? 40 : static_cast<uint8_t>(j * 255 / height);
      p[2] = static_cast<uint8_t>(((i ^ j) & 0x1F) + ((x >> 28) & 3));
      p[3] = (i % 100 < 80) ? 255 : 0;
    }
  }
  return pixels;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// Bytes `lz4 -9` makes of data, or -1 where the tool is missing.
long Lz4Size(const std::vector<uint8_t>& data) {
#if defined(_WIN32)
  (void)data;
  return -1;
#else
  char path[] = "/tmp/lz_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  FILE* file = fdopen(fd, "wb");
  const bool written = file != nullptr && fwrite(data.data(), 1, data.size(), file) == data.size();
  if (file != nullptr) fclose(file);
  long size = -1;
  if (written) {
    const std::string command = std::string("lz4 -9 -c -q ") + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[65536];
      size = 0;
      for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        size += static_cast<long>(n);
      if (pclose(pipe) != 0 || size == 0) size = -1;
    }
  }
  unlink(path);
  return size;
#endif
}

// withTarget: the decoder must reach three times inflate's speed on data it compresses; data
// that is already compressed zlib merely stores, so there the ratio is shown without a target.
void Run(const char* name, const std::vector<uint8_t>& data, bool withTarget) {
  const std::vector<uint8_t> lz = lmarc::LzEncode(data.data(), data.size());
  const std::vector<uint8_t> z = ZlibCompress(data, 6);
  std::vector<uint8_t> out(data.size());
  const int repeats = 15;
  const double lzTime = BestSeconds(repeats, [&] { LmLib::LzDecode(lz.data(), out.data()); });
  if (out != data) {
    printf("%s: LzDecode gave different bytes\n", name);
    return;
  }
  const double zTime = BestSeconds(repeats, [&] {
    uLongf size = static_cast<uLongf>(out.size());
    uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size()));
  });
  const double copyTime =
      BestSeconds(repeats, [&] { memcpy(out.data(), data.data(), data.size()); });
  const double mb = data.size() / 1048576.0;
  const long lz4 = Lz4Size(data);
  printf(
      "%-10s %5.1f MiB | LZ %6.0f MiB/s  zlib %5.0f MiB/s  memcpy %6.0f MiB/s | LZ/memcpy %5.3f | "
      "LZ/zlib ratio %5.2f%s | size lmarc %9zu (%5.1f%%)  lz4-9 %9ld (%5.1f%%)  "
      "zlib-6 %5.1f%%\n",
      name, mb, mb / lzTime, mb / zTime, mb / copyTime, copyTime / lzTime, zTime / lzTime,
      withTarget ? " (target >= 3.0)" : "", lz.size(), 100.0 * lz.size() / data.size(), lz4,
      lz4 < 0 ? 0.0 : 100.0 * lz4 / data.size(), 100.0 * z.size() / data.size());
}

}  // namespace

int main() {
  const std::vector<uint8_t> text = MakeText(8 << 20);
  const std::vector<uint8_t> pixels = MakePixels(1024, 1024);
  const std::vector<uint8_t> packed = ZlibCompress(MakeText(12 << 20), 9);
  std::vector<uint8_t> mixed(text);
  mixed.insert(mixed.end(), pixels.begin(), pixels.end());
  mixed.insert(mixed.end(), packed.begin(), packed.end());
  printf("decode throughput (output bytes per second, best of 15) and size after compression\n");
  Run("text", text, true);
  Run("pixels", pixels, true);
  Run("compressed", packed, false);
  Run("mixed", mixed, true);
  return 0;
}
