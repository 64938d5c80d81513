#pragma once
// Plain files. Paths are byte strings in the system code page (CP932 on a Japanese system) with
// "\" as the separator; the POSIX implementation turns separators into "/" itself.
#include <cstdint>

namespace LmLib {

using PlatformFile = void*;

enum PlatformFileMode {
  kFileRead,            // existing file, shared for reading
  kFileCreateNew,       // new empty file for writing, fails when it exists, no sharing
  kFileWriteExclusive,  // open or create for writing, no sharing, position at 0
  kFileCreateAlways,    // truncate or create for writing
};

PlatformFile PlatformFileOpen(const char* path, PlatformFileMode mode);
void PlatformFileClose(PlatformFile file);
// Both return the number of bytes moved, or -1 on failure.
int64_t PlatformFileRead(PlatformFile file, void* buffer, uint32_t size);
int64_t PlatformFileWrite(PlatformFile file, const void* buffer, uint32_t size);
// origin: 0 start, 1 current, 2 end. Returns the new position or -1.
int64_t PlatformFileSeek(PlatformFile file, int64_t offset, int origin);
int64_t PlatformFileSize(PlatformFile file);
bool PlatformFileDelete(const char* path);
// True when the last failed open on this thread failed only because another handle holds the
// file (a sharing violation), so that trying again shortly can succeed.
bool PlatformFileBusy();

}  // namespace LmLib
