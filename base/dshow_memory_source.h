#pragma once
// A source filter over a block of memory: one output pin of the stream type that lets the
// downstream parser read the block through the asynchronous reader interface, as the
// framework's own file source does for files. The memory stays the caller's and must outlive
// the filter's use in a running graph. Windows build only.
#include "base/dshow_platform.h"

namespace LmLib {

// A new source (one reference) over `size` bytes at `data`; `subtype` is the stream subtype it
// announces (GUID_NULL lets any parser try). Null when it cannot be made.
IBaseFilter* CreateMemorySourceFilter(const void* data, LONGLONG size, const GUID& subtype);

}  // namespace LmLib
