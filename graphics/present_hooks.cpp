// Plugs the graphic handles, the draw state and the draw screens into the graphics start-up.
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/mask_screen.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

namespace {

int CreateTypes() { return InitGraphicTable(); }
void DeleteTypes() {
  TermGraphicTable();
  EndDrawState();
}
// Graphics go before the device does, so their textures are released while it lives.
void ReleaseHandles() {
  PresentKillFrontTimer();
  if (GraphicTable.initialised) HandleDeleteAll(&GraphicTable, nullptr);
  FreeStagingPool();
  FlushVertexBatch(0);
}
void Flush() { FlushVertexBatch(0); }
void Unbind(int index) { BindRenderTarget(index, -1); }

}  // namespace

void InstallDrawingHooks() {
  GraphicsHooksRecord& h = GraphicsHooks;
  h.createHandleTypes = CreateTypes;
  h.deleteHandleTypes = DeleteTypes;
  h.releaseHandles = ReleaseHandles;
  h.prepareDeviceScreens = PrepareDeviceScreens;
  h.startDrawState = StartDrawState;
  h.reapplyDeviceState = ReapplyDeviceState;
  h.flushVertexBatch = Flush;
  h.setDrawTargetAgain = SetDrawTargetAgain;
  h.unbindRenderTarget = Unbind;
  h.startMasks = StartMaskTable;
  h.endMasks = EndMaskTable;
}

}  // namespace LmLib
