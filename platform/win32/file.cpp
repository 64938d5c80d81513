/*
 * Wraps Win32 file handles for opening by mode, reading, writing, seeking, sizing and deletion,
 * with null standing for a failed open. PlatformFileOpen records, per thread, whether its last
 * failure was a sharing violation; PlatformFileBusy reports that until the same thread opens
 * again. Read, write, seek and size return -1 on failure.
 */
#include "platform/file.h"

#include <windows.h>

namespace LmLib {

// Thread-local, so each thread's flag describes only that thread's most recent open.
static thread_local bool lastOpenBusy = false;

bool PlatformFileBusy() { return lastOpenBusy; }

PlatformFile PlatformFileOpen(const char* path, PlatformFileMode mode) {
  // These defaults serve every writing mode: write access and no sharing, so any other open of the
  // file fails while it is held. A mode outside the switch keeps them too.
  DWORD access = GENERIC_WRITE, share = 0, disposition = OPEN_ALWAYS;
  switch (mode) {
    case kFileRead:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      disposition = OPEN_EXISTING;
      break;
    case kFileCreateNew: disposition = CREATE_NEW; break;
    case kFileWriteExclusive: disposition = OPEN_ALWAYS; break;
    case kFileCreateAlways: disposition = CREATE_ALWAYS; break;
  }
  HANDLE file =
      CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // GetLastError is read straight after CreateFileA; a successful open clears the flag.
  lastOpenBusy = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void PlatformFileClose(PlatformFile file) {
  if (file) CloseHandle(static_cast<HANDLE>(file));
}

int64_t PlatformFileRead(PlatformFile file, void* buffer, uint32_t size) {
  DWORD done = 0;
  if (!ReadFile(static_cast<HANDLE>(file), buffer, size, &done, nullptr)) return -1;
  return done;
}

int64_t PlatformFileWrite(PlatformFile file, const void* buffer, uint32_t size) {
  DWORD done = 0;
  if (!WriteFile(static_cast<HANDLE>(file), buffer, size, &done, nullptr)) return -1;
  return done;
}

int64_t PlatformFileSeek(PlatformFile file, int64_t offset, int origin) {
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  // 0 seeks from the start, 1 from the current position, and any other value from the end.
  DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
  if (!SetFilePointerEx(static_cast<HANDLE>(file), distance, &result, method)) return -1;
  return result.QuadPart;
}

int64_t PlatformFileSize(PlatformFile file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<HANDLE>(file), &size)) return -1;
  return size.QuadPart;
}

bool PlatformFileDelete(const char* path) { return DeleteFileA(path) != 0; }

}  // namespace LmLib
