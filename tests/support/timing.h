#pragma once
// Benchmark timing: the best of several rounds, the figure least disturbed by the rest of the
// machine.
#include <chrono>

namespace lmtest {

template <typename Work>
double BestSeconds(int rounds, Work work) {
  double best = 1e9;
  for (int i = 0; i < rounds; i++) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  return best;
}

}  // namespace lmtest
