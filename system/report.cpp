/*
 * Writes an indented block describing the machine to the log and keeps what it finds in
 * SystemFacts for the rest of the library. WriteSystemReport runs the steps in a fixed order:
 * processor count, system name, timer resolution, processor identification and speed, then the
 * feature flags that WriteProcessorLevel sets from the processor level. SSSE3 is worked out last
 * because it needs SSE2 already decided.
 */
#include "system/report.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/number.h"
#include "base/clock.h"
#include "base/cpu_features.h"
#include "base/processor.h"
#include "base/system_facts.h"

namespace LmLib {

const char LibraryVersionText[] = "1.00";

namespace {

// Levels 0 and 1 log their line and return with every flag still at the zero WriteSystemReport
// set. From level 2 MMX is on, level 4 adds SSE and level 5 or more adds SSE2, so level 4 ends
// with mmx and sse at 1 and sse2 at 0.
void WriteProcessorLevel(int level) {
  switch (level) {
    case 0: LogAdd("ＣＰＵＩＤ命令は使えません\n"); return;
    case 1: LogAdd("ＭＭＸは使えません\n"); return;
    default: break;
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
                  static_cast<int>(version.dwMinorVersion), version.szCSDVersion, name, sizeof name,
                  &SystemFacts.systemCode);
  // The 9x family keeps its version in the high word of the build number.
  int build = static_cast<int>(version.dwBuildNumber);
  // Only the low 16 bits are kept on that platform; on other platforms the build number is printed
  // whole.
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) build &= 0xFFFF;
  snprintf(SystemFacts.systemText, sizeof SystemFacts.systemText, "%s ( Build %d %s )", name, build,
           version.szCSDVersion);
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
  // Cleared first, so the speed measurement below runs only when identification leaves it nonzero.
  SystemFacts.timeStampCounter = 0;
  IdentifyProcessor(&processor);
  SystemFacts.mmx = SystemFacts.sse = SystemFacts.sse2 = SystemFacts.ssse3 = 0;
  if (SystemFacts.timeStampCounter) MeasureProcessorSpeed();
  WriteProcessorLevel(processor.level);
  // SSSE3 has no line of its own in the report; the pixel loops read it from here.
  SystemFacts.ssse3 = SystemFacts.sse2 && ReadCpuFeatures().ssse3;
  if (processor.level > 0) {
    // The vendor is logged as three 4-byte pieces, each copied into a buffer whose fifth byte
    // stays zero so that LogAdd gets a terminated string.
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
