// What the processor can do: identification, feature bits and the time-stamp counter's speed.
#include "base/processor.h"

#include <cpuid.h>
#include <cstring>

#include "base/clock.h"
#include "base/system_facts.h"
#include "core/log.h"
#include "core/number.h"

namespace LmLib {

namespace {

// The identification instruction exists when bit 21 of the flags register can be toggled; every
// 64-bit processor has it.
bool IdentificationUsable() {
#if defined(__x86_64__)
  return true;
#else
  uint32_t before, after;
  __asm__ volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000u) != 0;
#endif
}

}  // namespace

void IdentifyProcessor(ProcessorInfo* info) {
  *info = ProcessorInfo{};
  if (!IdentificationUsable()) return;
  info->level = 1;
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  memcpy(info->vendor + 0, &b, 4);
  memcpy(info->vendor + 4, &d, 4);
  memcpy(info->vendor + 8, &c, 4);
  __cpuid(1, a, b, c, d);
  SystemFacts.timeStampCounter = (d >> 4) & 1;
  unsigned extended, unused;
  __cpuid(0x80000000u, extended, unused, unused, unused);
  if (extended >= 0x80000004u) {
    unsigned words[12];
    for (unsigned i = 0; i < 3; ++i)
      __cpuid(0x80000002u + i, words[i * 4], words[i * 4 + 1], words[i * 4 + 2], words[i * 4 + 3]);
    memcpy(info->brand, words, 48);
  }
  if (d & (1u << 23)) {
    info->level = 3;
    if (d & (1u << 25)) {
      info->level = 4;
      if (d & (1u << 26)) info->level = 5;
    }
  }
}

void MeasureProcessorSpeed() {
  // The measurement waits on the millisecond clock; without it there is nothing to wait on.
  const int start = ClockMilliseconds();
  if (start < 0) return;
  const uint64_t first = __builtin_ia32_rdtsc();
  while (((ClockMilliseconds() - start) & 0x7FFFFFFF) < 100) {}
  const uint64_t difference = __builtin_ia32_rdtsc() - first;
  SystemFacts.processorSpeed = DoubleToInt(static_cast<double>(difference) / 100000.0);
  SystemFacts.timeStampRate = difference * 10;
  LogAddFormat("ＣＰＵ動作速度：大体%.2fGHz", SystemFacts.processorSpeed / 1000.0);
}

}  // namespace LmLib
