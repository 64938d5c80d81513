#pragma once
// The handle type of files: a handle that owns one open stream of the installed set.
#include <cstdint>

#include "core/handle.h"
#include "file/stream.h"

namespace LmLib {

struct FileHandleRecord {
  HandleHeader header;
  StreamHandle stream;
  // Taken once at open: every seek is checked against it, and the stream set has no size call.
  int64_t size;
};

extern HandleTable FileHandleTable;

// Creates the table (type 0x44000000, 32768 handles, "ファイル") and fills FileStreamReadOps and
// MemoryStreamReadOps. 0, or −1 when already started.
int FileHandlesStart();
// Deletes every file handle (closing its stream) and the table. 0, or −1 when not started.
int FileHandlesEnd();

}  // namespace LmLib
