// Files a game reads itself: a file handle owns one stream of the installed set, so a path is
// found exactly as LoadGraphic finds it (loose, or inside the archive named after a folder).
//
// Every call holds the file table's lock from the handle check to the end of the operation, so
// a handle closed by one thread while another reads it is refused, never used after its stream
// is gone. Lock order: file table, then the archive layer (as the table's delete callback has).
#include <cstdint>

#include "core/log.h"
#include "core/log_lines.h"
#include "file/file_handle.h"

namespace LmLib {

namespace {

// The record of a usable file handle with the table lock held, or null (lock not held) after
// logging the refusal under the caller's name.
FileHandleRecord* EnterFile(int handle, const char* caller) {
  if (FileHandleTable.initialised) {
    PlatformLockEnter(&FileHandleTable.lock);
    auto* record = HandleRecord<FileHandleRecord>(&FileHandleTable, handle);
    if (record != nullptr && record->stream != 0) return record;
    PlatformLockLeave(&FileHandleTable.lock);
  }
  LogAddFormat("%s に無効なファイルハンドル %d が渡されました", caller, handle);
  return nullptr;
}

void LeaveFile() { PlatformLockLeave(&FileHandleTable.lock); }

// The size by seeking to the end and back; −1 when the stream cannot tell it.
int64_t MeasureSize(StreamHandle stream) {
  if (StreamSeek(stream, 0, 2) != 0) return -1;
  const int end = StreamTell(stream);
  if (StreamSeek(stream, 0, 0) != 0) return -1;
  return end;
}

}  // namespace

int FileOpen(const char* path) {
  ClearLastError();
  if (path == nullptr) {
    LogAdd("FileOpen に無効なファイル名 (null) が渡されました\n");
    return -1;
  }
  if (!FileHandleTable.initialised) {
    LogAddFormat("ライブラリが初期化されていないのでファイル %s を開けません", path);
    return -1;
  }
  PlatformLockEnter(&FileHandleTable.lock);
  const int handle = HandleCreate(&FileHandleTable, -1);
  auto* record = HandleRecord<FileHandleRecord>(&FileHandleTable, handle);
  if (record == nullptr) {
    PlatformLockLeave(&FileHandleTable.lock);
    return -1;  // HandleCreate wrote why
  }
  // Read directly (no cache thread, not asynchronous): a game's reads return with their data.
  record->stream = StreamOpen(path, 0, 1, 0);
  record->size = record->stream != 0 ? MeasureSize(record->stream) : -1;
  if (record->size < 0) {
    HandleDelete(&FileHandleTable, handle);  // closes the stream when there is one
    PlatformLockLeave(&FileHandleTable.lock);
    LogAddFormat("右記のファイルのオープンに失敗しました：%s", path);
    return -1;
  }
  PlatformLockLeave(&FileHandleTable.lock);
  return handle;
}

int FileRead(void* buffer, int size, int handle) {
  ClearLastError();
  if (buffer == nullptr) {
    LogAdd("FileRead に無効な読み込み先 (null) が渡されました\n");
    return -1;
  }
  if (size < 0) {
    LogAddFormat("FileRead に無効なサイズ %d が渡されました", size);
    return -1;
  }
  FileHandleRecord* record = EnterFile(handle, "FileRead");
  if (record == nullptr) return -1;
  const size_t got =
      size == 0 ? 0 : StreamRead(buffer, 1, static_cast<size_t>(size), record->stream);
  LeaveFile();
  return static_cast<int>(got);
}

int FileSeek(int handle, long long offset, int origin) {
  ClearLastError();
  FileHandleRecord* record = EnterFile(handle, "FileSeek");
  if (record == nullptr) return -1;
  const int64_t size = record->size;
  int64_t base = 0;
  if (origin == 1) base = StreamTell(record->stream);
  if (origin == 2) base = size;
  // The offset is compared with the room on either side of the base, so no sum can overflow.
  const bool known = origin >= 0 && origin <= 2;
  const bool inside = known && base >= 0 && offset >= -base && offset <= size - base;
  const int result =
      inside && StreamSeek(record->stream, static_cast<int>(base + offset), 0) == 0 ? 0 : -1;
  LeaveFile();
  if (!known) {
    LogAddFormat("FileSeek の起点 %d は 0 (先頭) 1 (現在位置) 2 (終端) のどれでもありません",
                 origin);
  } else if (result != 0) {
    LogAddFormat(
        "FileSeek の移動先はファイルの外なので移動できません (起点 %d 移動量 %lld サイズ %lld)",
        origin, offset, static_cast<long long>(size));
  }
  return result;
}

long long FileTell(int handle) {
  ClearLastError();
  FileHandleRecord* record = EnterFile(handle, "FileTell");
  if (record == nullptr) return -1;
  const long long position = StreamTell(record->stream);
  LeaveFile();
  return position;
}

long long FileSize(int handle) {
  ClearLastError();
  FileHandleRecord* record = EnterFile(handle, "FileSize");
  if (record == nullptr) return -1;
  const long long size = record->size;
  LeaveFile();
  return size;
}

int FileClose(int handle) {
  ClearLastError();
  // The check and the delete under one lock: a second close of the same handle is refused.
  FileHandleRecord* record = EnterFile(handle, "FileClose");
  if (record == nullptr) return -1;
  const int result = HandleDelete(&FileHandleTable, handle);
  LeaveFile();
  return result;
}

}  // namespace LmLib
