#pragma once
// What the system report found out about the machine, kept for the other subsystems across
// window start-ups.
#include <cstdint>

namespace LmLib {

struct SystemFactsRecord {
  char systemText[256];    // "%s ( Build %d %s )": name, build number, service-pack text
  int systemCode;          // see BuildSystemName
  char processorName[49];  // brand string, empty when the processor reports none
  int processorSpeed;      // time-stamp counter ticks per microsecond (MHz), 0 when not measured
  int timeStampCounter;    // the processor has a time-stamp counter
  uint64_t timeStampRate;  // time-stamp counter ticks per second
  int mmx, sse, sse2, ssse3;
  int logicalProcessors;
  int loadingThreads;  // the loading-thread setting: the number of logical processors
  uint64_t totalMemory, freeMemory;
  int desktopWidth, desktopHeight, desktopColorBits;
  uint64_t counterFrequency;  // performance-counter counts per second
};
extern SystemFactsRecord SystemFacts;

// System codes compared by the other subsystems.
constexpr int kSystemWin95 = 1, kSystemWin98 = 2, kSystemWinMe = 3;
constexpr int kSystemNT351 = 0x104, kSystemNT4 = 0x105, kSystem2000 = 0x106, kSystemXP = 0x107,
              kSystemVista = 0x108, kSystem7 = 0x109;

// Platform ids as the platform reports them.
constexpr int kPlatformWin32s = 0, kPlatformWin9x = 1, kPlatformWinNT = 2;

// Builds "Windows" + the version part into name (size bytes) and sets *code for the versions
// the table knows; other combinations leave the name at "Windows" and *code unchanged.
void BuildSystemName(int platformId, int major, int minor, const char* servicePack, char* name,
                     int size, int* code);

}  // namespace LmLib
