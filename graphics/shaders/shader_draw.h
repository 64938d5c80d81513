#pragma once
// 2D drawing through the base shaders: the device gets the same pixels as from the
// fixed-function stages, with the vertex batch unchanged.
#include <cstdint>

#include "graphics/device/d3d_types.h"

namespace LmLib {

// Registers of the base shaders (set 0).
constexpr int kBaseVsViewportRegister = 1;  // vertex float c1
constexpr int kBasePsTextureRegister = 1;   // pixel float c1: channels taken from the texture
constexpr int kBasePsDiffuseRegister = 2;  // pixel float c2: channels taken from the diffuse colour
constexpr int kTextureFactorRegister = 5;  // pixel float c5

extern int BaseShadersBound;

// Called by the 2D draw settings: binds the base shaders when shaders are in use and the draw
// needs no second texture (returns 1), else unbinds them if they were bound (returns 0).
int BindBaseShadersFor2D();
// The pixel shader of the pending stage setup (its 2D variant, else the base pixel shader with
// its channel selection), and the texture factor.
void UpdateBaseShaderStages();
// The pixel shader the device has for 2D drawing (null while the base shaders are not bound).
DevPixelShader* BoundBase2DPixelShader();
// The vertex format the batch is sent with: pre-transformed positions are read as plain ones
// while the base vertex shader maps them.
uint32_t BaseShaderFvf(uint32_t fvf);
// The device binding is unknown (new device, or other shaders were bound).
void ForgetBaseShaderBinding();

}  // namespace LmLib
