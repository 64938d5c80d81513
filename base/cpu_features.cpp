// Feature bits of identification leaf 1: MMX, SSE and SSE2 in EDX, SSSE3 in ECX.
#include "base/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace LmLib {

CpuFeatures ReadCpuFeatures() {
  CpuFeatures f = {};
#if defined(__i386__) || defined(__x86_64__)
  unsigned a, b, c, d;
  // __get_cpuid checks that the instruction and the leaf exist (0 when they do not).
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.identified = 1;
  f.mmx = (d >> 23) & 1;
  f.sse = f.mmx && ((d >> 25) & 1);
  f.sse2 = f.sse && ((d >> 26) & 1);
  f.ssse3 = f.sse2 && ((c >> 9) & 1);
#endif
  return f;
}

}  // namespace LmLib
