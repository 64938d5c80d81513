#include "system/report.h"

#include <windows.h>

#include <cpuid.h>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/number.h"
#include "system/clock.h"

namespace LmLib {

const char LibraryVersionText[] = "1.00";

namespace {

struct ProcessorInfo {
  int level;  // 0 no identification, 1 identified, 3 MMX, 4 SSE, 5 SSE2
  char vendor[13];
  char brand[49];
};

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
  while (((ClockMilliseconds() - start) & 0x7FFFFFFF) < 100) {
  }
  const uint64_t difference = __builtin_ia32_rdtsc() - first;
  SystemFacts.processorSpeed = DoubleToInt(static_cast<double>(difference) / 100000.0);
  SystemFacts.timeStampRate = difference * 10;
  LogAddFormat("ＣＰＵ動作速度：大体%.2fGHz", SystemFacts.processorSpeed / 1000.0);
}

void WriteProcessorLevel(int level) {
  switch (level) {
    case 0:
      LogAdd("ＣＰＵＩＤ命令は使えません\n");
      return;
    case 1:
      LogAdd("ＭＭＸは使えません\n");
      return;
    default:
      break;
  }
  LogAdd("ＭＭＸ命令を使用します\n");
  SystemFacts.mmx = 1;
  if (level >= 4) {
    LogAdd("ＳＳＥ命令が使用可能です\n");
    SystemFacts.sse = 1;
  }
  if (level >= 5) {
    LogAdd("ＳＳＥ２命令が使用可能です\n");
    SystemFacts.sse2 = 1;
  }
}

void WriteSystemName() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  char name[64];
  BuildSystemName(static_cast<int>(version.dwPlatformId), static_cast<int>(version.dwMajorVersion),
                  static_cast<int>(version.dwMinorVersion), version.szCSDVersion, name,
                  sizeof name, &SystemFacts.systemCode);
  // The 9x family keeps its version in the high word of the build number.
  int build = static_cast<int>(version.dwBuildNumber);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) build &= 0xFFFF;
  snprintf(SystemFacts.systemText, sizeof SystemFacts.systemText, "%s ( Build %d %s )", name,
           build, version.szCSDVersion);
  LogAdd("ＯＳ  ");
  LogAddFormat("%s", SystemFacts.systemText);
}

}  // namespace

int WriteSystemReport() {
  LogAdd("システムの情報を出力します\n");
  LogIndent();
  LogAddFormat("ＬＭライブラリ Ver%s", LibraryVersionText);

  SYSTEM_INFO info;
  GetSystemInfo(&info);
  SystemFacts.logicalProcessors = static_cast<int>(info.dwNumberOfProcessors);
  SystemFacts.loadingThreads = SystemFacts.logicalProcessors;
  LogAddFormat("論理プロセッサの数 : %d", SystemFacts.logicalProcessors);

  WriteSystemName();
  RaiseTimerResolution();

  ProcessorInfo processor;
  SystemFacts.timeStampCounter = 0;
  IdentifyProcessor(&processor);
  SystemFacts.mmx = SystemFacts.sse = SystemFacts.sse2 = 0;
  if (SystemFacts.timeStampCounter) MeasureProcessorSpeed();
  WriteProcessorLevel(processor.level);
  if (processor.level > 0) {
    char piece[5] = {};
    LogAdd("ＣＰＵベンダ：");
    for (int i = 0; i < 3; ++i) {
      memcpy(piece, processor.vendor + i * 4, 4);
      LogAdd(piece);
    }
    LogAdd("\n");
    if (processor.brand[0] != '\0') {
      LogAddFormat("ＣＰＵ名：%s", processor.brand);
      memcpy(SystemFacts.processorName, processor.brand, sizeof SystemFacts.processorName);
    }
  }
  LogOutdent();
  return 0;
}

}  // namespace LmLib
