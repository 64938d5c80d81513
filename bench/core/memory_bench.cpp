// Tracked allocation against the plain heap: allocation + release pairs of mixed sizes, with a
// window of live blocks, on one thread and on two; then the same pairs with a long list of
// live blocks behind them, to show the ordinary path does not depend on the list's length; and
// blocks released by a thread other than the one that made them, which takes the allocator's
// slow road (images made on a loading thread and released by the main thread do this).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/memory.h"

#if defined(LM_WIN32)
#include <windows.h>
static void* PlainAlloc(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
static void PlainFree(void* p) { HeapFree(GetProcessHeap(), 0, p); }
static const char* kPlainName = "HeapAlloc/HeapFree";
#else
static void* PlainAlloc(size_t size) { return std::malloc(size); }
static void PlainFree(void* p) { std::free(p); }
static const char* kPlainName = "malloc/free";
#endif

namespace {

constexpr int kWindow = 256;     // live blocks per thread while the pairs run
constexpr int kPairs = 1000000;  // pairs per thread

struct Heap {
  void* (*alloc)(uint32_t);
  void (*release)(void*);
};

void* TrackedA(uint32_t size) { return LmLib::TrackedAlloc(size, "", 0); }
void* PlainA(uint32_t size) { return PlainAlloc(size); }
const Heap kTracked = {TrackedA, LmLib::TrackedFree};
const Heap kPlain = {PlainA, PlainFree};

// Mixed sizes: mostly small records, some image-row and texture-sized blocks.
uint32_t SizeAt(uint32_t i) {
  static const uint32_t sizes[16] = {16, 24, 40,  64,   100, 128,  200, 256,
                                     32, 48, 512, 1024, 80,  4096, 12,  16384};
  return sizes[(i * 2654435761u >> 7) & 15];
}

void RunPairs(const Heap& heap, int seed) {
  void* live[kWindow] = {};
  for (int i = 0; i < kPairs; ++i) {
    const int slot = i % kWindow;
    if (live[slot] != nullptr) heap.release(live[slot]);
    live[slot] = heap.alloc(SizeAt(static_cast<uint32_t>(i + seed)));
    static_cast<volatile unsigned char*>(live[slot])[0] = 1;
  }
  for (void* p : live) heap.release(p);
}

double Seconds(const Heap& heap, int threads) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> running;
  for (int t = 1; t < threads; ++t) running.emplace_back(RunPairs, std::cref(heap), t * 7919);
  RunPairs(heap, 0);
  for (std::thread& thread : running) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of five rounds; the two heaps take turns so that both see the same machine load.
void BestOfBoth(int threads, double* tracked, double* plain) {
  *tracked = *plain = 1e9;
  for (int round = 0; round < 5; ++round) {
    const double p = Seconds(kPlain, threads);
    const double t = Seconds(kTracked, threads);
    if (p < *plain) *plain = p;
    if (t < *tracked) *tracked = t;
  }
}

double Best(const Heap& heap, int threads) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const double s = Seconds(heap, threads);
    if (s < best) best = s;
  }
  return best;
}

// The tracked heap may cost at most 1.2 times the plain one on one thread and 1.5 times on two.
void Report(const char* label, double tracked, double plain, int threads) {
  const double pairs = static_cast<double>(kPairs) * threads;
  std::printf("%-34s tracked %7.1f ns/pair   %s %7.1f ns/pair   ratio %.2f (target <= %.1f)\n",
              label, tracked / pairs * 1e9, kPlainName, plain / pairs * 1e9, tracked / plain,
              threads == 1 ? 1.2 : 1.5);
}

constexpr int kCrossBlocks = 20000;

// Seconds another thread takes to release kCrossBlocks blocks made here.
double CrossSeconds(const Heap& heap) {
  std::vector<void*> blocks;
  for (int i = 0; i < kCrossBlocks; ++i) blocks.push_back(heap.alloc(SizeAt(i)));
  double seconds = 0;
  std::thread releaser([&] {
    const auto start = std::chrono::steady_clock::now();
    for (void* p : blocks) heap.release(p);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  releaser.join();
  return seconds;
}

}  // namespace

int main() {
  std::printf("core_memory_bench: %d allocation+release pairs per thread, window %d, mixed sizes\n",
              kPairs, kWindow);
  Best(kPlain, 1);  // warm the heap up
  for (int threads : {1, 2}) {
    double tracked, plain;
    BestOfBoth(threads, &tracked, &plain);
    Report(threads == 1 ? "one thread" : "two threads", tracked, plain, threads);
  }
  // The list of live blocks grows; the pairs must not slow down with it.
  const double base = Best(kTracked, 1);
  std::vector<void*> background;
  for (int i = 0; i < 200000; ++i) background.push_back(LmLib::TrackedAlloc(32, "", 0));
  const double withList = Best(kTracked, 1);
  std::printf("%-34s %7.1f ns/pair against %7.1f with an empty list   ratio %.2f\n",
              "one thread, 200000 live blocks", withList / kPairs * 1e9, base / kPairs * 1e9,
              withList / base);
  for (void* p : background) LmLib::TrackedFree(p);
  double crossTracked = 1e9, crossPlain = 1e9;
  for (int round = 0; round < 5; ++round) {
    crossPlain = std::min(crossPlain, CrossSeconds(kPlain));
    crossTracked = std::min(crossTracked, CrossSeconds(kTracked));
  }
  std::printf("%-34s tracked %7.1f ns/block  %s %7.1f ns/block  ratio %.2f\n",
              "released on another thread", crossTracked / kCrossBlocks * 1e9, kPlainName,
              crossPlain / kCrossBlocks * 1e9, crossTracked / crossPlain);
  return 0;
}
