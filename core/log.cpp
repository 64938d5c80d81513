// Log.txt writer. The file is opened, appended to and closed for every piece of text so that
// everything written so far is on disk even when the process dies.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log_lines.h"
#include "core/memory.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace LmLib {

char LogFolder[260];
int LogOff = 0;
int LogDatedName = 0;
int LogTimePrefixOff = 0;
uint32_t (*LogTimeSource)() = nullptr;

// Local date and time for the dated log name; the clocks module installs the real reader.
void (*LogLocalTime)(int* year, int* month, int* day, int* hour, int* minute,
                     int* second) = nullptr;

namespace {

char logFileName[256] = "Log.txt";
uint32_t startTime = 0;
int indentation = 0;
int lineOpen = 0;

// Concurrent writers collide on the unshared file; a writer that finds the file busy tries
// again for a short while rather than dropping its text. Another program can hold the file for
// good, so the wait is bounded in time, and once a line has been dropped that way the next ones
// try only once until the file opens again: a held file costs one failed open per line.
constexpr uint32_t kBusyWaitMilliseconds = 50;
int busyGaveUp = 0;

bool EndsWithSeparator(const char* folder) {
  // Walk by characters: the trail byte of a double-byte character may be 0x5C.
  bool separator = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(folder); *p; ++p) {
    bool lead = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
    if (lead && p[1]) {
      separator = false;
      ++p;
    } else {
      separator = *p == '\\';
    }
  }
  return separator;
}

void BuildLogPath(char* path, size_t size) {
  snprintf(path, size, "%s%s%s", LogFolder, EndsWithSeparator(LogFolder) ? "" : "\\", logFileName);
}

// Turns each LF not preceded by CR into CR LF, up to the first LF that already has its CR;
// from there on the text is copied as it is. Returns the converted length.
size_t ConvertLineEnds(const char* text, size_t length, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      if (i > 0 && text[i - 1] == '\r') {
        memcpy(out + o, text + i, length - i);
        o += length - i;
        break;
      }
      out[o++] = '\r';
    }
    out[o++] = text[i];
  }
  out[o] = '\0';
  return o;
}

PlatformFile OpenForAppend(const char* path) {
  const uint32_t start = PlatformMilliseconds();
  for (int attempt = 0;; ++attempt) {
    PlatformFile file = PlatformFileOpen(path, kFileWriteExclusive);
    if (file) {
      busyGaveUp = 0;
      return file;
    }
    if (!PlatformFileBusy()) return nullptr;
    if (busyGaveUp || PlatformMilliseconds() - start >= kBusyWaitMilliseconds) {
      busyGaveUp = 1;
      return nullptr;
    }
    PlatformSleep(attempt < 10 ? 0 : 1);
  }
}

void WritePiece(PlatformFile file, const char* piece, size_t length) {
  if (length == 0) return;
  PlatformFileWrite(file, piece, static_cast<uint32_t>(length));
  PlatformDebugOutput(piece);
}

void WriteConverted(const char* converted, size_t length, uint32_t now) {
  char path[520];
  BuildLogPath(path, sizeof path);
  PlatformFile file = OpenForAppend(path);
  if (!file) return;
  PlatformFileSeek(file, 0, 2);
  if (!lineOpen) {
    if (!LogTimePrefixOff) {
      char prefix[16];
      int n = snprintf(prefix, sizeof prefix, "%d:", static_cast<int>(now - startTime));
      WritePiece(file, prefix, static_cast<size_t>(n));
    }
    if (indentation > 0) {
      char tabs[64];
      int count = indentation < 63 ? indentation : 63;
      memset(tabs, '\t', static_cast<size_t>(count));
      tabs[count] = '\0';
      WritePiece(file, tabs, static_cast<size_t>(count));
    }
  }
  WritePiece(file, converted, length);
  lineOpen = (length == 0 || converted[length - 1] != '\n') ? 1 : 0;
  PlatformFileClose(file);
}

}  // namespace

int LogStart() {
  if (LogOff) return 0;
  if (LogDatedName && LogLocalTime) {
    int year, month, day, hour, minute, second;
    LogLocalTime(&year, &month, &day, &hour, &minute, &second);
    snprintf(logFileName, sizeof logFileName, "Log%d_%d_%d_%d_%d_%d.txt", year, month, day, hour,
             minute, second);
  } else {
    strcpy(logFileName, "Log.txt");
  }
  // Without a folder there is no log file (nothing is written either): an empty folder must not
  // turn into the root of the current drive.
  if (LogFolder[0] != '\0') {
    char path[520];
    BuildLogPath(path, sizeof path);
    PlatformFileDelete(path);
    PlatformFileClose(PlatformFileOpen(path, kFileCreateNew));
  }
  busyGaveUp = 0;
  indentation = 0;
  lineOpen = 0;
  startTime = LogTimeSource ? LogTimeSource() : 0;
  return 0;
}

int LogAdd(const char* text) {
  uint32_t (*clock)() = LogTimeSource;
  if (!clock || !text) return 0;
  size_t length = strlen(text);
  char local[2 * 255 + 1];
  char* work = local;
  if (length > 255) {
    work = static_cast<char*>(TrackedAlloc(static_cast<uint32_t>(length * 2 + 1), nullptr, 0xFFFF));
    if (!work) return -1;
  }
  size_t converted = ConvertLineEnds(text, length, work);
  if (!LogOff && LogFolder[0] != '\0') WriteConverted(work, converted, clock());
  if (work != local) TrackedFree(work);
  // The program hears every line even with the file switched off.
  LogLinesTake(text, length);
  return 0;
}

int LogAddFormat(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  int n = vsnprintf(buffer, sizeof buffer - 1, format, arguments);
  va_end(arguments);
  if (n < 0) n = 0;
  if (n > static_cast<int>(sizeof buffer) - 2) n = static_cast<int>(sizeof buffer) - 2;
  buffer[n] = '\n';
  buffer[n + 1] = '\0';
  return LogAdd(buffer);
}

// The log's settings are read when the library starts, which is also when the log's clock
// appears: while it runs they are refused rather than half applied.
int SetLogFolder(const char* folder) {
  ClearLastError();
  if (LogTimeSource) return -1;
  if (folder == nullptr) folder = "";
  if (strlen(folder) >= sizeof LogFolder) return -1;
  strcpy(LogFolder, folder);
  return 0;
}

int SetLogOff(int flag) {
  ClearLastError();
  if (LogTimeSource) return -1;
  LogOff = flag != 0;
  return 0;
}

int SetLogDatedName(int flag) {
  ClearLastError();
  if (LogTimeSource) return -1;
  LogDatedName = flag != 0;
  return 0;
}

int SetLogTimePrefixOff(int flag) {
  ClearLastError();
  LogTimePrefixOff = flag != 0;
  return 0;
}

int LogIndent() {
  ++indentation;
  return 0;
}

int LogOutdent() {
  if (indentation > 0) --indentation;
  return 0;
}

}  // namespace LmLib
