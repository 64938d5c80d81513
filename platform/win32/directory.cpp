/*
 * Wraps the Win32 ANSI directory calls: finding files by pattern, the current and temporary
 * folders, temporary names, directory creation and local calendar conversion of file times. A
 * search starts with PlatformFindFirst, whose handle PlatformFindNext advances and
 * PlatformFindClose releases; each match is copied into a PlatformFindData when one is given. File
 * times travel as 64-bit counts built from the FILETIME halves.
 */
#include "platform/directory.h"

#include <windows.h>

#include <cstring>

namespace LmLib {

// Puts the high half above the low half, which is the same layout PlatformFileTimeToLocal splits
// apart again.
static uint64_t FromFileTime(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

static void FillFindData(const WIN32_FIND_DATAA& found, PlatformFindData* data) {
  if (data == nullptr) return;
  // Copies the whole fixed buffer, then forces its last byte to zero so that an over-long name is
  // cut off rather than left unterminated.
  memcpy(data->name, found.cFileName, sizeof(data->name));
  data->name[sizeof(data->name) - 1] = 0;
  data->attributes = found.dwFileAttributes;
  data->size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  data->created = FromFileTime(found.ftCreationTime);
  data->lastWritten = FromFileTime(found.ftLastWriteTime);
}

PlatformFind PlatformFindFirst(const char* pattern, PlatformFindData* data) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  // No match and a bad pattern both return null, and data is left untouched.
  if (find == INVALID_HANDLE_VALUE) return nullptr;
  FillFindData(found, data);
  return find;
}

bool PlatformFindNext(PlatformFind find, PlatformFindData* data) {
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(static_cast<HANDLE>(find), &found)) return false;
  FillFindData(found, data);
  return true;
}

bool PlatformFindClose(PlatformFind find) { return FindClose(static_cast<HANDLE>(find)) != 0; }

uint32_t PlatformGetCurrentDirectory(char* buffer, uint32_t size) {
  DWORD length = GetCurrentDirectoryA(size, buffer);
  // When the buffer is too small, GetCurrentDirectoryA returns the size it needs including the
  // terminator, so any length at or above size means the path did not fit, and 0 is returned.
  return length >= size ? 0 : length;
}

bool PlatformSetCurrentDirectory(const char* path) { return SetCurrentDirectoryA(path) != 0; }

uint32_t PlatformGetTempFolder(char* buffer, uint32_t size) {
  DWORD length = GetTempPathA(size, buffer);
  return length >= size ? 0 : length;
}

bool PlatformMakeTempName(const char* folder, const char* prefix, char* out) {
  return GetTempFileNameA(folder, prefix, 0, out) != 0;
}

bool PlatformNativePath(const char* path, char* out, uint32_t size) {
  size_t length = strlen(path);
  // The path is copied unchanged, and there must be room for the terminator: a 10-character path
  // needs a size of 11 or more.
  if (length >= size) return false;
  memcpy(out, path, length + 1);
  return true;
}

bool PlatformFileTimeToLocal(uint64_t fileTime, PlatformCalendar* out) {
  FILETIME utc, local;
  utc.dwLowDateTime = static_cast<DWORD>(fileTime);
  utc.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields)) {
    return false;
  }
  out->year = fields.wYear;
  out->month = fields.wMonth;
  out->day = fields.wDay;
  out->hour = fields.wHour;
  out->minute = fields.wMinute;
  out->second = fields.wSecond;
  return true;
}

bool PlatformCreateDirectory(const char* path) {
  // A directory that already exists counts as success.
  return CreateDirectoryA(path, nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace LmLib
