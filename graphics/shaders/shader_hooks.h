#pragma once
// Plugs the shader packs, shader objects, constant sets, colour table and filter self-test into
// the graphics start-up and shut-down.
namespace LmLib {

// Call after InstallDrawingHooks: the handle-type slots are chained to the ones it filled.
void InstallShaderHooks();

}  // namespace LmLib
