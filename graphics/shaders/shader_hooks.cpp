// The graphics start-up seams this part answers.
#include "graphics/shaders/shader_hooks.h"

#include "graphics/graphics_settings.h"
#include "graphics/shaders/filters.h"
#include "graphics/shaders/max_brightness.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/shaders/shader_objects.h"
#include "graphics/shaders/shader_packs.h"

namespace LmLib {

namespace {

// The functions that were in the handle-type slots before, called by the wrappers so that the
// earlier handle types are still created and deleted.
int (*ChainedCreateTypes)();
void (*ChainedDeleteTypes)();

int CreateTypes() {
  // The chained types are created first, and a negative result from them is returned without
  // creating the shader table.
  int r = ChainedCreateTypes ? ChainedCreateTypes() : 0;
  if (r < 0) return r;
  return InitShaderTable() < 0 ? -1 : 0;
}

// Deletion runs in the reverse order of creation: the shader table first, then the chained types.
void DeleteTypes() {
  TermShaderTable();
  if (ChainedDeleteTypes) ChainedDeleteTypes();
}

// The sets start empty with set 0 alone selected, before the device exists.
void StartConstantSets(int) {
  ClearShaderConstantSets();
  SelectShaderConstantSets(1);
}

int LoadPacks() { return LoadShaderPacks() ? 0 : -1; }

void Release() {
  ReleaseShaders();
  ForgetBaseShaderBinding();
}

}  // namespace

void InstallShaderHooks() {
  GraphicsHooksRecord& h = GraphicsHooks;
  // The comparison stops a second call from chaining the wrapper to itself, which would make it
  // call itself without end. The other slots are simply overwritten.
  if (h.createHandleTypes != CreateTypes) {
    ChainedCreateTypes = h.createHandleTypes;
    h.createHandleTypes = CreateTypes;
  }
  if (h.deleteHandleTypes != DeleteTypes) {
    ChainedDeleteTypes = h.deleteHandleTypes;
    h.deleteHandleTypes = DeleteTypes;
  }
  h.selectShaderConstantSets = StartConstantSets;
  h.loadShaderPacks = LoadPacks;
  h.createBaseShaders = CreateBaseShaders;
  h.releaseShaders = Release;
  h.writeShaderDefaults = WriteShaderDefaults;
  h.createMaxBrightnessTable = CreateMaxBrightnessTable;
  h.freeShaderPackBuffers = FreeShaderPackBuffers;
  h.runFilterSelfTest = RunFilterSelfTest;
}

}  // namespace LmLib
