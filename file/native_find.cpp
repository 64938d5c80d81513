// Directory operations of the native set.
#include <cstring>

#include "file/native_stream.h"
#include "file/path.h"
#include "platform/directory.h"

namespace LmLib {

// Returns 0 with the local date and time, or −1 with the record zeroed when the platform cannot
// convert the time.
int FileTimeToDateTime(uint64_t fileTime, DateTimeRecord* out) {
  PlatformCalendar fields;
  if (!PlatformFileTimeToLocal(fileTime, &fields)) {
    *out = DateTimeRecord{};
    return -1;
  }
  *out = DateTimeRecord{fields.year, fields.month,  fields.day,
                        fields.hour, fields.minute, fields.second};
  return 0;
}

// A null info skips everything, so a search can be stepped without a record. The name is copied at
// full buffer length and its last byte forced to 0, so a name filling the buffer stays terminated;
// the 64-bit size splits into halves, 0x100000002 giving sizeHigh 1 and sizeLow 2.
static void ToFindInfo(const PlatformFindData& data, FindFileInfo* info) {
  if (info == nullptr) return;
  memcpy(info->name, data.name, sizeof(info->name));
  info->name[sizeof(info->name) - 1] = 0;
  info->isDirectory = (data.attributes & kPlatformAttributeDirectory) ? 1 : 0;
  info->sizeLow = static_cast<uint32_t>(data.size);
  info->sizeHigh = static_cast<uint32_t>(data.size >> 32);
  FileTimeToDateTime(data.created, &info->created);
  FileTimeToDateTime(data.lastWritten, &info->lastWritten);
}

int NativeChangeDirectory(const char* path) { return PlatformSetCurrentDirectory(path) ? 1 : 0; }

int NativeGetDirectory(char* buffer) {
  // The caller's buffer must hold 260 bytes, the length passed on.
  return static_cast<int>(PlatformGetCurrentDirectory(buffer, 260));
}

FindHandle NativeFindFirst(const char* pattern, FindFileInfo* info) {
  PlatformFindData data;
  PlatformFind find = PlatformFindFirst(pattern, &data);
  // −1 for no match or a failed search; otherwise the platform search itself, cast to a
  // FindHandle.
  if (find == nullptr) return -1;
  ToFindInfo(data, info);
  return reinterpret_cast<FindHandle>(find);
}

int NativeFindNext(FindHandle search, FindFileInfo* info) {
  PlatformFindData data;
  if (!PlatformFindNext(reinterpret_cast<PlatformFind>(search), &data)) return -1;
  ToFindInfo(data, info);
  return 0;
}

int NativeFindClose(FindHandle search) {
  return PlatformFindClose(reinterpret_cast<PlatformFind>(search)) ? 0 : -1;
}

}  // namespace LmLib
