#pragma once
// The soak's figures, sampled once a second: the library's live allocations (count and bytes),
// the process's private bytes and its handle count.
#include <cstdint>
#include <vector>

struct SoakSample {
  int second;
  int windowed;
  int cycleStart;  // taken where the cycle of switches starts again
  int64_t allocations, allocatedBytes, privateBytes, handles;
};

struct SoakSampler {
  int seconds = 0;  // the run's length
  int cycle = 0;    // seconds after which every periodic change has come back to its start
  int warmup = 0;   // the figures are compared from the first cycle start at or after this
  std::vector<SoakSample> samples;
};

void StartSampler(SoakSampler* s, int seconds, int cycle, int warmup);
// The process's handle count now.
int64_t ProcessHandleCount();
// Takes and prints one sample; cycleStart marks one taken where the cycle starts again (the
// last sample is one too).
void TakeSample(SoakSampler* s, int second, int windowed, bool cycleStart);
// Prints each figure at the first cycle start at or after the warm-up and at the end; true
// when every end figure lies within 1 % of that one.
bool SamplesAreFlat(const SoakSampler* s);
