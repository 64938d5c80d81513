// LoadGraphic on the loading threads: the file is read and decoded on a worker; everything
// that touches the device (texture creation, upload, deletion) runs on the main thread.
#include <cstring>

#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "file/path.h"
#include "graphics/graphic_record.h"

namespace LmLib {

namespace {

// call is the first member so that the MainThreadCall pointer can be cast back to the whole
// record.
struct CreateCall {
  MainThreadCall call;
  GraphicLoadRequest* request;
  BaseImage* image;
  BaseImage* alpha;
};

// Runs on the main thread. On success, the file and memory sources are recorded with the graphic
// through SetRestoreSource.
int RunCreate(MainThreadCall* call) {
  auto* c = reinterpret_cast<CreateCall*>(call);
  GraphicLoadRequest* r = c->request;
  int result = CreateGraphicFromImages(&r->settings, r->reuse, r->handle, c->image, c->alpha);
  if (result == 0)
    SetRestoreSource(r->settings.keepNoRestoreSource, r->handle, r->fileName, r->memory,
                     r->memorySize, r->alphaMemory, r->alphaMemorySize, nullptr, nullptr, r->mirror,
                     -1);
  return result;
}

struct DeleteCall {
  MainThreadCall call;
  int handle;
};

int RunDelete(MainThreadCall* call) {
  return HandleDelete(&GraphicTable, reinterpret_cast<DeleteCall*>(call)->handle);
}

// With q null, it only adds up the size needed; QueueGraphicLoad uses that to allocate. The order
// of fields must match the unpacking in LoadOnWorker.
int Pack(AsyncRequest* q, int* offset, const GraphicLoadRequest* r, const char* path) {
  if (PackBlock(q, offset, &r->loader, (int)sizeof(r->loader)) < 0) return -1;
  if (PackBlock(q, offset, &r->settings, (int)sizeof(r->settings)) < 0) return -1;
  if (PackInt(q, offset, r->handle) < 0 || PackInt(q, offset, r->mirror) < 0) return -1;
  return PackText(q, offset, path);
}

// The handle's asynchronous state ends before any failure handling. A failed load's handle is then
// deleted through the main thread, because deletion touches the device.
void LoadOnWorker(AsyncRequest* q) {
  GraphicLoadRequest r;
  memset(&r, 0, sizeof(r));
  int offset = 0;
  UnpackBlockInto(q, &offset, &r.loader, (int)sizeof(r.loader));
  UnpackBlockInto(q, &offset, &r.settings, (int)sizeof(r.settings));
  r.handle = UnpackInt(q, &offset);
  r.mirror = UnpackInt(q, &offset);
  r.fileName = UnpackText(q, &offset);
  int result = r.fileName ? LoadGraphicBody(&r) : -1;
  HandleAsyncEnd(&GraphicTable, r.handle);
  if (result < 0) {
    DeleteCall d = {{RunDelete, 0, 0}, r.handle};
    CallOnMainThread(&d.call);
  }
}

}  // namespace

int CreateGraphicOnMainThread(GraphicLoadRequest* r, BaseImage* image, BaseImage* alpha) {
  CreateCall c = {{RunCreate, 0, 0}, r, image, alpha};
  return CallOnMainThread(&c.call);
}

int QueueGraphicLoad(GraphicLoadRequest* r) {
  // The path is made absolute before queuing.
  char path[260];
  if (MakeAbsolutePath(r->fileName, path, nullptr) < 0) return -1;
  int size = 0;
  if (Pack(nullptr, &size, r, path) < 0) return -1;
  AsyncRequest* q = AsyncRequestAlloc(size);
  if (!q) return -1;
  int offset = 0;
  if (Pack(q, &offset, r, path) < 0) {
    AsyncRequestFree(q);
    return -1;
  }
  q->callback = LoadOnWorker;
  // On failure the request is freed; the caller deletes the handle.
  return AsyncLoadQueue(q, &GraphicTable, r->handle);
}

}  // namespace LmLib
