// The real platform behind the forwarding operations: Direct3D 9 / 9Ex, DirectDraw 7 and the
// Win32 display settings. Every function is one platform call; the portable records of
// d3d_types.h share Direct3D's layout, which the asserts below keep true.
#include <windows.h>
#include <d3d9.h>
#include <ddraw.h>

#include "graphics/device/device_backend.h"
#include "base/clock.h"
#include "base/platform_apis.h"

namespace LmLib {
namespace {

// The reinterpret_casts in this file hand these portable records straight to Direct3D, so each
// must match its platform twin byte for byte. Equal sizes catch added or dropped members, and the
// offset checks pin members deep inside the large records. A failed assert means a record in
// d3d_types.h no longer lines up and must be corrected there.
static_assert(sizeof(DevCaps) == sizeof(D3DCAPS9), "DevCaps must mirror D3DCAPS9");
static_assert(sizeof(DevPresentParams) == sizeof(D3DPRESENT_PARAMETERS), "present parameters");
static_assert(sizeof(DevSurfaceDesc) == sizeof(D3DSURFACE_DESC), "surface description");
static_assert(sizeof(DevDisplayMode) == sizeof(D3DDISPLAYMODE), "display mode");
static_assert(sizeof(DevDisplayModeEx) == sizeof(D3DDISPLAYMODEEX), "display mode ex");
static_assert(sizeof(DevLockedRect) == sizeof(D3DLOCKED_RECT), "locked rect");
static_assert(sizeof(DevLockedBox) == sizeof(D3DLOCKED_BOX), "locked box");
static_assert(sizeof(DevBox) == sizeof(D3DBOX), "box");
static_assert(sizeof(DevRect) == sizeof(RECT), "rect");
static_assert(sizeof(DevViewport) == sizeof(D3DVIEWPORT9), "viewport");
static_assert(sizeof(DevMaterial) == sizeof(D3DMATERIAL9), "material");
static_assert(sizeof(DevLight) == sizeof(D3DLIGHT9), "light");
static_assert(sizeof(DevMatrix) == sizeof(D3DMATRIX), "matrix");
static_assert(sizeof(DevVertexElement) == sizeof(D3DVERTEXELEMENT9), "vertex element");
static_assert(offsetof(DevCaps, NumSimultaneousRTs) == offsetof(D3DCAPS9, NumSimultaneousRTs),
              "caps layout");
static_assert(offsetof(DevCaps, PixelShaderVersion) == offsetof(D3DCAPS9, PixelShaderVersion),
              "caps layout");
static_assert(offsetof(DevPresentParams, PresentationInterval) ==
                  offsetof(D3DPRESENT_PARAMETERS, PresentationInterval),
              "present parameters layout");
// Formats, flags and result codes cross this layer as plain integers with only a cast, so each
// portable constant must equal the platform value it stands for. Only the values checked here are
// proven; any other constant relies on being defined from the same numbers.
static_assert(kFmtDxt1 == D3DFMT_DXT1 && kFmtA8L8 == D3DFMT_A8L8 && kFmtD24X8 == D3DFMT_D24X8 &&
                  (uint32_t)kFmtA32B32G32R32F == (uint32_t)D3DFMT_A32B32G32R32F &&
                  (uint32_t)kFmtL16 == (uint32_t)D3DFMT_L16,
              "format numbers");
static_assert(kSdkVersion == D3D_SDK_VERSION, "SDK version");
static_assert(kDevErrDeviceLost == D3DERR_DEVICELOST && kDevErrInvalidCall == D3DERR_INVALIDCALL,
              "result codes");
static_assert(kCreateMixedVertexProcessing == D3DCREATE_MIXED_VERTEXPROCESSING &&
                  kCreateSoftwareVertexProcessing == D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
                  kCreateMultithreaded == D3DCREATE_MULTITHREADED &&
                  kCreateFpuPreserve == D3DCREATE_FPU_PRESERVE,
              "creation flags");
static_assert(kPresentIntervalImmediate == D3DPRESENT_INTERVAL_IMMEDIATE &&
                  kPresentFlagLockableBackBuffer == D3DPRESENTFLAG_LOCKABLE_BACKBUFFER,
              "present flags");
static_assert(kPmiscCapsTssArgTemp == D3DPMISCCAPS_TSSARGTEMP &&
                  kPmiscCapsBlendOp == D3DPMISCCAPS_BLENDOP &&
                  kPTextureCapsPow2 == D3DPTEXTURECAPS_POW2 &&
                  kPTextureCapsNonPow2Conditional == D3DPTEXTURECAPS_NONPOW2CONDITIONAL,
              "caps bits");
static_assert(kDdsclNormal == DDSCL_NORMAL && kDdsclFpuPreserve == DDSCL_FPUPRESERVE &&
                  kDdWaitVbBlockBegin == DDWAITVB_BLOCKBEGIN,
              "DirectDraw flags");
static_assert(kDmBitsPerPel == DM_BITSPERPEL && kDmDisplayFrequency == DM_DISPLAYFREQUENCY &&
                  kCdsFullscreen == CDS_FULLSCREEN,
              "display settings flags");

// Every portable handle is the platform interface pointer itself, so these casts only change the
// static type. D3dEx and DevEx are valid only on objects created through the 9Ex entry points
// (RDirect3DCreate9Ex, RCreateDeviceEx).
IDirect3D9* D3d(DevDirect3D* p) { return reinterpret_cast<IDirect3D9*>(p); }
IDirect3D9Ex* D3dEx(DevDirect3D* p) { return reinterpret_cast<IDirect3D9Ex*>(p); }
IDirect3DDevice9* Dev(DevDevice* p) { return reinterpret_cast<IDirect3DDevice9*>(p); }
IDirect3DDevice9Ex* DevEx(DevDevice* p) { return reinterpret_cast<IDirect3DDevice9Ex*>(p); }
IDirect3DSurface9* Surf(DevSurface* p) { return reinterpret_cast<IDirect3DSurface9*>(p); }
IDirect3DTexture9* Tex(DevTexture* p) { return reinterpret_cast<IDirect3DTexture9*>(p); }
IDirect3DVolumeTexture9* Vol(DevVolumeTexture* p) {
  return reinterpret_cast<IDirect3DVolumeTexture9*>(p);
}
IDirectDraw7* Dd(DevDirectDraw* p) { return reinterpret_cast<IDirectDraw7*>(p); }
// Retypes an out parameter so the platform writes the new interface pointer straight into the
// caller's handle slot, with no copy step.
template <typename T, typename U>
T** Out(U** out) {
  return reinterpret_cast<T**>(out);
}
// A null DevRect stays null, so a null rectangle keeps Direct3D's whole-surface meaning in every
// call below.
const RECT* Rc(const DevRect* r) { return reinterpret_cast<const RECT*>(r); }

// --- Win32 ---
DevModule* RLoadLibraryA(const char* name) {
  // Returns null when the DLL cannot be loaded, which the caller can test before asking for entry
  // points.
  return reinterpret_cast<DevModule*>(::LoadLibraryA(name));
}
int RFreeLibrary(DevModule* module) { return ::FreeLibrary(reinterpret_cast<HMODULE>(module)); }
// Gives back null when the module does not export the name, for example on systems without the 9Ex
// entry point.
void* RGetProcAddress(DevModule* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}
// entry must be an export with Direct3DCreate9's signature, usually found through RGetProcAddress.
// sdk is passed unchanged and should be kSdkVersion. A null result means the runtime refused the
// version or could not start.
DevDirect3D* RDirect3DCreate9(void* entry, uint32_t sdk) {
  auto create = reinterpret_cast<IDirect3D9*(WINAPI*)(UINT)>(entry);
  return reinterpret_cast<DevDirect3D*>(create(sdk));
}
// Unlike the plain creator, this export reports failure as an HRESULT and writes the object
// through out, so the caller checks the result rather than a null pointer.
DevResult RDirect3DCreate9Ex(void* entry, uint32_t sdk, DevDirect3D** out) {
  auto create = reinterpret_cast<HRESULT(WINAPI*)(UINT, IDirect3D9Ex**)>(entry);
  return create(sdk, Out<IDirect3D9Ex>(out));
}
DevResult RCoCreateDirectDraw7(DevDirectDraw** out) {
  // A CoCreateInstance in PlatformApis takes precedence over the system one, so it can be replaced
  // without touching this file. COM must already be initialized on the calling thread for either
  // to succeed.
  auto create = PlatformApis.CoCreateInstance ? PlatformApis.CoCreateInstance : ::CoCreateInstance;
  return create(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                reinterpret_cast<void**>(out));
}
// The whole DEVMODEA is zeroed first so fields the portable record lacks stay zero, and dmSize is
// set because Windows checks it to tell the structure version. dmFields is copied as given, so
// only members flagged there are applied.
void ToDevMode(const DevDisplaySettings* mode, DEVMODEA* dm) {
  ZeroMemory(dm, sizeof(*dm));
  dm->dmSize = sizeof(*dm);
  dm->dmFields = mode->Fields;
  dm->dmBitsPerPel = mode->BitsPerPel;
  dm->dmPelsWidth = mode->PelsWidth;
  dm->dmPelsHeight = mode->PelsHeight;
  dm->dmDisplayFrequency = mode->DisplayFrequency;
}
int32_t RChangeDisplaySettingsA(const DevDisplaySettings* mode, uint32_t flags) {
  // A null mode is passed on unchanged, which makes Windows return to the display mode stored in
  // the registry. The result is a DISP_CHANGE code where zero means success.
  if (!mode) return ::ChangeDisplaySettingsA(nullptr, flags);
  DEVMODEA dm;
  ToDevMode(mode, &dm);
  return ::ChangeDisplaySettingsA(&dm, flags);
}
// The null device name enumerates the current display device. Indexes count up from zero and the
// call returns 0 once past the last mode, leaving out untouched, which ends an enumeration loop.
int REnumDisplaySettingsA(uint32_t index, DevDisplaySettings* out) {
  DEVMODEA dm;
  ZeroMemory(&dm, sizeof(dm));
  dm.dmSize = sizeof(dm);
  if (!::EnumDisplaySettingsA(nullptr, index, &dm)) return 0;
  out->Fields = dm.dmFields;
  out->BitsPerPel = dm.dmBitsPerPel;
  out->PelsWidth = dm.dmPelsWidth;
  out->PelsHeight = dm.dmPelsHeight;
  out->DisplayFrequency = dm.dmDisplayFrequency;
  return 1;
}
void RSleep(uint32_t ms) { ::Sleep(ms); }
int64_t RMicroseconds() {
  // ClockMicroseconds(1) wins whenever it gives a non-negative value; only a negative result falls
  // back to the performance counter.
  int64_t clock = ClockMicroseconds(1);
  if (clock >= 0) return clock;
  static LARGE_INTEGER frequency;
  // The counter frequency is fixed while the system runs, so it is read once and cached in the
  // static.
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Whole seconds and the remainder are scaled apart so the counter is never multiplied by a
  // million first, which could overflow int64. Example: frequency 10,000,000 and counter
  // 25,000,000 give 2 * 1,000,000 + 5,000,000 * 1,000,000 / 10,000,000 = 2,500,000.
  return (int64_t)(now.QuadPart / frequency.QuadPart * 1000000 +
                   now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}
// The DWM entry point is optional, so callers can test for it before relying on composition
// control.
int RHasDwmEnableComposition() { return PlatformApis.DwmEnableComposition != nullptr; }
DevResult RDwmEnableComposition(uint32_t enable) {
  // Without the entry point the call reports kDevErrNotAvailable instead of calling through a null
  // pointer.
  if (!PlatformApis.DwmEnableComposition) return kDevErrNotAvailable;
  return PlatformApis.DwmEnableComposition(enable);
}

// --- Direct3D object ---
DevResult RGetAdapterIdentifier(DevDirect3D* d3d, uint32_t adapter, uint32_t flags,
                                DevAdapterIdentifier* out) {
  // The platform record is read into a local because its layout differs from DevAdapterIdentifier,
  // and fields are copied one by one below.
  D3DADAPTER_IDENTIFIER9 id;
  ZeroMemory(&id, sizeof(id));
  HRESULT hr = D3d(d3d)->GetAdapterIdentifier(adapter, flags, &id);
  // out is cleared before the result is checked, so a failed query leaves an empty record rather
  // than stale data.
  ZeroMemory(out, sizeof(*out));
  if (FAILED(hr)) return hr;
  memcpy(out->Driver, id.Driver, sizeof(out->Driver));
  memcpy(out->Description, id.Description, sizeof(out->Description));
  memcpy(out->DeviceName, id.DeviceName, sizeof(out->DeviceName));
  // The last byte of each string buffer is forced to zero so every name ends in a terminator, even
  // when the copy filled the buffer completely.
  out->Driver[sizeof(out->Driver) - 1] = 0;
  out->Description[sizeof(out->Description) - 1] = 0;
  out->DeviceName[sizeof(out->DeviceName) - 1] = 0;
  // The 64-bit driver version is split into its two 32-bit halves; HighPart is signed in
  // LARGE_INTEGER, hence the cast.
  out->DriverVersionLow = id.DriverVersion.LowPart;
  out->DriverVersionHigh = (uint32_t)id.DriverVersion.HighPart;
  out->VendorId = id.VendorId;
  out->DeviceId = id.DeviceId;
  out->SubSysId = id.SubSysId;
  out->Revision = id.Revision;
  return hr;
}
// The count covers only modes of the given format, so callers ask once per format they support.
uint32_t RGetAdapterModeCount(DevDirect3D* d3d, uint32_t adapter, DevFormat format) {
  return D3d(d3d)->GetAdapterModeCount(adapter, (D3DFORMAT)format);
}
DevResult RGetAdapterDisplayMode(DevDirect3D* d3d, uint32_t adapter, DevDisplayMode* out) {
  return D3d(d3d)->GetAdapterDisplayMode(adapter, reinterpret_cast<D3DDISPLAYMODE*>(out));
}
DevResult RCheckDeviceFormat(DevDirect3D* d3d, uint32_t adapter, uint32_t type, DevFormat af,
                             uint32_t usage, uint32_t rtype, DevFormat fmt) {
  return D3d(d3d)->CheckDeviceFormat(adapter, (D3DDEVTYPE)type, (D3DFORMAT)af, usage,
                                     (D3DRESOURCETYPE)rtype, (D3DFORMAT)fmt);
}
DevResult RCheckDeviceMultiSampleType(DevDirect3D* d3d, uint32_t adapter, uint32_t type,
                                      DevFormat fmt, int32_t windowed, uint32_t ms,
                                      uint32_t* quality) {
  // The quality count goes through a local so the platform always gets a valid pointer while the
  // caller may pass null. It starts at zero, so a failed check that leaves it alone reports zero
  // levels.
  DWORD q = 0;
  HRESULT hr = D3d(d3d)->CheckDeviceMultiSampleType(adapter, (D3DDEVTYPE)type, (D3DFORMAT)fmt,
                                                    windowed, (D3DMULTISAMPLE_TYPE)ms, &q);
  if (quality) *quality = q;
  return hr;
}
DevResult RCheckDepthStencilMatch(DevDirect3D* d3d, uint32_t adapter, uint32_t type, DevFormat af,
                                  DevFormat rt, DevFormat ds) {
  return D3d(d3d)->CheckDepthStencilMatch(adapter, (D3DDEVTYPE)type, (D3DFORMAT)af, (D3DFORMAT)rt,
                                          (D3DFORMAT)ds);
}
DevResult RGetAdapterCaps(DevDirect3D* d3d, uint32_t adapter, uint32_t type, DevCaps* out) {
  return D3d(d3d)->GetDeviceCaps(adapter, (D3DDEVTYPE)type, reinterpret_cast<D3DCAPS9*>(out));
}
// pp is not const because Direct3D may write back chosen values, such as back-buffer sizes left at
// zero, so the caller sees them in the same record. A new device comes back through out with one
// reference.
DevResult RCreateDevice(DevDirect3D* d3d, uint32_t adapter, uint32_t type, void* focus,
                        uint32_t behaviour, DevPresentParams* pp, DevDevice** out) {
  return D3d(d3d)->CreateDevice(adapter, (D3DDEVTYPE)type, (HWND)focus, behaviour,
                                reinterpret_cast<D3DPRESENT_PARAMETERS*>(pp),
                                Out<IDirect3DDevice9>(out));
}
// mode must be null for a windowed device and give the full-screen mode otherwise. d3d must come
// from RDirect3DCreate9Ex.
DevResult RCreateDeviceEx(DevDirect3D* d3d, uint32_t adapter, uint32_t type, void* focus,
                          uint32_t behaviour, DevPresentParams* pp, DevDisplayModeEx* mode,
                          DevDevice** out) {
  return D3dEx(d3d)->CreateDeviceEx(adapter, (D3DDEVTYPE)type, (HWND)focus, behaviour,
                                    reinterpret_cast<D3DPRESENT_PARAMETERS*>(pp),
                                    reinterpret_cast<D3DDISPLAYMODEEX*>(mode),
                                    Out<IDirect3DDevice9Ex>(out));
}

// --- device ---
DevResult RTestCooperativeLevel(DevDevice* d) { return Dev(d)->TestCooperativeLevel(); }
DevResult RGetDeviceCaps(DevDevice* d, DevCaps* out) {
  return Dev(d)->GetDeviceCaps(reinterpret_cast<D3DCAPS9*>(out));
}
// Null rectangles present the whole back buffer to the whole window. w overrides the target window
// when not null, and r is an optional dirty region.
DevResult RPresent(DevDevice* d, const DevRect* s, const DevRect* t, void* w, const void* r) {
  return Dev(d)->Present(Rc(s), Rc(t), (HWND)w, (const RGNDATA*)r);
}
// The returned surface holds a reference, so the caller must give it back with RRelease.
DevResult RGetBackBuffer(DevDevice* d, uint32_t chain, uint32_t index, uint32_t type,
                         DevSurface** out) {
  return Dev(d)->GetBackBuffer(chain, index, (D3DBACKBUFFER_TYPE)type, Out<IDirect3DSurface9>(out));
}
DevResult RGetSwapChain(DevDevice* d, uint32_t index, DevSwapChain** out) {
  return Dev(d)->GetSwapChain(index, Out<IDirect3DSwapChain9>(out));
}
DevResult RSetDialogBoxMode(DevDevice* d, int32_t on) { return Dev(d)->SetDialogBoxMode(on); }
DevResult RCreateTexture(DevDevice* d, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                         DevFormat f, uint32_t pool, DevTexture** out) {
  // The trailing null is the shared-handle argument, which plain Direct3D 9 requires to be null.
  // The same holds for every create call below.
  return Dev(d)->CreateTexture(w, h, levels, usage, (D3DFORMAT)f, (D3DPOOL)pool,
                               Out<IDirect3DTexture9>(out), nullptr);
}
DevResult RCreateVolumeTexture(DevDevice* d, uint32_t w, uint32_t h, uint32_t depth,
                               uint32_t levels, uint32_t usage, DevFormat f, uint32_t pool,
                               DevVolumeTexture** out) {
  return Dev(d)->CreateVolumeTexture(w, h, depth, levels, usage, (D3DFORMAT)f, (D3DPOOL)pool,
                                     Out<IDirect3DVolumeTexture9>(out), nullptr);
}
DevResult RCreateVertexBuffer(DevDevice* d, uint32_t length, uint32_t usage, uint32_t fvf,
                              uint32_t pool, DevVertexBuffer** out) {
  return Dev(d)->CreateVertexBuffer(length, usage, fvf, (D3DPOOL)pool,
                                    Out<IDirect3DVertexBuffer9>(out), nullptr);
}
DevResult RCreateIndexBuffer(DevDevice* d, uint32_t length, uint32_t usage, DevFormat f,
                             uint32_t pool, DevIndexBuffer** out) {
  return Dev(d)->CreateIndexBuffer(length, usage, (D3DFORMAT)f, (D3DPOOL)pool,
                                   Out<IDirect3DIndexBuffer9>(out), nullptr);
}
DevResult RCreateRenderTarget(DevDevice* d, uint32_t w, uint32_t h, DevFormat f, uint32_t ms,
                              uint32_t q, int32_t lockable, DevSurface** out) {
  return Dev(d)->CreateRenderTarget(w, h, (D3DFORMAT)f, (D3DMULTISAMPLE_TYPE)ms, q, lockable,
                                    Out<IDirect3DSurface9>(out), nullptr);
}
DevResult RCreateDepthStencilSurface(DevDevice* d, uint32_t w, uint32_t h, DevFormat f, uint32_t ms,
                                     uint32_t q, int32_t discard, DevSurface** out) {
  return Dev(d)->CreateDepthStencilSurface(w, h, (D3DFORMAT)f, (D3DMULTISAMPLE_TYPE)ms, q, discard,
                                           Out<IDirect3DSurface9>(out), nullptr);
}
DevResult RUpdateSurface(DevDevice* d, DevSurface* s, const DevRect* sr, DevSurface* t,
                         const int32_t* point) {
  // point is read as two int32 values, x then y, matching the two 32-bit LONGs of a Win32 POINT.
  // Null rectangles and points mean the whole source at the origin.
  return Dev(d)->UpdateSurface(Surf(s), Rc(sr), Surf(t), reinterpret_cast<const POINT*>(point));
}
// Both textures are taken as untyped pointers because plain and volume textures share the base
// texture interface, so either kind can be passed.
DevResult RUpdateTexture(DevDevice* d, void* s, void* t) {
  return Dev(d)->UpdateTexture(reinterpret_cast<IDirect3DBaseTexture9*>(s),
                               reinterpret_cast<IDirect3DBaseTexture9*>(t));
}
// Copies a render target into a surface the CPU can read, typically one from
// RCreateOffscreenPlainSurface in system memory with matching size and format.
DevResult RGetRenderTargetData(DevDevice* d, DevSurface* s, DevSurface* t) {
  return Dev(d)->GetRenderTargetData(Surf(s), Surf(t));
}
DevResult RStretchRect(DevDevice* d, DevSurface* s, const DevRect* sr, DevSurface* t,
                       const DevRect* tr, uint32_t filter) {
  return Dev(d)->StretchRect(Surf(s), Rc(sr), Surf(t), Rc(tr), (D3DTEXTUREFILTERTYPE)filter);
}
DevResult RColorFill(DevDevice* d, DevSurface* s, const DevRect* r, uint32_t color) {
  return Dev(d)->ColorFill(Surf(s), Rc(r), color);
}
DevResult RCreateOffscreenPlainSurface(DevDevice* d, uint32_t w, uint32_t h, DevFormat f,
                                       uint32_t pool, DevSurface** out) {
  return Dev(d)->CreateOffscreenPlainSurface(w, h, (D3DFORMAT)f, (D3DPOOL)pool,
                                             Out<IDirect3DSurface9>(out), nullptr);
}
DevResult RSetRenderTarget(DevDevice* d, uint32_t i, DevSurface* s) {
  return Dev(d)->SetRenderTarget(i, Surf(s));
}
DevResult RSetDepthStencilSurface(DevDevice* d, DevSurface* s) {
  return Dev(d)->SetDepthStencilSurface(Surf(s));
}
// Like RGetBackBuffer, this adds a reference the caller must release.
DevResult RGetDepthStencilSurface(DevDevice* d, DevSurface** out) {
  return Dev(d)->GetDepthStencilSurface(Out<IDirect3DSurface9>(out));
}
// Draw calls must fall between RBeginScene and REndScene, and RPresent comes after REndScene.
DevResult RBeginScene(DevDevice* d) { return Dev(d)->BeginScene(); }
DevResult REndScene(DevDevice* d) { return Dev(d)->EndScene(); }
DevResult RClear(DevDevice* d, uint32_t count, const DevRect* rects, uint32_t flags, uint32_t color,
                 float z, uint32_t stencil) {
  // The rectangles are reinterpreted as D3DRECT, which shares RECT's four-LONG order. A count of
  // zero with null rectangles clears the whole viewport.
  return Dev(d)->Clear(count, reinterpret_cast<const D3DRECT*>(rects), flags, color, z, stencil);
}
DevResult RSetTransform(DevDevice* d, uint32_t state, const DevMatrix* m) {
  return Dev(d)->SetTransform((D3DTRANSFORMSTATETYPE)state, reinterpret_cast<const D3DMATRIX*>(m));
}
DevResult RSetViewport(DevDevice* d, const DevViewport* v) {
  return Dev(d)->SetViewport(reinterpret_cast<const D3DVIEWPORT9*>(v));
}
DevResult RSetMaterial(DevDevice* d, const DevMaterial* m) {
  return Dev(d)->SetMaterial(reinterpret_cast<const D3DMATERIAL9*>(m));
}
DevResult RGetMaterial(DevDevice* d, DevMaterial* m) {
  return Dev(d)->GetMaterial(reinterpret_cast<D3DMATERIAL9*>(m));
}
DevResult RSetLight(DevDevice* d, uint32_t i, const DevLight* l) {
  return Dev(d)->SetLight(i, reinterpret_cast<const D3DLIGHT9*>(l));
}
DevResult RLightEnable(DevDevice* d, uint32_t i, int32_t on) { return Dev(d)->LightEnable(i, on); }
DevResult RSetRenderState(DevDevice* d, uint32_t s, uint32_t v) {
  return Dev(d)->SetRenderState((D3DRENDERSTATETYPE)s, v);
}
// A null texture unbinds the stage. Any texture kind may be bound since all share the base
// interface.
DevResult RSetTexture(DevDevice* d, uint32_t stage, void* t) {
  return Dev(d)->SetTexture(stage, reinterpret_cast<IDirect3DBaseTexture9*>(t));
}
DevResult RSetTextureStageState(DevDevice* d, uint32_t stage, uint32_t type, uint32_t v) {
  return Dev(d)->SetTextureStageState(stage, (D3DTEXTURESTAGESTATETYPE)type, v);
}
DevResult RSetSamplerState(DevDevice* d, uint32_t sampler, uint32_t type, uint32_t v) {
  return Dev(d)->SetSamplerState(sampler, (D3DSAMPLERSTATETYPE)type, v);
}
DevResult RSetScissorRect(DevDevice* d, const DevRect* r) { return Dev(d)->SetScissorRect(Rc(r)); }
// The vertex data is read straight from the caller's memory during the call, so no vertex buffer
// is needed and the memory can be reused as soon as the call returns.
DevResult RDrawPrimitiveUP(DevDevice* d, uint32_t type, uint32_t count, const void* data,
                           uint32_t stride) {
  return Dev(d)->DrawPrimitiveUP((D3DPRIMITIVETYPE)type, count, data, stride);
}
DevResult RDrawIndexedPrimitiveUP(DevDevice* d, uint32_t type, uint32_t minIndex,
                                  uint32_t vertexCount, uint32_t primitiveCount,
                                  const void* indices, DevFormat indexFormat, const void* vertices,
                                  uint32_t stride) {
  return Dev(d)->DrawIndexedPrimitiveUP((D3DPRIMITIVETYPE)type, minIndex, vertexCount,
                                        primitiveCount, indices, (D3DFORMAT)indexFormat, vertices,
                                        stride);
}
// e must end with the D3DDECL_END terminator element, since Direct3D reads until it finds one.
DevResult RCreateVertexDeclaration(DevDevice* d, const DevVertexElement* e, DevVertexDecl** out) {
  return Dev(d)->CreateVertexDeclaration(reinterpret_cast<const D3DVERTEXELEMENT9*>(e),
                                         Out<IDirect3DVertexDeclaration9>(out));
}
DevResult RSetVertexDeclaration(DevDevice* d, DevVertexDecl* decl) {
  return Dev(d)->SetVertexDeclaration(reinterpret_cast<IDirect3DVertexDeclaration9*>(decl));
}
DevResult RSetFVF(DevDevice* d, uint32_t fvf) { return Dev(d)->SetFVF(fvf); }
// code is compiled shader bytecode as 32-bit tokens, passed as DWORDs; the layout matches because
// DWORD is 32 bits.
DevResult RCreateVertexShader(DevDevice* d, const uint32_t* code, DevVertexShader** out) {
  return Dev(d)->CreateVertexShader(reinterpret_cast<const DWORD*>(code),
                                    Out<IDirect3DVertexShader9>(out));
}
DevResult RSetVertexShader(DevDevice* d, DevVertexShader* s) {
  return Dev(d)->SetVertexShader(reinterpret_cast<IDirect3DVertexShader9*>(s));
}
DevResult RSetVertexShaderConstantF(DevDevice* d, uint32_t s, const float* v, uint32_t n) {
  return Dev(d)->SetVertexShaderConstantF(s, v, n);
}
DevResult RSetVertexShaderConstantI(DevDevice* d, uint32_t s, const int32_t* v, uint32_t n) {
  // Integer and boolean constants both travel as int32_t, matching int and the 32-bit BOOL, so the
  // buffers can be passed without conversion.
  return Dev(d)->SetVertexShaderConstantI(s, reinterpret_cast<const int*>(v), n);
}
DevResult RSetVertexShaderConstantB(DevDevice* d, uint32_t s, const int32_t* v, uint32_t n) {
  return Dev(d)->SetVertexShaderConstantB(s, reinterpret_cast<const BOOL*>(v), n);
}
DevResult RCreatePixelShader(DevDevice* d, const uint32_t* code, DevPixelShader** out) {
  return Dev(d)->CreatePixelShader(reinterpret_cast<const DWORD*>(code),
                                   Out<IDirect3DPixelShader9>(out));
}
DevResult RSetPixelShader(DevDevice* d, DevPixelShader* s) {
  return Dev(d)->SetPixelShader(reinterpret_cast<IDirect3DPixelShader9*>(s));
}
DevResult RSetPixelShaderConstantF(DevDevice* d, uint32_t s, const float* v, uint32_t n) {
  return Dev(d)->SetPixelShaderConstantF(s, v, n);
}
DevResult RSetPixelShaderConstantI(DevDevice* d, uint32_t s, const int32_t* v, uint32_t n) {
  return Dev(d)->SetPixelShaderConstantI(s, reinterpret_cast<const int*>(v), n);
}
DevResult RSetPixelShaderConstantB(DevDevice* d, uint32_t s, const int32_t* v, uint32_t n) {
  return Dev(d)->SetPixelShaderConstantB(s, reinterpret_cast<const BOOL*>(v), n);
}
// Only valid on a device created through RCreateDeviceEx.
DevResult RSetMaximumFrameLatency(DevDevice* d, uint32_t frames) {
  return DevEx(d)->SetMaximumFrameLatency(frames);
}
DevResult RCreateEventQuery(DevDevice* d, DevQuery** out) {
  // An event query carries no data; it only tells whether the GPU has passed the point where it
  // was issued.
  return Dev(d)->CreateQuery(D3DQUERYTYPE_EVENT, Out<IDirect3DQuery9>(out));
}
DevResult RQueryIssueEnd(DevQuery* q) {
  // Marks the current position in the command stream, which RQueryGetDataFlush then polls for.
  return reinterpret_cast<IDirect3DQuery9*>(q)->Issue(D3DISSUE_END);
}
// S_OK once the work before the query is done, S_FALSE (1) while it is not.
DevResult RQueryGetDataFlush(DevQuery* q) {
  // No data buffer is needed for an event query. The flush flag pushes buffered commands to the
  // GPU, so repeated polling keeps making progress instead of waiting on commands still queued on
  // the CPU.
  return reinterpret_cast<IDirect3DQuery9*>(q)->GetData(nullptr, 0, D3DGETDATA_FLUSH);
}

// --- swap chain, resources ---
DevResult RSwapChainPresent(DevSwapChain* c, const DevRect* s, const DevRect* t, void* w,
                            const void* r, uint32_t flags) {
  return reinterpret_cast<IDirect3DSwapChain9*>(c)->Present(Rc(s), Rc(t), (HWND)w,
                                                            (const RGNDATA*)r, flags);
}
DevResult RGetSurfaceLevel(DevTexture* t, uint32_t level, DevSurface** out) {
  return Tex(t)->GetSurfaceLevel(level, Out<IDirect3DSurface9>(out));
}
DevResult RTextureLockRect(DevTexture* t, uint32_t level, DevLockedRect* out, const DevRect* r,
                           uint32_t flags) {
  // A successful lock must be matched by RTextureUnlockRect on the same level before the texture
  // is used for drawing.
  return Tex(t)->LockRect(level, reinterpret_cast<D3DLOCKED_RECT*>(out), Rc(r), flags);
}
DevResult RTextureUnlockRect(DevTexture* t, uint32_t level) { return Tex(t)->UnlockRect(level); }
DevResult RSurfaceGetDesc(DevSurface* s, DevSurfaceDesc* out) {
  return Surf(s)->GetDesc(reinterpret_cast<D3DSURFACE_DESC*>(out));
}
DevResult RSurfaceLockRect(DevSurface* s, DevLockedRect* out, const DevRect* r, uint32_t flags) {
  return Surf(s)->LockRect(reinterpret_cast<D3DLOCKED_RECT*>(out), Rc(r), flags);
}
DevResult RSurfaceUnlockRect(DevSurface* s) { return Surf(s)->UnlockRect(); }
DevResult RVertexBufferLock(DevVertexBuffer* b, uint32_t offset, uint32_t size, void** data,
                            uint32_t flags) {
  // An offset and size of zero lock the whole buffer. data receives the CPU pointer, which is
  // valid only until RVertexBufferUnlock.
  return reinterpret_cast<IDirect3DVertexBuffer9*>(b)->Lock(offset, size, data, flags);
}
DevResult RVertexBufferUnlock(DevVertexBuffer* b) {
  return reinterpret_cast<IDirect3DVertexBuffer9*>(b)->Unlock();
}
DevResult RVolumeLockBox(DevVolumeTexture* t, uint32_t level, DevLockedBox* out, const DevBox* b,
                         uint32_t flags) {
  return Vol(t)->LockBox(level, reinterpret_cast<D3DLOCKED_BOX*>(out),
                         reinterpret_cast<const D3DBOX*>(b), flags);
}
DevResult RVolumeUnlockBox(DevVolumeTexture* t, uint32_t level) { return Vol(t)->UnlockBox(level); }
// Every handle type here is a COM object, so one release works for all of them. It returns the
// remaining reference count, and zero means the object is gone.
uint32_t RRelease(void* object) { return reinterpret_cast<IUnknown*>(object)->Release(); }

// --- DirectDraw 7 ---
DevResult RDirectDrawInitialize(DevDirectDraw* dd) { return Dd(dd)->Initialize(nullptr); }
DevResult RDirectDrawSetCooperativeLevel(DevDirectDraw* dd, void* window, uint32_t flags) {
  return Dd(dd)->SetCooperativeLevel((HWND)window, flags);
}
DevResult RWaitForVerticalBlank(DevDirectDraw* dd, uint32_t flags) {
  // The last argument is an event handle that must be null, so the call blocks as the flags
  // request.
  return Dd(dd)->WaitForVerticalBlank(flags, nullptr);
}

// LM_DEVICE_OPS expands once per operation into &R<name>, filling the table positionally. Each
// listed operation needs a matching R function here or the build fails.
const DeviceBackend kRealBackend = {
#define LM_REAL_ENTRY(ret, name, params) &R##name,
    LM_DEVICE_OPS(LM_REAL_ENTRY)
#undef LM_REAL_ENTRY
};

}  // namespace

const DeviceBackend* RealDeviceBackend() { return &kRealBackend; }
// Starts on the real platform; UseSimulatedDevice and UseRealDevice switch this pointer at run
// time.
const DeviceBackend* ActiveDeviceBackend = &kRealBackend;

}  // namespace LmLib
