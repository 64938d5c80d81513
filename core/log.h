#pragma once
// Log.txt: CP932 text with CR LF line ends, a millisecond prefix and tab indentation per line.
// LogAdd and LogAddFormat are public (LmLib.h).
#include <cstdint>

#include "LmLib.h"

namespace LmLib {

int LogStart();
int LogIndent();
int LogOutdent();

// Settings (the library never changes them).
extern char LogFolder[260];
extern int LogOff;
extern int LogDatedName;
extern int LogTimePrefixOff;

// The log's time source: the multimedia timer once the platform libraries are loaded, null
// before that and after they are released, when nothing is written.
extern uint32_t (*LogTimeSource)();
// Reader of the local date and time for the dated log name (installed with the clocks).
extern void (*LogLocalTime)(int* year, int* month, int* day, int* hour, int* minute, int* second);

}  // namespace LmLib
