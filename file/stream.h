#pragma once
// The installed table of stream operations every file access goes through, the read tables the
// loaders use on an opened source, memory streams and the find record.
//
// A stream handle is whatever the installed set gives out; 0 means failure. The native set uses
// the address of its file record, the archive-aware set a slot number with the top four bits set,
// so the handle is pointer-sized (32 bits in the product, 64 on a 64-bit host).
#include <cstddef>
#include <cstdint>

#include "core/date_time.h"

namespace LmLib {

using StreamHandle = uintptr_t;
// A directory search: −1 on failure.
using FindHandle = intptr_t;

struct FindFileInfo {
  char name[260];  // file name without folder, zero-terminated
  int isDirectory;
  uint32_t sizeLow;
  uint32_t sizeHigh;
  DateTimeRecord created;      // local time
  DateTimeRecord lastWritten;  // local time
};

// Twelve operations, in this order; the table is copied whole.
struct StreamFunctions {
  // path, use cache, unused (callers pass 1 or 0), asynchronous → handle, 0 on failure
  StreamHandle (*open)(const char* path, int useCache, int unused, int async);
  int (*close)(StreamHandle handle);
  int (*tell)(StreamHandle handle);
  // origin: 0 start, 1 current, 2 end → 0, −1 on failure
  int (*seek)(StreamHandle handle, int offset, int origin);
  // → number of whole elements read
  size_t (*read)(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
  int (*eof)(StreamHandle handle);     // −1 when the end-of-file flag is set
  int (*isIdle)(StreamHandle handle);  // 1 when no asynchronous operation is pending
  int (*changeDirectory)(const char* path);
  int (*getDirectory)(char* buffer);                                 // buffer of at least 260 bytes
  FindHandle (*findFirst)(const char* pattern, FindFileInfo* info);  // info may be null
  int (*findNext)(FindHandle search, FindFileInfo* info);            // −1: no more matches
  int (*findClose)(FindHandle search);
};

// Copies a table into the installed one; null installs the default set (archive-aware when
// UseArchives is on, native otherwise). Returns 0.
int SetStreamFunctions(const StreamFunctions* functions);
// The installed table (read it, do not keep pointers into it across SetStreamFunctions).
extern StreamFunctions InstalledStreamFunctions;
// 1 (default): the default set serves paths from LMA archives as well as from the disk.
extern int UseArchives;

// Thin forwarders to the installed table.
StreamHandle StreamOpen(const char* path, int useCache, int unused, int async);
int StreamClose(StreamHandle handle);
int StreamTell(StreamHandle handle);
int StreamSeek(StreamHandle handle, int offset, int origin);
size_t StreamRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
int StreamEof(StreamHandle handle);
int StreamIsIdle(StreamHandle handle);
int StreamChangeDirectory(const char* path);
int StreamGetDirectory(char* buffer);
FindHandle StreamFindFirst(const char* pattern, FindFileInfo* info);
int StreamFindNext(FindHandle search, FindFileInfo* info);
int StreamFindClose(FindHandle search);

// The six operations a loader uses on an already opened source, in this order.
struct StreamReadOps {
  int (*tell)(StreamHandle handle);
  int (*seek)(StreamHandle handle, int offset, int origin);
  size_t (*read)(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
  int (*eof)(StreamHandle handle);
  int (*isIdle)(StreamHandle handle);
  int (*close)(StreamHandle handle);
};

// What a loader receives: the operations followed by the handle.
struct StreamSource {
  StreamReadOps ops;
  StreamHandle handle;
};

// Forward to the installed StreamFunctions; filled by FileHandlesStart (and on first use).
extern StreamReadOps FileStreamReadOps;
// Work on a MemoryStream (the handle is its address); filled by FileHandlesStart (and on first
// use).
extern StreamReadOps MemoryStreamReadOps;

struct MemoryStream {
  const void* data;
  int size;
  int position;
  int eof;
};

// The record comes from TrackedAlloc; MemoryStreamClose frees it. Null on failure.
MemoryStream* OpenMemoryStream(const void* data, int size);
int MemoryStreamTell(StreamHandle handle);
int MemoryStreamSeek(StreamHandle handle, int offset, int origin);
size_t MemoryStreamRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
int MemoryStreamEof(StreamHandle handle);
int MemoryStreamIsIdle(StreamHandle handle);
int MemoryStreamClose(StreamHandle handle);

// Convenience for loaders: a source over the installed functions or over a memory stream.
// MakeMemoryStreamSource returns −1 when the record cannot be allocated.
void MakeFileStreamSource(StreamSource* source, StreamHandle handle);
int MakeMemoryStreamSource(StreamSource* source, const void* data, int size);

}  // namespace LmLib
