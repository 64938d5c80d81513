/*
 * Declares the backend interface as one X-macro list, LM_DEVICE_OPS, and expands it twice: into
 * DevCallId, which numbers each call in list order, and into DeviceBackend, which gets one
 * function pointer per call with the listed return type and parameters. Both expansions read the
 * same list, so enumerator k and slot k always name the same call. ActiveDeviceBackend chooses
 * which table the forwarding calls use, and RealDeviceBackend and SimDeviceBackend supply the
 * tables it can point at. Platform objects travel as explicit pointer parameters, so in most
 * entries the first parameter is the object the call acts on.
 */
#pragma once
// The one table every Direct3D 9, DirectDraw 7 and display-settings call of the graphics code
// goes through. Two tables exist: the real platform (Windows build) and the simulated device
// (both builds). Each entry is exactly one platform call; the objects are passed explicitly so
// that the backends keep no state of the caller's.
//
// To add a platform call: add one X line below, one forwarding function in device_ops.h, and the
// entry in device_real.cpp and device_sim_ops.cpp.
#include "graphics/device/d3d_types.h"

namespace LmLib {

// Each entry has the form X(returnType, callName, (parameterList)). The parameter list keeps its
// own parentheses so it can be pasted whole after a declarator, and an empty () means no
// arguments, as with Microseconds. List order matters: it fixes every DevCallId value, so
// inserting an entry shifts the number of each entry after it, while appending keeps the earlier
// numbers. Entries are grouped by the object in their first parameter: none for Win32, then
// DevDirect3D, DevDevice, DevQuery, DevSwapChain, the resources and DevDirectDraw. Release takes
// void* so that one entry serves every object type.
#define LM_DEVICE_OPS(X)                                                                           \
  /* Win32 */                                                                                      \
  X(DevModule*, LoadLibraryA, (const char* name))                                                  \
  X(int, FreeLibrary, (DevModule * module))                                                        \
  X(void*, GetProcAddress, (DevModule * module, const char* name))                                 \
  X(DevDirect3D*, Direct3DCreate9, (void* entry, uint32_t sdkVersion))                             \
  X(DevResult, Direct3DCreate9Ex, (void* entry, uint32_t sdkVersion, DevDirect3D** out))           \
  X(DevResult, CoCreateDirectDraw7, (DevDirectDraw * *out))                                        \
  X(int32_t, ChangeDisplaySettingsA, (const DevDisplaySettings* mode, uint32_t flags))             \
  X(int, EnumDisplaySettingsA, (uint32_t index, DevDisplaySettings * out))                         \
  X(void, Sleep, (uint32_t milliseconds))                                                          \
  X(int64_t, Microseconds, ())                                                                     \
  X(int, HasDwmEnableComposition, ())                                                              \
  X(DevResult, DwmEnableComposition, (uint32_t enable))                                            \
  /* Direct3D object */                                                                            \
  X(DevResult, GetAdapterIdentifier,                                                               \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t flags, DevAdapterIdentifier * out))             \
  X(uint32_t, GetAdapterModeCount, (DevDirect3D * d3d, uint32_t adapter, DevFormat format))        \
  X(DevResult, GetAdapterDisplayMode, (DevDirect3D * d3d, uint32_t adapter, DevDisplayMode * out)) \
  X(DevResult, CheckDeviceFormat,                                                                  \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, DevFormat adapterFormat,            \
     uint32_t usage, uint32_t resourceType, DevFormat checkFormat))                                \
  X(DevResult, CheckDeviceMultiSampleType,                                                         \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, DevFormat format, int32_t windowed, \
     uint32_t type, uint32_t * qualityLevels))                                                     \
  X(DevResult, CheckDepthStencilMatch,                                                             \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, DevFormat adapterFormat,            \
     DevFormat targetFormat, DevFormat depthFormat))                                               \
  X(DevResult, GetAdapterCaps,                                                                     \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, DevCaps * out))                     \
  X(DevResult, CreateDevice,                                                                       \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, void* focusWindow,                  \
     uint32_t behaviour, DevPresentParams* params, DevDevice** out))                               \
  X(DevResult, CreateDeviceEx,                                                                     \
    (DevDirect3D * d3d, uint32_t adapter, uint32_t deviceType, void* focusWindow,                  \
     uint32_t behaviour, DevPresentParams* params, DevDisplayModeEx* mode, DevDevice** out))       \
  /* device */                                                                                     \
  X(DevResult, TestCooperativeLevel, (DevDevice * device))                                         \
  X(DevResult, GetDeviceCaps, (DevDevice * device, DevCaps * out))                                 \
  X(DevResult, Present,                                                                            \
    (DevDevice * device, const DevRect* source, const DevRect* dest, void* window,                 \
     const void* dirtyRegion))                                                                     \
  X(DevResult, GetBackBuffer,                                                                      \
    (DevDevice * device, uint32_t swapChain, uint32_t index, uint32_t type, DevSurface * *out))    \
  X(DevResult, GetSwapChain, (DevDevice * device, uint32_t index, DevSwapChain * *out))            \
  X(DevResult, SetDialogBoxMode, (DevDevice * device, int32_t enable))                             \
  X(DevResult, CreateTexture,                                                                      \
    (DevDevice * device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,         \
     DevFormat format, uint32_t pool, DevTexture * *out))                                          \
  X(DevResult, CreateVolumeTexture,                                                                \
    (DevDevice * device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,         \
     uint32_t usage, DevFormat format, uint32_t pool, DevVolumeTexture * *out))                    \
  X(DevResult, CreateVertexBuffer,                                                                 \
    (DevDevice * device, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,             \
     DevVertexBuffer * *out))                                                                      \
  X(DevResult, CreateIndexBuffer,                                                                  \
    (DevDevice * device, uint32_t length, uint32_t usage, DevFormat format, uint32_t pool,         \
     DevIndexBuffer * *out))                                                                       \
  X(DevResult, CreateRenderTarget,                                                                 \
    (DevDevice * device, uint32_t width, uint32_t height, DevFormat format, uint32_t multiSample,  \
     uint32_t quality, int32_t lockable, DevSurface * *out))                                       \
  X(DevResult, CreateDepthStencilSurface,                                                          \
    (DevDevice * device, uint32_t width, uint32_t height, DevFormat format, uint32_t multiSample,  \
     uint32_t quality, int32_t discard, DevSurface * *out))                                        \
  X(DevResult, UpdateSurface,                                                                      \
    (DevDevice * device, DevSurface * source, const DevRect* sourceRect, DevSurface* dest,         \
     const int32_t* destPoint))                                                                    \
  X(DevResult, UpdateTexture, (DevDevice * device, void* sourceTexture, void* destTexture))        \
  X(DevResult, GetRenderTargetData, (DevDevice * device, DevSurface * target, DevSurface * dest))  \
  X(DevResult, StretchRect,                                                                        \
    (DevDevice * device, DevSurface * source, const DevRect* sourceRect, DevSurface* dest,         \
     const DevRect* destRect, uint32_t filter))                                                    \
  X(DevResult, ColorFill,                                                                          \
    (DevDevice * device, DevSurface * surface, const DevRect* rect, uint32_t color))               \
  X(DevResult, CreateOffscreenPlainSurface,                                                        \
    (DevDevice * device, uint32_t width, uint32_t height, DevFormat format, uint32_t pool,         \
     DevSurface * *out))                                                                           \
  X(DevResult, SetRenderTarget, (DevDevice * device, uint32_t index, DevSurface * surface))        \
  X(DevResult, SetDepthStencilSurface, (DevDevice * device, DevSurface * surface))                 \
  X(DevResult, GetDepthStencilSurface, (DevDevice * device, DevSurface * *out))                    \
  X(DevResult, BeginScene, (DevDevice * device))                                                   \
  X(DevResult, EndScene, (DevDevice * device))                                                     \
  X(DevResult, Clear,                                                                              \
    (DevDevice * device, uint32_t count, const DevRect* rects, uint32_t flags, uint32_t color,     \
     float z, uint32_t stencil))                                                                   \
  X(DevResult, SetTransform, (DevDevice * device, uint32_t state, const DevMatrix* matrix))        \
  X(DevResult, SetViewport, (DevDevice * device, const DevViewport* viewport))                     \
  X(DevResult, SetMaterial, (DevDevice * device, const DevMaterial* material))                     \
  X(DevResult, GetMaterial, (DevDevice * device, DevMaterial * out))                               \
  X(DevResult, SetLight, (DevDevice * device, uint32_t index, const DevLight* light))              \
  X(DevResult, LightEnable, (DevDevice * device, uint32_t index, int32_t enable))                  \
  X(DevResult, SetRenderState, (DevDevice * device, uint32_t state, uint32_t value))               \
  X(DevResult, SetTexture, (DevDevice * device, uint32_t stage, void* texture))                    \
  X(DevResult, SetTextureStageState,                                                               \
    (DevDevice * device, uint32_t stage, uint32_t type, uint32_t value))                           \
  X(DevResult, SetSamplerState,                                                                    \
    (DevDevice * device, uint32_t sampler, uint32_t type, uint32_t value))                         \
  X(DevResult, SetScissorRect, (DevDevice * device, const DevRect* rect))                          \
  X(DevResult, DrawPrimitiveUP,                                                                    \
    (DevDevice * device, uint32_t type, uint32_t count, const void* data, uint32_t stride))        \
  X(DevResult, DrawIndexedPrimitiveUP,                                                             \
    (DevDevice * device, uint32_t type, uint32_t minIndex, uint32_t vertexCount,                   \
     uint32_t primitiveCount, const void* indexData, DevFormat indexFormat,                        \
     const void* vertexData, uint32_t stride))                                                     \
  X(DevResult, CreateVertexDeclaration,                                                            \
    (DevDevice * device, const DevVertexElement* elements, DevVertexDecl** out))                   \
  X(DevResult, SetVertexDeclaration, (DevDevice * device, DevVertexDecl * decl))                   \
  X(DevResult, SetFVF, (DevDevice * device, uint32_t fvf))                                         \
  X(DevResult, CreateVertexShader,                                                                 \
    (DevDevice * device, const uint32_t* code, DevVertexShader** out))                             \
  X(DevResult, SetVertexShader, (DevDevice * device, DevVertexShader * shader))                    \
  X(DevResult, SetVertexShaderConstantF,                                                           \
    (DevDevice * device, uint32_t start, const float* data, uint32_t count))                       \
  X(DevResult, SetVertexShaderConstantI,                                                           \
    (DevDevice * device, uint32_t start, const int32_t* data, uint32_t count))                     \
  X(DevResult, SetVertexShaderConstantB,                                                           \
    (DevDevice * device, uint32_t start, const int32_t* data, uint32_t count))                     \
  X(DevResult, CreatePixelShader,                                                                  \
    (DevDevice * device, const uint32_t* code, DevPixelShader** out))                              \
  X(DevResult, SetPixelShader, (DevDevice * device, DevPixelShader * shader))                      \
  X(DevResult, SetPixelShaderConstantF,                                                            \
    (DevDevice * device, uint32_t start, const float* data, uint32_t count))                       \
  X(DevResult, SetPixelShaderConstantI,                                                            \
    (DevDevice * device, uint32_t start, const int32_t* data, uint32_t count))                     \
  X(DevResult, SetPixelShaderConstantB,                                                            \
    (DevDevice * device, uint32_t start, const int32_t* data, uint32_t count))                     \
  X(DevResult, SetMaximumFrameLatency, (DevDevice * device, uint32_t frames))                      \
  X(DevResult, CreateEventQuery, (DevDevice * device, DevQuery * *out))                            \
  /* event query */                                                                                \
  X(DevResult, QueryIssueEnd, (DevQuery * query))                                                  \
  X(DevResult, QueryGetDataFlush, (DevQuery * query))                                              \
  /* swap chain */                                                                                 \
  X(DevResult, SwapChainPresent,                                                                   \
    (DevSwapChain * chain, const DevRect* source, const DevRect* dest, void* window,               \
     const void* dirtyRegion, uint32_t flags))                                                     \
  /* textures, surfaces, buffers */                                                                \
  X(DevResult, GetSurfaceLevel, (DevTexture * texture, uint32_t level, DevSurface * *out))         \
  X(DevResult, TextureLockRect,                                                                    \
    (DevTexture * texture, uint32_t level, DevLockedRect * out, const DevRect* rect,               \
     uint32_t flags))                                                                              \
  X(DevResult, TextureUnlockRect, (DevTexture * texture, uint32_t level))                          \
  X(DevResult, SurfaceGetDesc, (DevSurface * surface, DevSurfaceDesc * out))                       \
  X(DevResult, SurfaceLockRect,                                                                    \
    (DevSurface * surface, DevLockedRect * out, const DevRect* rect, uint32_t flags))              \
  X(DevResult, SurfaceUnlockRect, (DevSurface * surface))                                          \
  X(DevResult, VertexBufferLock,                                                                   \
    (DevVertexBuffer * buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags))       \
  X(DevResult, VertexBufferUnlock, (DevVertexBuffer * buffer))                                     \
  X(DevResult, VolumeLockBox,                                                                      \
    (DevVolumeTexture * texture, uint32_t level, DevLockedBox * out, const DevBox* box,            \
     uint32_t flags))                                                                              \
  X(DevResult, VolumeUnlockBox, (DevVolumeTexture * texture, uint32_t level))                      \
  X(uint32_t, Release, (void* object))                                                             \
  /* DirectDraw 7 */                                                                               \
  X(DevResult, DirectDrawInitialize, (DevDirectDraw * ddraw))                                      \
  X(DevResult, DirectDrawSetCooperativeLevel,                                                      \
    (DevDirectDraw * ddraw, void* window, uint32_t flags))                                         \
  X(DevResult, WaitForVerticalBlank, (DevDirectDraw * ddraw, uint32_t flags))

// One number per platform call, for the simulated device's record and failure switches.
enum DevCallId {
// Pastes kCall in front of each call name and ignores ret and params. LoadLibraryA becomes
// kCallLoadLibraryA with value 0, FreeLibrary becomes kCallFreeLibrary with value 1, and so on
// down the list.
#define LM_DEVICE_OP_ID(ret, name, params) kCall##name,
  // After the expansion, kCallCount sits one past the last entry and equals the number of calls.
  // It can therefore size an array with one element per call, and no value from kCallCount upward
  // names a call.
  LM_DEVICE_OPS(LM_DEVICE_OP_ID)
#undef LM_DEVICE_OP_ID
      kCallCount
};

// The dispatch table: one function pointer per call, in list order, each named like the platform
// call it stands for, so an entry is reached as backend->Present(...) and not by index. It holds
// pointers only and no data of its own. Any slot that a forwarding function reaches must be set,
// because none of those functions checks for null before calling.
struct DeviceBackend {
// For example X(DevResult, BeginScene, (DevDevice * device)) becomes DevResult
// (*BeginScene)(DevDevice * device). The params group supplies the parentheses of the function
// type, and ret(*name) binds the pointer to the name rather than to the return type. The parameter
// names carried along only document the slot.
#define LM_DEVICE_OP_SLOT(ret, name, params) ret(*name) params;
  LM_DEVICE_OPS(LM_DEVICE_OP_SLOT)
#undef LM_DEVICE_OP_SLOT
};

// The backend in use: the real platform in the Windows build, the simulated device in the host
// build until a test chooses otherwise.
extern const DeviceBackend* ActiveDeviceBackend;
// Returns the table that reaches the actual platform calls. Test the result before assigning it to
// ActiveDeviceBackend, because every forwarding call dereferences that pointer without a check.
const DeviceBackend* RealDeviceBackend();  // null in the host build
// Returns the simulated table, which exists in both builds and is the starting ActiveDeviceBackend
// in the host build. The DevCallId numbers serve its records and failure switches.
const DeviceBackend* SimDeviceBackend();
// Gives the text for a call number, so that a recorded or switched call can be shown by name. Only
// values below kCallCount name a call.
const char* DeviceCallName(DevCallId id);

}  // namespace LmLib
