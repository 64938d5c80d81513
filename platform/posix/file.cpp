/*
 * Opens files by turning library paths into native ones and hands out descriptors as opaque
 * handles shifted by one. Write modes take an exclusive flock without waiting, and a thread-local
 * flag records whether this thread's last open failed only because another holder had that lock.
 * Reads retry when interrupted; writes loop until every byte is out.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory.h"

namespace LmLib {

// Descriptors travel in the handle with an offset so that descriptor 0 is not null.
static PlatformFile ToHandle(int fd) {
  // Example: descriptor 0 becomes handle 1, so null stays free to mean failure.
  return reinterpret_cast<PlatformFile>(static_cast<intptr_t>(fd) + 1);
}
static int ToFd(PlatformFile file) {
  return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}

// Per thread, so PlatformFileBusy answers for the caller's own last open.
static thread_local bool lastOpenBusy = false;

bool PlatformFileBusy() { return lastOpenBusy; }

PlatformFile PlatformFileOpen(const char* path, PlatformFileMode mode) {
  // Cleared first so an earlier busy failure does not carry over to this open.
  lastOpenBusy = false;
  char native[4096];
  if (!PlatformNativePath(path, native, sizeof native)) return nullptr;
  // The default covers a mode value outside the enum.
  int flags = O_WRONLY | O_CREAT;
  switch (mode) {
    case kFileRead: flags = O_RDONLY; break;
    case kFileCreateNew: flags = O_WRONLY | O_CREAT | O_EXCL; break;
    case kFileWriteExclusive: flags = O_WRONLY | O_CREAT; break;
    case kFileCreateAlways: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd = open(native, flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat info;
  // A directory can be opened for reading here, so it is refused to return plain files only.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  // Writers take the file alone, as the Windows build opens it without sharing.
  if (mode != kFileRead && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK, another holder's lock, counts as busy; any other flock error is a plain
    // failure.
    lastOpenBusy = errno == EWOULDBLOCK;
    close(fd);
    return nullptr;
  }
  return ToHandle(fd);
}

void PlatformFileClose(PlatformFile file) {
  if (file) close(ToFd(file));
}

int64_t PlatformFileRead(PlatformFile file, void* buffer, uint32_t size) {
  ssize_t done;
  do {
    // May return fewer bytes than asked, and 0 at end of file.
    done = read(ToFd(file), buffer, size);
  } while (done < 0 && errno == EINTR);
  return done;
}

int64_t PlatformFileWrite(PlatformFile file, const void* buffer, uint32_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  uint32_t written = 0;
  while (written < size) {
    // Partial writes continue from where they stopped; an error after some progress still returns
    // -1.
    ssize_t done = write(ToFd(file), bytes + written, size - written);
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    written += static_cast<uint32_t>(done);
  }
  return written;
}

int64_t PlatformFileSeek(PlatformFile file, int64_t offset, int origin) {
  // Any origin other than 0 or 1 is taken as the end.
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t result = lseek(ToFd(file), static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t PlatformFileSize(PlatformFile file) {
  struct stat info;
  if (fstat(ToFd(file), &info) != 0) return -1;
  return info.st_size;
}

bool PlatformFileDelete(const char* path) {
  char native[4096];
  return PlatformNativePath(path, native, sizeof native) && unlink(native) == 0;
}

}  // namespace LmLib
