// Software-screen fill and 16 -> 32-bit copy against memset/memcpy of the same bytes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/memimg.h"

using namespace LmLib;
using Clock = std::chrono::steady_clock;

// Times all rounds together and passes each round's index to f.
template <typename F>
double Seconds(int rounds, F f) {
  auto start = Clock::now();
  for (int i = 0; i < rounds; i++) f(i);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int main() {
  const int w = 640, h = 480, rounds = 300;
  MEMIMG screen32 = {}, screen16 = {};
  if (MemImgCreateScreen(&screen32, w, h, 1) < 0 || MemImgCreateScreen(&screen16, w, h, 0) < 0)
    return 1;
  // The plain buffers are sized like the 32-bit screen (pitch times rows), so memset and memcpy
  // move the same bytes as the fill and the copy.
  std::vector<unsigned char> a(screen32.base->pitch * h), b(a.size());
  // The colour changes with the round index, as memset's byte does.
  double fill = Seconds(rounds, [&](int i) { MemImgFill(&screen32, nullptr, 0x102030u + i); });
  double set = Seconds(rounds, [&](int i) { memset(a.data(), i, a.size()); });
  // The 16-bit source is filled once, outside the timing.
  MemImgFill(&screen16, nullptr, 0xF81F);
  double copy = Seconds(rounds, [&](int) { MemImgCopy(&screen32, &screen16, nullptr, 0, 0); });
  double plain = Seconds(rounds, [&](int i) {
    memcpy(b.data(), a.data(), a.size());
    // Changing a[0] after each copy gives the next round a different source.
    a[0] = (unsigned char)i;
  });
  // A ratio above 1 means slower than the plain memory operation.
  printf("640x480 32-bit fill: %.3f ms per frame, ratio to memset %.2f\n", fill * 1000 / rounds,
         fill / set);
  printf(
      "640x480 16->32-bit copy: %.3f ms per frame against memcpy of the 32-bit screen, ratio %.2f "
      "(target <= 2)\n",
      copy * 1000 / rounds, copy / plain);
  MemImgRelease(&screen32);
  MemImgRelease(&screen16);
  return 0;
}
