#pragma once
// Vertex-buffer, index-buffer and mask-screen handles. No operation of this build makes one
// yet; the types exist from graphics start-up to its end so that such handles are checked and
// freed like every other kind.
#include "core/handle.h"
#include "graphics/device/d3d_types.h"

namespace LmLib {

// A device buffer with the system-memory copy it is refilled from after a device rebuild.
struct VertexBufferRecord {
  HandleHeader header;
  DevVertexBuffer* buffer;
  void* systemCopy;
};
struct IndexBufferRecord {
  HandleHeader header;
  DevIndexBuffer* buffer;
  void* systemCopy;
};
// Mask screens hold nothing of their own in this build.
struct MaskRecord {
  HandleHeader header;
};

extern HandleTable VertexBufferTable;
extern HandleTable IndexBufferTable;
extern HandleTable MaskTable;

// 0, or -1 when a table cannot be made.
int InitBufferTables();
// Deletes every buffer handle (their device objects go while the device still exists).
void DeleteAllBuffers();
void TermBufferTables();
int StartMaskTable();
void EndMaskTable();

}  // namespace LmLib
