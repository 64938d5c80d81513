// The vertex batch: one system-memory buffer per vertex kind, flushed as one DrawPrimitiveUP.
#include "graphics/vertex_batch.h"

#include <cstring>

#include "core/memory.h"
#include "file/main_thread_calls.h"
#include "graphics/batch_hooks.h"
#include "graphics/device/device_ops.h"
#include "graphics/render_state.h"
#include "graphics/present_link.h"
#include "graphics/shaders/shader_draw.h"

namespace LmLib {

// The single batch every caller writes into. Its buffers stay null until AllocVertexBatch runs,
// and FlushVertexBatch and PresetVertexBatch return early while buffers[0] is null.
VertexBatchRecord VertexBatch;
BatchHooksRecord BatchHooks = {nullptr};
// Counts only the flushes that reached DevDrawPrimitiveUP with at least one primitive. Flushes
// that drop vertices or have nothing to draw are not counted.
int BatchDrawCalls = 0;

namespace {

// Large enough that 10,000 sprites of one texture go out in two draw calls: a batch ends on a
// state or texture change, and a full buffer should be rare. Every kind's capacity stays far
// below the primitive count that even old devices accept in one call (65,535).
constexpr uint32_t kBufferBytes = 1u << 20;

// The three 2D types each get their own buffer, indexed by type. Every 3D type shares buffer 3, so
// kind 1 with type 0 gives 3, and kind 0 with type 2 gives 2.
int BufferIndex(int kind, int type) { return kind == 1 ? 3 : type; }

// Runs on the main thread and passes 0, so this second call draws instead of forwarding again.
int RunFlush(MainThreadCall*) { return FlushVertexBatch(0); }

}  // namespace

// Vertices that fit in one 1 MiB buffer. The 28-byte one-texture 2D vertex gives 1048576 / 28 =
// 37449. A stride of 0, from a 3D type other than 0 or 1, gives a capacity of 0.
int BatchCapacity(int kind, int type) {
  int stride = BatchStride(kind, type);
  return stride ? (int)(kBufferBytes / (uint32_t)stride) : 0;
}

// The 2D strides match the static_assert sizes in the header. Any 2D type other than 0 or 1 falls
// through to the 40-byte two-texture layout.
int BatchStride(int kind, int type) {
  if (kind == 1) return type == 0 ? 16 : type == 1 ? 24 : 0;
  return type == 0 ? 20 : type == 1 ? 28 : 40;
}

uint32_t BatchFvf(int kind, int type) {
  if (kind == 1) return type == 0 ? kFvf3D : type == 1 ? kFvf3DTex : 0;
  return type == 0 ? kFvf2D : type == 1 ? kFvf2DTex : kFvf2DTex2;
}

// A second call while buffers exist returns 0 and leaves the batch as it is. One zeroed 4 MiB
// block holds the four buffers back to back, so buffers[0] is the only pointer FreeVertexBatch has
// to free.
int AllocVertexBatch() {
  if (VertexBatch.buffers[0]) return 0;
  auto* block = static_cast<unsigned char*>(TrackedAllocZeroed(kBufferBytes * 4, "", 0));
  if (!block) return -1;
  for (int i = 0; i < 4; i++) VertexBatch.buffers[i] = block + (size_t)i * kBufferBytes;
  VertexBatch.kind = 0;
  VertexBatch.type = kVertexOneTexture;
  VertexBatch.primitive = kPrimTriangleList;
  VertexBatch.count = 0;
  VertexBatch.write = VertexBatch.buffers[kVertexOneTexture];
  PresetVertexBatch();
  return 0;
}

// The memset leaves buffers[0] null, which AllocVertexBatch and FlushVertexBatch read as not
// allocated.
void FreeVertexBatch() {
  if (VertexBatch.buffers[0]) TrackedFree(VertexBatch.buffers[0]);
  memset(&VertexBatch, 0, sizeof(VertexBatch));
}

// Writes z = 0 and rhw = 1 into every slot of the three 2D buffers, so writers only have to fill
// position, colour and texture coordinates. The 3D buffer keeps its zeroes.
void PresetVertexBatch() {
  if (!VertexBatch.buffers[0]) return;
  auto* a = reinterpret_cast<Vertex2D*>(VertexBatch.buffers[0]);
  for (int i = 0; i < BatchCapacity(0, 0); i++) a[i].z = 0, a[i].rhw = 1.0f;
  auto* b = reinterpret_cast<Vertex2DTex*>(VertexBatch.buffers[1]);
  for (int i = 0; i < BatchCapacity(0, 1); i++) b[i].z = 0, b[i].rhw = 1.0f;
  auto* c = reinterpret_cast<Vertex2DTex2*>(VertexBatch.buffers[2]);
  for (int i = 0; i < BatchCapacity(0, 2); i++) {
    c[i].z = 0;
    c[i].rhw = 1.0f;
    c[i].specular = 0xFFFFFFFFu;
  }
}

// Returns early only when the batch is already 2D with this type. Otherwise it flushes first,
// because vertices already written in the old stride must not be drawn with the new one. The kind
// is kept, so in 3D the write pointer stays on buffer 3.
void SelectVertexType(int type) {
  if (VertexBatch.type == type && VertexBatch.kind == 0) return;
  FlushVertexBatch(0);
  VertexBatch.type = type;
  VertexBatch.write = VertexBatch.buffers[BufferIndex(VertexBatch.kind, type)];
}

void ReserveBatchRoom(int n) {
  VertexBatchRecord& b = VertexBatch;
  // Flushes and resets to a 2D triangle list when the batch is 3D, holds another primitive, or
  // would reach capacity. For example, one-texture vertices with count 37447 and n = 6 give 37453
  // ≥ 37449.
  if (b.kind == 1 || b.primitive != kPrimTriangleList || b.count + n >= BatchCapacity(0, b.type)) {
    FlushVertexBatch(0);
    b.kind = 0;
    b.primitive = kPrimTriangleList;
    b.write = b.buffers[BufferIndex(0, b.type)];
  }
}

int FlushVertexBatch(int fromOtherThread) {
  // When a caller passes a nonzero flag from an async worker, the flush is handed to the main
  // thread and that call's result is returned.
  if (fromOtherThread && OnAsyncWorker()) {
    MainThreadCall call = {RunFlush, 0, 0};
    return CallOnMainThread(&call);
  }
  VertexBatchRecord& b = VertexBatch;
  if (!b.buffers[0]) return 0;
  unsigned char* start = b.buffers[BufferIndex(b.kind, b.type)];
  if (b.count == 0) {
    b.write = start;
    return 0;
  }
  // While drawing is stopped or no device exists, pending vertices are dropped: count and write
  // are still reset below.
  if (!PresentDrawingStopped() && DeviceState.device) {
    if (BatchHooks.beforeFlush) BatchHooks.beforeFlush();
    BeginSceneOnce();
    int n = b.count, prims;
    // Case 4 (kPrimTriangleList) uses three vertices per primitive, so 9 vertices give 3
    // triangles. Cases 5 and 6 give n − 2, case 3 gives n − 1, case 2 gives n / 2 and case 1 gives
    // n. Unknown values give 0 and nothing is drawn.
    switch (b.primitive) {
      case 1: prims = n; break;
      case 2: prims = n / 2; break;
      case 3: prims = n - 1; break;
      case 4: prims = n / 3; break;
      case 5:
      case 6: prims = n - 2; break;
      default: prims = 0; break;
    }
    SetFvfCached(BaseShaderFvf(BatchFvf(b.kind, b.type)));
    if (prims > 0) {
      DevDrawPrimitiveUP((uint32_t)b.primitive, (uint32_t)prims, start,
                         (uint32_t)BatchStride(b.kind, b.type));
      BatchDrawCalls++;
    }
  }
  b.count = 0;
  b.write = start;
  return 0;
}

}  // namespace LmLib
