// The installed stream table and its forwarders.
#include "file/stream.h"

#include "file/archive_layer.h"
#include "file/native_stream.h"

namespace LmLib {

// Zero-filled until something is installed; a null open pointer is how Installed tells that
// nothing has been.
StreamFunctions InstalledStreamFunctions = {};
int UseArchives = 1;

// The table is copied by value, so the caller's table need not outlive the call. UseArchives is
// read only here, so changing it has no effect until this is called again with null.
int SetStreamFunctions(const StreamFunctions* functions) {
  if (functions != nullptr) {
    InstalledStreamFunctions = *functions;
  } else if (UseArchives) {
    InstalledStreamFunctions = ArchiveAwareStreamFunctions;
  } else {
    InstalledStreamFunctions = NativeStreamFunctions;
  }
  return 0;
}

// Before InitLibrary has installed anything, the forwarders fall back to the default set, so a
// tool or test that never starts the library still reads files.
static const StreamFunctions& Installed() {
  // The first forwarder call on an empty table installs the default set.
  if (InstalledStreamFunctions.open == nullptr) SetStreamFunctions(nullptr);
  return InstalledStreamFunctions;
}

// Every forwarder reads the table afresh, so a handle opened under one table goes to whichever
// table is installed at the time of the call.
StreamHandle StreamOpen(const char* path, int useCache, int unused, int async) {
  return Installed().open(path, useCache, unused, async);
}
int StreamClose(StreamHandle handle) { return Installed().close(handle); }
int StreamTell(StreamHandle handle) { return Installed().tell(handle); }
int StreamSeek(StreamHandle handle, int offset, int origin) {
  return Installed().seek(handle, offset, origin);
}
size_t StreamRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle) {
  return Installed().read(buffer, elementSize, count, handle);
}
int StreamEof(StreamHandle handle) { return Installed().eof(handle); }
int StreamIsIdle(StreamHandle handle) { return Installed().isIdle(handle); }
int StreamChangeDirectory(const char* path) { return Installed().changeDirectory(path); }
int StreamGetDirectory(char* buffer) { return Installed().getDirectory(buffer); }
FindHandle StreamFindFirst(const char* pattern, FindFileInfo* info) {
  return Installed().findFirst(pattern, info);
}
int StreamFindNext(FindHandle search, FindFileInfo* info) {
  return Installed().findNext(search, info);
}
int StreamFindClose(FindHandle search) { return Installed().findClose(search); }

// These entries are the forwarders themselves, so a file source always follows the currently
// installed table.
StreamReadOps FileStreamReadOps = {StreamTell, StreamSeek,   StreamRead,
                                   StreamEof,  StreamIsIdle, StreamClose};
StreamReadOps MemoryStreamReadOps = {MemoryStreamTell, MemoryStreamSeek,   MemoryStreamRead,
                                     MemoryStreamEof,  MemoryStreamIsIdle, MemoryStreamClose};

void MakeFileStreamSource(StreamSource* source, StreamHandle handle) {
  source->ops = FileStreamReadOps;
  source->handle = handle;
}

// On allocation failure, source is left untouched and -1 is returned.
int MakeMemoryStreamSource(StreamSource* source, const void* data, int size) {
  MemoryStream* stream = OpenMemoryStream(data, size);
  if (stream == nullptr) return -1;
  source->ops = MemoryStreamReadOps;
  source->handle = reinterpret_cast<StreamHandle>(stream);
  return 0;
}

}  // namespace LmLib
