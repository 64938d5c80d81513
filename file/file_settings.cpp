// The file settings a game changes: the archive key, extension and search order, archives on
// or off, and loading on the loading threads.
#include <cstring>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "core/log.h"
#include "core/log_lines.h"
#include "core/text.h"
#include "file/archive_layer.h"
#include "file/async_loader.h"
#include "file/stream.h"

namespace LmLib {

int SetArchiveKey(const char* key) {
  ClearLastError();
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  // Only the first 12 bytes of a key make the archive key, so a copy cut at the buffer's end
  // opens exactly the archives the whole key would.
  const bool keyed = key != nullptr && key[0] != 0;
  TextCopyBounded(ArchiveKeyString, keyed ? key : "",
                  static_cast<int>(sizeof(ArchiveKeyString)) - 1);
  UseArchiveKey = keyed ? 1 : 0;
  // An archive stays open once read; without this, one opened before the change would go on
  // being read with the old key. Archives with files still open keep theirs until those close.
  SweepArchives();
  ResetArchiveMapping();
  PlatformLockLeave(lock);
  return 0;
}

int SetArchiveExtension(const char* extension) {
  ClearLastError();
  const size_t length = extension != nullptr ? strlen(extension) : 0;
  if (length == 0 || length >= sizeof(ArchiveExtension) ||
      strpbrk(extension, "\\/:*?\"<>|") != nullptr) {
    LogAddFormat("SetArchiveExtension に無効な拡張子 %s が渡されました",
                 extension != nullptr ? extension : "(null)");
    return -1;
  }
  PlatformLock* lock = ArchiveLayerLock();
  PlatformLockEnter(lock);
  memcpy(ArchiveExtension, extension, length + 1);
  // The remembered mapping names an archive with the old extension.
  ResetArchiveMapping();
  PlatformLockLeave(lock);
  return 0;
}

int SetLooseFilesFirst(int flag) {
  ClearLastError();
  LooseFilesFirst = flag != 0 ? 1 : 0;
  return 0;
}

int SetUseArchives(int flag) {
  ClearLastError();
  // The stream set is chosen once by InitLibrary; swapping it under open files would hand
  // their handles to a set that never gave them out.
  if (LibraryInitialised || LibraryStarting) {
    LogAdd("SetUseArchives はライブラリの初期化後には変更できません\n");
    return -1;
  }
  UseArchives = flag != 0 ? 1 : 0;
  return 0;
}

int SetAsyncLoad(int flag) {
  ClearLastError();
  AsyncLoadSetting = flag != 0 ? 1 : 0;
  return 0;
}

}  // namespace LmLib
