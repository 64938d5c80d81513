// Queueing a load for a handle so that the handle is marked as loading before any worker can
// run (and end) the load.
#include "core/handle.h"
#include "file/async_loader.h"

namespace LmLib {

int AsyncLoadQueue(AsyncRequest* request, HandleTable* table, int handle) {
  if (request == nullptr) return -1;
  const int index = AsyncRequestAddHeld(request);
  if (index < 0) {
    AsyncRequestFree(request);
    return -1;
  }
  if (HandleAsyncBegin(table, handle, index) != 0) {
    AsyncRequestRemove(index, 0);  // still held: no worker has it
    return -1;
  }
  return AsyncRequestRelease(index);
}

}  // namespace LmLib
