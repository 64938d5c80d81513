/*
 * Defines the shared SystemFacts record and turns a platform id and version numbers into a display
 * name and a system code.
 */
#include <cstdio>
#include <cstring>

#include "base/system_facts.h"

namespace LmLib {

SystemFactsRecord SystemFacts;

void BuildSystemName(int platformId, int major, int minor, const char* servicePack, char* name,
                     int size, int* code) {
  // Without a buffer or with a size of 0 or less, nothing is written and *code keeps its value.
  if (name == nullptr || size <= 0) return;
  // A null service pack counts as empty, so the sp[0] checks below always read a valid byte.
  const char* sp = servicePack != nullptr ? servicePack : "";
  const char* part = "";
  const char* extra = "";
  // found stays -1 for combinations the table lacks. Win32s sets 0, which is stored even though no
  // named code has that value.
  int found = -1;
  if (platformId == kPlatformWin32s) {
    part = "3.1", found = 0;
  } else if (platformId == kPlatformWin9x) {
    if (minor == 0) {
      part = "95", found = kSystemWin95;
      // No space is inserted, so platform 1, minor 0 with service pack "C..." gives
      // "Windows95OSR2".
      if (sp[0] == 'C') extra = "OSR2";
    } else if (minor == 10) {
      part = "98", found = kSystemWin98;
      if (sp[0] == 'A') extra = "SE";
    } else if (minor == 90) {
      part = "Me", found = kSystemWinMe;
    }
  } else if (platformId == kPlatformWinNT) {
    if (major == 3)
      part = "NT 3.51", found = kSystemNT351;
    else if (major == 4)
      part = "4.0", found = kSystemNT4;
    else if (major == 5 && minor == 0)
      part = "2000", found = kSystem2000;
    else if (major == 5 && minor == 1)
      part = "XP", found = kSystemXP;
    else if (major == 6 && minor == 0)
      part = "Vista", found = kSystemVista;
    else if (major == 6 && minor == 1)
      part = "7", found = kSystem7;
  }
  // snprintf cuts the text to size - 1 characters and always terminates it. NT 5.1 gives
  // "WindowsXP" and code 0x107.
  snprintf(name, static_cast<size_t>(size), "Windows%s%s", part, extra);
  if (found >= 0 && code != nullptr) *code = found;
}

}  // namespace LmLib
