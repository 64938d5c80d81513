/*
 * Wraps every LM_DEVICE_OPS entry in an inline Dev-prefixed function that calls the slot of the
 * same name in ActiveDeviceBackend. Calls on the Direct3D object, the device, the swap chain and
 * DirectDraw take their first argument from the matching DeviceState field, so callers pass only
 * the remaining parameters. Win32, query and resource calls pass every argument through unchanged.
 * The field is read at each call, so the right object must be in DeviceState before any call of
 * its group, and ActiveDeviceBackend must be set before any call at all. Results come straight
 * back from the backend.
 */
#pragma once
// The forwarding operations: one per platform call, each made on the library's global object
// (DeviceState) through the backend in use. Resource calls take the resource.
#include "graphics/device/device_backend.h"
#include "graphics/device/device_state.h"

namespace LmLib {

// Win32 wrappers use no DeviceState field. DevLoadLibrary and DevChangeDisplaySettings drop the A
// suffix of the slot they call. The module returned here is what DevGetProcAddress and
// DevFreeLibrary take.
inline DevModule* DevLoadLibrary(const char* name) {
  return ActiveDeviceBackend->LoadLibraryA(name);
}
inline int DevFreeLibrary(DevModule* module) { return ActiveDeviceBackend->FreeLibrary(module); }
// The void* result has the same type as the entry parameter of DevDirect3DCreate9 and
// DevDirect3DCreate9Ex, so an address looked up here can be handed straight to either of them.
inline void* DevGetProcAddress(DevModule* module, const char* name) {
  return ActiveDeviceBackend->GetProcAddress(module, name);
}
// Returns the object itself, whereas the Ex variant below reports a DevResult and writes the
// object through out. Neither wrapper stores the object, so the caller must assign
// DeviceState.direct3D or DeviceState.direct3DEx before the adapter queries and device creation
// can use it.
inline DevDirect3D* DevDirect3DCreate9(void* entry, uint32_t sdkVersion) {
  return ActiveDeviceBackend->Direct3DCreate9(entry, sdkVersion);
}
inline DevResult DevDirect3DCreate9Ex(void* entry, uint32_t sdkVersion, DevDirect3D** out) {
  return ActiveDeviceBackend->Direct3DCreate9Ex(entry, sdkVersion, out);
}
inline DevResult DevCoCreateDirectDraw7(DevDirectDraw** out) {
  return ActiveDeviceBackend->CoCreateDirectDraw7(out);
}
// Returns the backend's int32_t code as it is, without turning it into a DevResult the way most
// wrappers do.
inline int32_t DevChangeDisplaySettings(const DevDisplaySettings* mode, uint32_t flags) {
  return ActiveDeviceBackend->ChangeDisplaySettingsA(mode, flags);
}
// On the real platform the result is zero once index passes the last mode, so a caller walking all
// modes counts index up from 0 until then.
inline int DevEnumDisplaySettings(uint32_t index, DevDisplaySettings* out) {
  return ActiveDeviceBackend->EnumDisplaySettingsA(index, out);
}
// Both waiting and the clock go through the backend, so the table in use supplies both of them.
inline void DevSleep(uint32_t milliseconds) { ActiveDeviceBackend->Sleep(milliseconds); }
inline int64_t DevMicroseconds() { return ActiveDeviceBackend->Microseconds(); }
inline int DevHasDwmEnableComposition() { return ActiveDeviceBackend->HasDwmEnableComposition(); }
inline DevResult DevDwmEnableComposition(uint32_t enable) {
  return ActiveDeviceBackend->DwmEnableComposition(enable);
}
// The adapter queries and DevCreateDevice act on DeviceState.direct3D. The adapter index is passed
// on with no range check here.
inline DevResult DevGetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         DevAdapterIdentifier* out) {
  return ActiveDeviceBackend->GetAdapterIdentifier(DeviceState.direct3D, adapter, flags, out);
}
inline uint32_t DevGetAdapterModeCount(uint32_t adapter, DevFormat format) {
  return ActiveDeviceBackend->GetAdapterModeCount(DeviceState.direct3D, adapter, format);
}
inline DevResult DevGetAdapterDisplayMode(uint32_t adapter, DevDisplayMode* out) {
  return ActiveDeviceBackend->GetAdapterDisplayMode(DeviceState.direct3D, adapter, out);
}
inline DevResult DevCheckDeviceFormat(uint32_t adapter, uint32_t deviceType,
                                      DevFormat adapterFormat, uint32_t usage,
                                      uint32_t resourceType, DevFormat checkFormat) {
  return ActiveDeviceBackend->CheckDeviceFormat(DeviceState.direct3D, adapter, deviceType,
                                                adapterFormat, usage, resourceType, checkFormat);
}
inline DevResult DevCheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType,
                                               DevFormat format, int32_t windowed, uint32_t type,
                                               uint32_t* qualityLevels) {
  return ActiveDeviceBackend->CheckDeviceMultiSampleType(DeviceState.direct3D, adapter, deviceType,
                                                         format, windowed, type, qualityLevels);
}
inline DevResult DevCheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType,
                                           DevFormat adapterFormat, DevFormat targetFormat,
                                           DevFormat depthFormat) {
  return ActiveDeviceBackend->CheckDepthStencilMatch(DeviceState.direct3D, adapter, deviceType,
                                                     adapterFormat, targetFormat, depthFormat);
}
inline DevResult DevGetAdapterCaps(uint32_t adapter, uint32_t deviceType, DevCaps* out) {
  return ActiveDeviceBackend->GetAdapterCaps(DeviceState.direct3D, adapter, deviceType, out);
}
// The new device arrives through out and this wrapper does not store it. The device calls below
// reach it only after the caller puts it in DeviceState.device.
inline DevResult DevCreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow,
                                 uint32_t behaviour, DevPresentParams* params, DevDevice** out) {
  return ActiveDeviceBackend->CreateDevice(DeviceState.direct3D, adapter, deviceType, focusWindow,
                                           behaviour, params, out);
}
// Unlike DevCreateDevice, this reads DeviceState.direct3DEx. That separate field must hold the Ex
// object even when DeviceState.direct3D is already set.
inline DevResult DevCreateDeviceEx(uint32_t adapter, uint32_t deviceType, void* focusWindow,
                                   uint32_t behaviour, DevPresentParams* params,
                                   DevDisplayModeEx* mode, DevDevice** out) {
  return ActiveDeviceBackend->CreateDeviceEx(DeviceState.direct3DEx, adapter, deviceType,
                                             focusWindow, behaviour, params, mode, out);
}
// Every wrapper from here down to DevCreateEventQuery passes DeviceState.device, except
// DevSetMaximumFrameLatency, which passes DeviceState.deviceEx.
inline DevResult DevTestCooperativeLevel() {
  return ActiveDeviceBackend->TestCooperativeLevel(DeviceState.device);
}
inline DevResult DevGetDeviceCaps(DevCaps* out) {
  return ActiveDeviceBackend->GetDeviceCaps(DeviceState.device, out);
}
inline DevResult DevPresent(const DevRect* source, const DevRect* dest, void* window,
                            const void* dirtyRegion) {
  return ActiveDeviceBackend->Present(DeviceState.device, source, dest, window, dirtyRegion);
}
// On the real platform, Direct3D 9 adds a reference to the surface or swap chain returned through
// out. The caller releases it, for example with DevReleaseAndClear.
inline DevResult DevGetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                                  DevSurface** out) {
  return ActiveDeviceBackend->GetBackBuffer(DeviceState.device, swapChain, index, type, out);
}
inline DevResult DevGetSwapChain(uint32_t index, DevSwapChain** out) {
  return ActiveDeviceBackend->GetSwapChain(DeviceState.device, index, out);
}
inline DevResult DevSetDialogBoxMode(int32_t enable) {
  return ActiveDeviceBackend->SetDialogBoxMode(DeviceState.device, enable);
}
// Creation wrappers write the new object through out and return only the result. The caller owns
// that object and releases it with DevRelease or DevReleaseAndClear.
inline DevResult DevCreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  DevFormat format, uint32_t pool, DevTexture** out) {
  return ActiveDeviceBackend->CreateTexture(DeviceState.device, width, height, levels, usage,
                                            format, pool, out);
}
inline DevResult DevCreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                        uint32_t levels, uint32_t usage, DevFormat format,
                                        uint32_t pool, DevVolumeTexture** out) {
  return ActiveDeviceBackend->CreateVolumeTexture(DeviceState.device, width, height, depth, levels,
                                                  usage, format, pool, out);
}
inline DevResult DevCreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       DevVertexBuffer** out) {
  return ActiveDeviceBackend->CreateVertexBuffer(DeviceState.device, length, usage, fvf, pool, out);
}
inline DevResult DevCreateIndexBuffer(uint32_t length, uint32_t usage, DevFormat format,
                                      uint32_t pool, DevIndexBuffer** out) {
  return ActiveDeviceBackend->CreateIndexBuffer(DeviceState.device, length, usage, format, pool,
                                                out);
}
inline DevResult DevCreateRenderTarget(uint32_t width, uint32_t height, DevFormat format,
                                       uint32_t multiSample, uint32_t quality, int32_t lockable,
                                       DevSurface** out) {
  return ActiveDeviceBackend->CreateRenderTarget(DeviceState.device, width, height, format,
                                                 multiSample, quality, lockable, out);
}
inline DevResult DevCreateDepthStencilSurface(uint32_t width, uint32_t height, DevFormat format,
                                              uint32_t multiSample, uint32_t quality,
                                              int32_t discard, DevSurface** out) {
  return ActiveDeviceBackend->CreateDepthStencilSurface(DeviceState.device, width, height, format,
                                                        multiSample, quality, discard, out);
}
inline DevResult DevUpdateSurface(DevSurface* source, const DevRect* sourceRect, DevSurface* dest,
                                  const int32_t* destPoint) {
  return ActiveDeviceBackend->UpdateSurface(DeviceState.device, source, sourceRect, dest,
                                            destPoint);
}
// Textures travel as void*, so both DevTexture and DevVolumeTexture fit here, as they do in
// DevSetTexture. Nothing here checks which type was passed.
inline DevResult DevUpdateTexture(void* sourceTexture, void* destTexture) {
  return ActiveDeviceBackend->UpdateTexture(DeviceState.device, sourceTexture, destTexture);
}
inline DevResult DevGetRenderTargetData(DevSurface* target, DevSurface* dest) {
  return ActiveDeviceBackend->GetRenderTargetData(DeviceState.device, target, dest);
}
inline DevResult DevStretchRect(DevSurface* source, const DevRect* sourceRect, DevSurface* dest,
                                const DevRect* destRect, uint32_t filter) {
  return ActiveDeviceBackend->StretchRect(DeviceState.device, source, sourceRect, dest, destRect,
                                          filter);
}
inline DevResult DevColorFill(DevSurface* surface, const DevRect* rect, uint32_t color) {
  return ActiveDeviceBackend->ColorFill(DeviceState.device, surface, rect, color);
}
inline DevResult DevCreateOffscreenPlainSurface(uint32_t width, uint32_t height, DevFormat format,
                                                uint32_t pool, DevSurface** out) {
  return ActiveDeviceBackend->CreateOffscreenPlainSurface(DeviceState.device, width, height, format,
                                                          pool, out);
}
inline DevResult DevSetRenderTarget(uint32_t index, DevSurface* surface) {
  return ActiveDeviceBackend->SetRenderTarget(DeviceState.device, index, surface);
}
inline DevResult DevSetDepthStencilSurface(DevSurface* surface) {
  return ActiveDeviceBackend->SetDepthStencilSurface(DeviceState.device, surface);
}
// As with DevGetBackBuffer, on the real platform the returned surface carries a reference that the
// caller must release.
inline DevResult DevGetDepthStencilSurface(DevSurface** out) {
  return ActiveDeviceBackend->GetDepthStencilSurface(DeviceState.device, out);
}
// Drawing goes between DevBeginScene and DevEndScene, a pair Direct3D 9 expects to match. The
// wrappers keep no record of whether a scene is open.
inline DevResult DevBeginScene() { return ActiveDeviceBackend->BeginScene(DeviceState.device); }
inline DevResult DevEndScene() { return ActiveDeviceBackend->EndScene(DeviceState.device); }
// As in Direct3D 9, count 0 with null rects clears the whole target; otherwise rects points to
// count rectangles. flags selects which of color, z and stencil are written.
inline DevResult DevClear(uint32_t count, const DevRect* rects, uint32_t flags, uint32_t color,
                          float z, uint32_t stencil) {
  return ActiveDeviceBackend->Clear(DeviceState.device, count, rects, flags, color, z, stencil);
}
inline DevResult DevSetTransform(uint32_t state, const DevMatrix* matrix) {
  return ActiveDeviceBackend->SetTransform(DeviceState.device, state, matrix);
}
inline DevResult DevSetViewport(const DevViewport* viewport) {
  return ActiveDeviceBackend->SetViewport(DeviceState.device, viewport);
}
inline DevResult DevSetMaterial(const DevMaterial* material) {
  return ActiveDeviceBackend->SetMaterial(DeviceState.device, material);
}
inline DevResult DevGetMaterial(DevMaterial* out) {
  return ActiveDeviceBackend->GetMaterial(DeviceState.device, out);
}
inline DevResult DevSetLight(uint32_t index, const DevLight* light) {
  return ActiveDeviceBackend->SetLight(DeviceState.device, index, light);
}
inline DevResult DevLightEnable(uint32_t index, int32_t enable) {
  return ActiveDeviceBackend->LightEnable(DeviceState.device, index, enable);
}
inline DevResult DevSetRenderState(uint32_t state, uint32_t value) {
  return ActiveDeviceBackend->SetRenderState(DeviceState.device, state, value);
}
inline DevResult DevSetTexture(uint32_t stage, void* texture) {
  return ActiveDeviceBackend->SetTexture(DeviceState.device, stage, texture);
}
inline DevResult DevSetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  return ActiveDeviceBackend->SetTextureStageState(DeviceState.device, stage, type, value);
}
inline DevResult DevSetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  return ActiveDeviceBackend->SetSamplerState(DeviceState.device, sampler, type, value);
}
inline DevResult DevSetScissorRect(const DevRect* rect) {
  return ActiveDeviceBackend->SetScissorRect(DeviceState.device, rect);
}
// count is a primitive count, not a vertex count, as in Direct3D 9. For example, two triangles in
// a triangle list read 6 vertices, stride bytes apart, so data must hold 6 × stride bytes.
inline DevResult DevDrawPrimitiveUP(uint32_t type, uint32_t count, const void* data,
                                    uint32_t stride) {
  return ActiveDeviceBackend->DrawPrimitiveUP(DeviceState.device, type, count, data, stride);
}
// minIndex and vertexCount bound the vertices that the indices may reach, and indexFormat sets the
// index width. For example, 4 triangles in a triangle list with 16-bit indices read 12 indices,
// which is 24 bytes from indexData.
inline DevResult DevDrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indexData,
                                           DevFormat indexFormat, const void* vertexData,
                                           uint32_t stride) {
  return ActiveDeviceBackend->DrawIndexedPrimitiveUP(DeviceState.device, type, minIndex,
                                                     vertexCount, primitiveCount, indexData,
                                                     indexFormat, vertexData, stride);
}
// No length is passed: Direct3D 9 reads elements up to the end marker of the array.
inline DevResult DevCreateVertexDeclaration(const DevVertexElement* elements, DevVertexDecl** out) {
  return ActiveDeviceBackend->CreateVertexDeclaration(DeviceState.device, elements, out);
}
inline DevResult DevSetVertexDeclaration(DevVertexDecl* decl) {
  return ActiveDeviceBackend->SetVertexDeclaration(DeviceState.device, decl);
}
// SetFVF and SetVertexDeclaration both set the vertex layout, and in Direct3D 9 the one called
// last is the one in effect.
inline DevResult DevSetFVF(uint32_t fvf) {
  return ActiveDeviceBackend->SetFVF(DeviceState.device, fvf);
}
// code points to compiled shader tokens and no size is passed, so the shader is read up to its end
// token.
inline DevResult DevCreateVertexShader(const uint32_t* code, DevVertexShader** out) {
  return ActiveDeviceBackend->CreateVertexShader(DeviceState.device, code, out);
}
inline DevResult DevSetVertexShader(DevVertexShader* shader) {
  return ActiveDeviceBackend->SetVertexShader(DeviceState.device, shader);
}
inline DevResult DevSetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return ActiveDeviceBackend->SetVertexShaderConstantF(DeviceState.device, start, data, count);
}
inline DevResult DevSetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return ActiveDeviceBackend->SetVertexShaderConstantI(DeviceState.device, start, data, count);
}
inline DevResult DevSetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return ActiveDeviceBackend->SetVertexShaderConstantB(DeviceState.device, start, data, count);
}
inline DevResult DevCreatePixelShader(const uint32_t* code, DevPixelShader** out) {
  return ActiveDeviceBackend->CreatePixelShader(DeviceState.device, code, out);
}
inline DevResult DevSetPixelShader(DevPixelShader* shader) {
  return ActiveDeviceBackend->SetPixelShader(DeviceState.device, shader);
}
// Uses the same register counting as the vertex shader constants above, applied to the pixel
// shader.
inline DevResult DevSetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return ActiveDeviceBackend->SetPixelShaderConstantF(DeviceState.device, start, data, count);
}
inline DevResult DevSetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return ActiveDeviceBackend->SetPixelShaderConstantI(DeviceState.device, start, data, count);
}
inline DevResult DevSetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return ActiveDeviceBackend->SetPixelShaderConstantB(DeviceState.device, start, data, count);
}
// Reads DeviceState.deviceEx rather than DeviceState.device, so it reaches only whatever the
// caller stored in that field.
inline DevResult DevSetMaximumFrameLatency(uint32_t frames) {
  return ActiveDeviceBackend->SetMaximumFrameLatency(DeviceState.deviceEx, frames);
}
// The query comes back through out. DevQueryIssueEnd and DevQueryGetDataFlush then act on it
// directly, without any DeviceState field.
inline DevResult DevCreateEventQuery(DevQuery** out) {
  return ActiveDeviceBackend->CreateEventQuery(DeviceState.device, out);
}
// Issue first, then poll DevQueryGetDataFlush until it returns kDevOk. Polling before issuing has
// no marked point to report on.
inline DevResult DevQueryIssueEnd(DevQuery* query) {
  return ActiveDeviceBackend->QueryIssueEnd(query);
}
// kDevOk when the work before the query is done, kDevPending while it is not.
inline DevResult DevQueryGetDataFlush(DevQuery* query) {
  return ActiveDeviceBackend->QueryGetDataFlush(query);
}
// Presents through DeviceState.swapChain rather than the device, and adds the flags argument that
// DevPresent lacks.
inline DevResult DevSwapChainPresent(const DevRect* source, const DevRect* dest, void* window,
                                     const void* dirtyRegion, uint32_t flags) {
  return ActiveDeviceBackend->SwapChainPresent(DeviceState.swapChain, source, dest, window,
                                               dirtyRegion, flags);
}
// From here to DevVolumeUnlockBox, each wrapper takes the resource itself and no DeviceState
// field. On the real platform the surface returned here carries a reference that the caller
// releases.
inline DevResult DevGetSurfaceLevel(DevTexture* texture, uint32_t level, DevSurface** out) {
  return ActiveDeviceBackend->GetSurfaceLevel(texture, level, out);
}
// The lock fills out with the memory to write, and the matching DevTextureUnlockRect for the same
// level must follow before the texture is used. As in Direct3D 9, a null rect locks the whole
// level.
inline DevResult DevTextureLockRect(DevTexture* texture, uint32_t level, DevLockedRect* out,
                                    const DevRect* rect, uint32_t flags) {
  return ActiveDeviceBackend->TextureLockRect(texture, level, out, rect, flags);
}
inline DevResult DevTextureUnlockRect(DevTexture* texture, uint32_t level) {
  return ActiveDeviceBackend->TextureUnlockRect(texture, level);
}
inline DevResult DevSurfaceGetDesc(DevSurface* surface, DevSurfaceDesc* out) {
  return ActiveDeviceBackend->SurfaceGetDesc(surface, out);
}
inline DevResult DevSurfaceLockRect(DevSurface* surface, DevLockedRect* out, const DevRect* rect,
                                    uint32_t flags) {
  return ActiveDeviceBackend->SurfaceLockRect(surface, out, rect, flags);
}
inline DevResult DevSurfaceUnlockRect(DevSurface* surface) {
  return ActiveDeviceBackend->SurfaceUnlockRect(surface);
}
// offset and size are in bytes, and in Direct3D 9 offset 0 with size 0 locks the whole buffer. The
// pointer written to data is valid only until DevVertexBufferUnlock.
inline DevResult DevVertexBufferLock(DevVertexBuffer* buffer, uint32_t offset, uint32_t size,
                                     void** data, uint32_t flags) {
  return ActiveDeviceBackend->VertexBufferLock(buffer, offset, size, data, flags);
}
inline DevResult DevVertexBufferUnlock(DevVertexBuffer* buffer) {
  return ActiveDeviceBackend->VertexBufferUnlock(buffer);
}
// This is the volume form of the texture lock: box selects the region and out receives the locked
// memory. Unlock with the same level before the texture is used.
inline DevResult DevVolumeLockBox(DevVolumeTexture* texture, uint32_t level, DevLockedBox* out,
                                  const DevBox* box, uint32_t flags) {
  return ActiveDeviceBackend->VolumeLockBox(texture, level, out, box, flags);
}
inline DevResult DevVolumeUnlockBox(DevVolumeTexture* texture, uint32_t level) {
  return ActiveDeviceBackend->VolumeUnlockBox(texture, level);
}
// Returns the count that the backend's Release reports. On the real platform that is the COM
// reference count left on the object, so 0 means the object was destroyed.
inline uint32_t DevRelease(void* object) { return ActiveDeviceBackend->Release(object); }
// Releases a platform object if there is one and clears the slot that held it.
template <typename T>
inline void DevReleaseAndClear(T*& object) {
  // A null slot skips DevRelease, so two calls on the same pointer release it only once: the first
  // call releases and clears it, and the second finds null and only reassigns nullptr. The count
  // returned by the backend is discarded.
  if (object) DevRelease(object);
  object = nullptr;
}
// The DirectDraw wrappers use DeviceState.directDraw, which the caller fills from
// DevCoCreateDirectDraw7. On the real platform, an object made that way must be initialized here
// before any other DirectDraw call.
inline DevResult DevDirectDrawInitialize() {
  return ActiveDeviceBackend->DirectDrawInitialize(DeviceState.directDraw);
}
inline DevResult DevDirectDrawSetCooperativeLevel(void* window, uint32_t flags) {
  return ActiveDeviceBackend->DirectDrawSetCooperativeLevel(DeviceState.directDraw, window, flags);
}
inline DevResult DevWaitForVerticalBlank(uint32_t flags) {
  return ActiveDeviceBackend->WaitForVerticalBlank(DeviceState.directDraw, flags);
}

}  // namespace LmLib
