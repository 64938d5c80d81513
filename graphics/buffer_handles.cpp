// The handle tables of vertex buffers, index buffers and mask screens.
#include "graphics/buffer_handles.h"

#include "core/handle_type.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"

namespace LmLib {

HandleTable VertexBufferTable;
HandleTable IndexBufferTable;
HandleTable MaskTable;

namespace {

// Deleter registered for the vertex buffer table: releases the device buffer, then frees the
// system-memory copy and clears the pointer, so a second call frees nothing twice.
int DeleteVertexBuffer(HandleHeader* header) {
  auto* record = reinterpret_cast<VertexBufferRecord*>(header);
  DevReleaseAndClear(record->buffer);
  if (record->systemCopy) TrackedFree(record->systemCopy);
  record->systemCopy = nullptr;
  return 0;
}

// Same steps as DeleteVertexBuffer, for index buffers.
int DeleteIndexBuffer(HandleHeader* header) {
  auto* record = reinterpret_cast<IndexBufferRecord*>(header);
  DevReleaseAndClear(record->buffer);
  if (record->systemCopy) TrackedFree(record->systemCopy);
  record->systemCopy = nullptr;
  return 0;
}

int DeleteMask(HandleHeader*) { return 0; }

// A table that was never made is skipped.
void Term(HandleTable* table) {
  if (table->initialised) HandleTableTerm(table);
}

}  // namespace

int InitBufferTables() {
  // Tables that are already made are skipped, so a repeated call makes only what is missing; when
  // the index table fails, the vertex table stays made.
  if (!VertexBufferTable.initialised &&
      HandleTableInitType(&VertexBufferTable, kHandleTypeVertexBuffer, sizeof(VertexBufferRecord),
                          nullptr, DeleteVertexBuffer) < 0)
    return -1;
  if (!IndexBufferTable.initialised &&
      HandleTableInitType(&IndexBufferTable, kHandleTypeIndexBuffer, sizeof(IndexBufferRecord),
                          nullptr, DeleteIndexBuffer) < 0)
    return -1;
  return 0;
}

void DeleteAllBuffers() {
  if (VertexBufferTable.initialised) HandleDeleteAll(&VertexBufferTable, nullptr);
  if (IndexBufferTable.initialised) HandleDeleteAll(&IndexBufferTable, nullptr);
}

// Ends the tables in the reverse order of their creation.
void TermBufferTables() {
  Term(&IndexBufferTable);
  Term(&VertexBufferTable);
}

// Started apart from the buffer tables; a second call returns 0 and does not make the table again.
int StartMaskTable() {
  if (MaskTable.initialised) return 0;
  return HandleTableInitType(&MaskTable, kHandleTypeMaskImage, sizeof(MaskRecord), nullptr,
                             DeleteMask);
}

void EndMaskTable() { Term(&MaskTable); }

}  // namespace LmLib
