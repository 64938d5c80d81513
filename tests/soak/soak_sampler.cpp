// Sampling the soak's figures. The process counters come from the system: the handle count from
// kernel32, the private bytes from K32GetProcessMemoryInfo (kernel32 on newer systems) or
// psapi.dll's GetProcessMemoryInfo, looked up by name so the program imports system DLLs only.
// Where the system leaves a counter at 0 (Wine fills neither), the figure is taken the long
// way: the committed private pages of the address space, and the handle values that are live.
#include "soak_sampler.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "LmLib.h"

namespace {

// PROCESS_MEMORY_COUNTERS_EX, whose PrivateUsage is the figure wanted.
struct MemoryCounters {
  DWORD cb;
  DWORD pageFaultCount;
  SIZE_T peakWorkingSetSize, workingSetSize, quotaPeakPagedPoolUsage, quotaPagedPoolUsage,
      quotaPeakNonPagedPoolUsage, quotaNonPagedPoolUsage, pagefileUsage, peakPagefileUsage,
      privateUsage;
};
using GetMemoryInfo = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);

GetMemoryInfo FindGetMemoryInfo() {
  FARPROC f = GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo");
  if (!f) {
    HMODULE psapi = LoadLibraryA("psapi.dll");
    if (psapi) f = GetProcAddress(psapi, "GetProcessMemoryInfo");
  }
  return reinterpret_cast<GetMemoryInfo>(reinterpret_cast<void*>(f));
}

// Committed private memory: what the private bytes counter counts.
int64_t CommittedPrivatePages() {
  int64_t total = 0;
  MEMORY_BASIC_INFORMATION m;
  for (const char* at = nullptr; VirtualQuery(at, &m, sizeof m) == sizeof m;) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += (int64_t)m.RegionSize;
    const char* next = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
    if (next <= at) break;  // the top of the address space
    at = next;
  }
  return total;
}

int64_t PrivateBytes() {
  static GetMemoryInfo get = FindGetMemoryInfo();
  MemoryCounters c = {};
  c.cb = sizeof c;
  if (get && get(GetCurrentProcess(), &c, sizeof c) && c.privateUsage > 0)
    return (int64_t)c.privateUsage;
  return CommittedPrivatePages();
}

// Handles are numbered from 4 in steps of 4, reused lowest first but not without holes: the
// first count looks through the whole usual range, later ones a good way past the highest
// handle seen so far.
int64_t LiveHandleValues() {
  static uintptr_t highest = 0x100000;
  int64_t count = 0;
  DWORD flags;
  const uintptr_t end = highest + 0x4000;
  for (uintptr_t value = 4; value < end; value += 4) {
    if (!GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) continue;
    count++;
    highest = value;
  }
  return count;
}

int64_t HandleCount() {
  DWORD n = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return (int64_t)n;
  return LiveHandleValues();
}

const SoakSample* FirstCycleStartAfter(const SoakSampler* s, int second) {
  for (const SoakSample& x : s->samples)
    if (x.second >= second && x.cycleStart) return &x;
  return nullptr;
}

bool Flat(const char* name, int64_t base, int64_t end) {
  const bool flat = base >= 0 && end >= 0 && std::llabs(end - base) * 100 <= base;
  std::printf("lmsoak: %-15s %12lld -> %12lld (%+.2f %%) %s\n", name, (long long)base,
              (long long)end, base > 0 ? (end - base) * 100.0 / base : 0.0,
              flat ? "flat" : "FAIL: not within 1 %");
  return flat;
}

}  // namespace

int64_t ProcessHandleCount() { return HandleCount(); }

void StartSampler(SoakSampler* s, int seconds, int cycle, int warmup) {
  s->seconds = seconds;
  s->cycle = cycle;
  s->warmup = warmup;
  s->samples.clear();
}

void TakeSample(SoakSampler* s, int second, int windowed, bool cycleStart) {
  SoakSample x = {second,
                  windowed,
                  cycleStart ? 1 : 0,
                  LmLib::AllocCount(),
                  (int64_t)LmLib::AllocTotalSize(),
                  PrivateBytes(),
                  HandleCount()};
  s->samples.push_back(x);
  std::printf("sample %5d s %s%s allocations %7lld bytes %10lld private %11lld handles %5lld\n",
              second, windowed ? "window" : "full  ", cycleStart ? " *" : "  ",
              (long long)x.allocations, (long long)x.allocatedBytes, (long long)x.privateBytes,
              (long long)x.handles);
  std::fflush(stdout);
}

bool SamplesAreFlat(const SoakSampler* s) {
  const SoakSample* base = FirstCycleStartAfter(s, s->warmup);
  if (!base || s->samples.empty() || base == &s->samples.back()) {
    std::printf("lmsoak: FAIL: no sample at a cycle start after %d s to compare the end with\n",
                s->warmup);
    return false;
  }
  const SoakSample& end = s->samples.back();
  std::printf("lmsoak: figures at %d s against %d s:\n", end.second, base->second);
  bool flat = Flat("allocations", base->allocations, end.allocations);
  flat &= Flat("allocated bytes", base->allocatedBytes, end.allocatedBytes);
  flat &= Flat("private bytes", base->privateBytes, end.privateBytes);
  flat &= Flat("handles", base->handles, end.handles);
  return flat;
}
