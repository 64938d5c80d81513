#pragma once
// Directories for the portable modules: find first/next/close, the current directory, the
// temporary folder and unique temporary names, and file-time conversion.
//
// Paths are in the library's form: bytes in the system code page with "\" (or "/") separators
// and a drive. On POSIX the file system is presented as drive "Z:" (as Wine does), separators
// may be either kind, and a component that does not exist with the exact spelling is matched
// without regard to ASCII letter case, because the library upper-cases the paths it builds.
#include <cstdint>

namespace LmLib {

struct PlatformFindData {
  char name[260];
  uint32_t attributes;  // platform attribute bits; 0x10 marks a folder
  uint64_t size;
  uint64_t created;  // file times: 100-ns units since 1601-01-01, UTC
  uint64_t lastWritten;
};
constexpr uint32_t kPlatformAttributeDirectory = 0x10;

using PlatformFind = void*;  // null on failure

// pattern: folder plus a name pattern with "*" and "?".
PlatformFind PlatformFindFirst(const char* pattern, PlatformFindData* data);
bool PlatformFindNext(PlatformFind find, PlatformFindData* data);
bool PlatformFindClose(PlatformFind find);

// The current directory into buffer (size bytes); returns its length, 0 on failure or when it
// does not fit.
uint32_t PlatformGetCurrentDirectory(char* buffer, uint32_t size);
bool PlatformSetCurrentDirectory(const char* path);

// The temporary folder (with a trailing separator); returns its length, 0 on failure.
uint32_t PlatformGetTempFolder(char* buffer, uint32_t size);
// Makes a unique file named prefix + digits in folder (the file is created empty) and writes
// its path to out (260 bytes). False on failure.
bool PlatformMakeTempName(const char* folder, const char* prefix, char* out);

// The path the platform's own calls take (separators, drive mapping, letter case resolved on
// POSIX; a bounded copy on Windows). False when it does not fit.
bool PlatformNativePath(const char* path, char* out, uint32_t size);

struct PlatformCalendar {
  int year, month, day, hour, minute, second;
};
// A file time (UTC) to local calendar fields. False when the value cannot be converted.
bool PlatformFileTimeToLocal(uint64_t fileTime, PlatformCalendar* out);

bool PlatformCreateDirectory(const char* path);

}  // namespace LmLib
