// File handles: each owns a stream and closes it when deleted.
#include "file/file_handle.h"

#include "core/handle_type.h"

namespace LmLib {

HandleTable FileHandleTable;
static int fileHandlesStarted = 0;

// Delete callback of the table: closes the record's stream and zeroes it, so a record reached
// after deletion has stream 0 and EnterFile refuses it.
static int DeleteFileHandle(HandleHeader* header) {
  FileHandleRecord* record = reinterpret_cast<FileHandleRecord*>(header);
  if (record->stream != 0) StreamClose(record->stream);
  record->stream = 0;
  return 0;
}

int FileHandlesStart() {
  // A second start is refused, leaving the running table untouched.
  if (fileHandlesStarted) return -1;
  if (HandleTableInitType(&FileHandleTable, kHandleTypeFile, sizeof(FileHandleRecord), nullptr,
                          DeleteFileHandle) != 0) {
    return -1;
  }
  FileStreamReadOps = {StreamTell, StreamSeek, StreamRead, StreamEof, StreamIsIdle, StreamClose};
  MemoryStreamReadOps = {MemoryStreamTell, MemoryStreamSeek,   MemoryStreamRead,
                         MemoryStreamEof,  MemoryStreamIsIdle, MemoryStreamClose};
  // Set only after the table exists and the read ops are filled, so a failed start leaves the flag
  // clear and can be tried again.
  fileHandlesStarted = 1;
  return 0;
}

int FileHandlesEnd() {
  if (!fileHandlesStarted) return -1;
  HandleTableTerm(&FileHandleTable);
  fileHandlesStarted = 0;
  return 0;
}

}  // namespace LmLib
