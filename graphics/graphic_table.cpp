// The graphic handle table, deletion of a graphic and the device objects of all graphics
// around a device rebuild.
#include "core/handle_type.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/movie_hooks.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

HandleTable GraphicTable;

namespace {

void InitGraphicRecord(HandleHeader* header) {
  // -1 marks a graphic without a movie, which is what the delete and device-loss code test for.
  reinterpret_cast<GraphicRecord*>(header)->movie = -1;
}

int DeleteGraphicRecord(HandleHeader* header) {
  auto* g = reinterpret_cast<GraphicRecord*>(header);
  // The movie, draw-target role and software view are let go before the texture set.
  if (g->movie != -1 && MovieHooks.deleteMovie) MovieHooks.deleteMovie(g->movie);
  g->movie = -1;
  ForgetGraphicAsTarget(g->header.handle);
  if (MemImgIsValid(&g->softView)) MemImgRelease(&g->softView);
  if (TextureSet* set = g->textureSet) {
    for (int i = 0; i < set->tileCount; i++)
      if (set->tiles[i].texture && ((void*)set->tiles[i].texture == (void*)BoundTexture() ||
                                    (void*)set->tiles[i].texture == (void*)BoundBlendTexture())) {
        FlushVertexBatch(0);
        ForgetBoundTexture();
      }
    // The pointer is cleared before the set is released, so the record never points at a freed
    // set.
    g->textureSet = nullptr;
    ReleaseTextureSet(set);
  }
  // With no source and no shareFrom, this call only drops the restore record.
  SetRestoreSource(0, g->header.handle, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, -1);
  // The caller's flag is set to 1 so it can tell the graphic is gone.
  if (g->deleteNotify) *g->deleteNotify = 1;
  return 0;
}

template <typename F>
void ForEachGraphic(F f) {
  // An uninitialised or empty table is skipped, and empty slots between the lowest and highest
  // index are passed over.
  if (!GraphicTable.initialised || GraphicTable.count == 0) return;
  for (int i = GraphicTable.lowestIndex; i <= GraphicTable.highestIndex; i++)
    if (HandleHeader* h = GraphicTable.slots[i]) f(reinterpret_cast<GraphicRecord*>(h));
}

}  // namespace

int InitGraphicTable() {
  if (GraphicTable.initialised) return 0;
  return HandleTableInitType(&GraphicTable, kHandleTypeGraphic, sizeof(GraphicRecord),
                             InitGraphicRecord, DeleteGraphicRecord);
}

int TermGraphicTable() {
  if (!GraphicTable.initialised) return 0;
  HandleTableTerm(&GraphicTable);
  // The staging pool is freed only after every graphic is deleted.
  FreeStagingPool();
  return 0;
}

int DeleteGraphic(int handle) {
  ClearLastError();
  return HandleDelete(&GraphicTable, handle);
}

int GetGraphicSize(int handle, int* width, int* height) {
  ClearLastError();
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  if (width) *width = g->width;
  if (height) *height = g->height;
  return 0;
}

void ReleaseDeviceTextures() {
  ReleaseStagingTextures();
  ForEachGraphic([](GraphicRecord* g) {
    // Only the device objects go; the records and restore sources stay for the rebuild.
    if (g->textureSet) ReleaseTileObjects(g->textureSet);
    if (g->movie != -1 && MovieHooks.surfaceLost) MovieHooks.surfaceLost(g->movie);
  });
  ForgetBoundTexture();
}

void RecreateDeviceTextures() {
  RecreateStagingTextures();
  ForEachGraphic([](GraphicRecord* g) {
    // Device objects are made again here, but no pixels are put back.
    if (g->textureSet) CreateTileTextures(g->textureSet);
  });
}

}  // namespace LmLib
