// The simulated device's answer to each platform call. Every call is recorded with up to four
// of its arguments and then checked against the failure switches.
#include <cstring>

#include "graphics/device/device_sim_object.h"

namespace LmLib {
namespace {

SimDeviceRecord& S = SimDevice;

// Records the call; true when the failure switches say this one fails.
bool Call(DevCallId id, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
  // Recording comes before the switches are consulted, so a call made to fail still shows in the
  // log. Past kSimMaxCalls entries nothing more is recorded, but the switches still apply.
  // Example: failAfter 2, failCount 1 gives success, success, failure, then success again.
  if (S.callCount < kSimMaxCalls) S.calls[S.callCount++] = {id, {a0, a1, a2, a3}};
  // While failAfter is positive, each call uses up one success and does not touch failCount.
  if (S.failAfter[id] > 0) {
    S.failAfter[id]--;
    return false;
  }
  if (S.failCount[id] == 0) return false;
  // A negative count is never decremented, so -1 keeps failing every later call. A count of 0
  // means the call is no longer failed.
  if (S.failCount[id] > 0) S.failCount[id]--;
  return true;
}

// Linear search; a count of 0 finds nothing.
bool Listed(const DevFormat* list, int count, DevFormat f) {
  for (int i = 0; i < count; i++)
    if (list[i] == f) return true;
  return false;
}

// Hands the object out as the caller's handle type. A null object becomes out-of-video-memory with
// *out null, so creators can pass a failed allocation straight through.
template <typename T>
DevResult Give(SimObject* o, T** out) {
  *out = reinterpret_cast<T*>(o);
  return o ? kDevOk : kDevErrOutOfVideoMemory;
}

SimObject* NewSurface(uint32_t w, uint32_t h, DevFormat f, uint32_t usage, uint32_t pool) {
  // A zero width or height yields null, which Give turns into out-of-video-memory. No pixel memory
  // is made here; it comes later from SimLevelPixels when a lock needs it.
  if (w == 0 || h == 0) return nullptr;
  SimObject* o = SimNewObject(kSimSurface);
  if (!o) return nullptr;
  o->width = w;
  o->height = h;
  o->format = f;
  o->usage = usage;
  o->pool = pool;
  o->levels = 1;
  return o;
}

// Shared by texture and surface locks. The level's memory is made first. The locked flag belongs
// to the whole object, so a second lock on any level is refused until the unlock.
DevResult Lock(SimObject* o, uint32_t level, const DevRect* r, DevLockedRect* out) {
  unsigned char* p = SimLevelPixels(o, level);
  if (!p || o->locked) return kDevErrInvalidCall;
  int bpp = SimBytesPerPixel(o->format);
  if (r) {
    // The rectangle must be non-empty and lie inside the level. Example: width 256 at level 2
    // gives 64, so right 64 passes and right 65 is refused.
    uint32_t w = o->width >> level, h = o->height >> level;
    if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom ||
        (uint32_t)r->right > w || (uint32_t)r->bottom > h)
      return kDevErrInvalidCall;
    // Moves to the rectangle's first texel. Example: pitch 1024, 4 bytes per pixel, left 8, top 2
    // gives 2*1024 + 8*4 = 2080 bytes.
    p += (size_t)r->top * o->pitch[level] + (size_t)r->left * bpp;
  }
  o->locked = 1;
  // The full row pitch is returned even for a sub-rectangle, so stepping rows from pBits walks
  // down the rectangle.
  out->Pitch = o->pitch[level];
  out->pBits = p;
  return kDevOk;
}

// --- Win32 ---
DevModule* SLoadLibraryA(const char* name) {
  // The name is ignored. Without the DLL flag the load returns null like a failed load, but the
  // attempt is still recorded.
  if (Call(kCallLoadLibraryA) || !S.hasD3d9Dll) return nullptr;
  return reinterpret_cast<DevModule*>(SimNewObject(kSimModule));
}
// Returns 0 for anything that is not a live module, and 1 after releasing one.
int SFreeLibrary(DevModule* m) {
  Call(kCallFreeLibrary);
  SimObject* o = SimCast(m, kSimModule);
  if (!o) return 0;
  SimReleaseObject(o);
  return 1;
}
// The entry "addresses" are the module itself plus a small tag; nothing ever calls them.
void* SGetProcAddress(DevModule* m, const char* name) {
  // The names are compared before recording, so the recorded argument tells tests which entry was
  // asked for: 1 plain, 2 extended, 0 any other. The create functions below only test the returned
  // pointer for null.
  bool ex = strcmp(name, "Direct3DCreate9Ex") == 0, plain = strcmp(name, "Direct3DCreate9") == 0;
  if (Call(kCallGetProcAddress, ex ? 2 : plain ? 1 : 0) || !SimCast(m, kSimModule)) return nullptr;
  if (ex && S.hasCreate9Ex) return reinterpret_cast<char*>(m) + 2;
  if (plain && S.hasCreate9) return reinterpret_cast<char*>(m) + 1;
  return nullptr;
}
DevDirect3D* SDirect3DCreate9(void* entry, uint32_t sdk) {
  // The entry pointer is only tested for null; the SDK value is recorded but not checked.
  if (Call(kCallDirect3DCreate9, sdk) || !entry) return nullptr;
  return reinterpret_cast<DevDirect3D*>(SimNewObject(kSimDirect3D));
}
DevResult SDirect3DCreate9Ex(void* entry, uint32_t sdk, DevDirect3D** out) {
  *out = nullptr;
  // *out is cleared first, so every failure leaves null. The extended mark is what SCreateDeviceEx
  // and SSetMaximumFrameLatency require.
  if (Call(kCallDirect3DCreate9Ex, sdk) || !entry) return kDevErrNotAvailable;
  SimObject* o = SimNewObject(kSimDirect3D);
  if (o) o->extended = 1;
  return Give(o, out);
}
DevResult SCoCreateDirectDraw7(DevDirectDraw** out) {
  *out = nullptr;
  if (Call(kCallCoCreateDirectDraw7)) return kDevFail;
  return Give(SimNewObject(kSimDirectDraw), out);
}
// Matches width, height and bit depth only. The frequency is not compared here; it is governed by
// refuseRefreshRate.
bool Offered(const DevDisplaySettings* m) {
  for (int i = 0; i < S.displayModeCount; i++) {
    const DevDisplaySettings& d = S.displayModes[i];
    if (d.PelsWidth == m->PelsWidth && d.PelsHeight == m->PelsHeight &&
        d.BitsPerPel == m->BitsPerPel)
      return true;
  }
  return false;
}
int32_t SChangeDisplaySettingsA(const DevDisplaySettings* m, uint32_t flags) {
  // The fourth recorded argument is the frequency only when the fields flag names it, else 0.
  bool failed = Call(kCallChangeDisplaySettingsA, m ? m->PelsWidth : 0, m ? m->PelsHeight : 0,
                     m ? m->BitsPerPel : 0,
                     m ? (m->Fields & kDmDisplayFrequency ? m->DisplayFrequency : 0) : 0);
  // Checks in order: switch and refuse-all, then a null mode (restoring the stored mode) succeeds,
  // then the offered list, then the rate. Example: an offered 1024x768x32 at 75 Hz fails under
  // refuseRefreshRate, but succeeds without the frequency field. currentDisplay changes only on
  // success.
  if (failed || S.refuseAllDisplayChanges) return kDispChangeFailed;
  if (!m) return kDispChangeSuccessful;
  if (!Offered(m)) return kDispChangeFailed;
  if ((m->Fields & kDmDisplayFrequency) && S.refuseRefreshRate) return kDispChangeFailed;
  S.currentDisplay = *m;
  return kDispChangeSuccessful;
}
int SEnumDisplaySettingsA(uint32_t index, DevDisplaySettings* out) {
  // An index at or past displayModeCount returns 0, which ends an enumeration loop.
  if (Call(kCallEnumDisplaySettingsA, index) || index >= (uint32_t)S.displayModeCount) return 0;
  *out = S.displayModes[index];
  return 1;
}
void SSleep(uint32_t ms) {
  Call(kCallSleep, ms);
  // No real waiting: the virtual clock jumps by ms*1000 µs, so Sleep(5) adds 5000.
  S.now += (int64_t)ms * 1000;
}
int64_t SMicroseconds() { return S.now; }  // not recorded: the clock is read constantly
int SHasDwmEnableComposition() {
  Call(kCallHasDwmEnableComposition);
  return S.hasDwmComposition;
}
DevResult SDwmEnableComposition(uint32_t enable) {
  // Enabling or disabling composition fails outright when the platform lacks it.
  if (Call(kCallDwmEnableComposition, enable) || !S.hasDwmComposition) return kDevFail;
  return kDevOk;
}

// --- Direct3D object ---
DevResult SGetAdapterIdentifier(DevDirect3D* d, uint32_t adapter, uint32_t flags,
                                DevAdapterIdentifier* out) {
  // Each Direct3D-object query fails both when switched to fail and when the handle is not a live
  // Direct3D object.
  if (Call(kCallGetAdapterIdentifier, adapter, flags) || !SimCast(d, kSimDirect3D))
    return kDevErrInvalidCall;
  *out = S.identifier;
  return kDevOk;
}
uint32_t SGetAdapterModeCount(DevDirect3D* d, uint32_t adapter, DevFormat f) {
  if (Call(kCallGetAdapterModeCount, adapter, f) || !SimCast(d, kSimDirect3D)) return 0;
  // Any listed format reports a fixed four modes; all others report none.
  return Listed(S.modeFormats, S.modeFormatCount, f) ? 4 : 0;
}
DevResult SGetAdapterDisplayMode(DevDirect3D* d, uint32_t adapter, DevDisplayMode* out) {
  if (Call(kCallGetAdapterDisplayMode, adapter) || !SimCast(d, kSimDirect3D))
    return kDevErrInvalidCall;
  *out = S.desktop;
  return kDevOk;
}
DevResult SCheckDeviceFormat(DevDirect3D* d, uint32_t adapter, uint32_t type, DevFormat af,
                             uint32_t usage, uint32_t rtype, DevFormat f) {
  // Recorded as usage, resource type, format, adapter format. Adapter, device type and resource
  // type do not affect the answer.
  if (Call(kCallCheckDeviceFormat, usage, rtype, f, af) || !SimCast(d, kSimDirect3D))
    return kDevErrNotAvailable;
  // Only the render-target usage bit selects the target list. Any other usage, including
  // depth-stencil, is checked against the texture list.
  bool ok = (usage & kUsageRenderTarget) ? Listed(S.targetFormats, S.targetFormatCount, f)
                                         : Listed(S.textureFormats, S.textureFormatCount, f);
  return ok ? kDevOk : kDevErrNotAvailable;
}
DevResult SCheckDeviceMultiSampleType(DevDirect3D* d, uint32_t adapter, uint32_t type, DevFormat f,
                                      int32_t windowed, uint32_t ms, uint32_t* quality) {
  // Quality is zeroed before any check, so every failure leaves 0 behind.
  if (quality) *quality = 0;
  if (Call(kCallCheckDeviceMultiSampleType, f, windowed, ms) || !SimCast(d, kSimDirect3D))
    return kDevErrNotAvailable;
  // Types are compared as numbers. With maxMultiSample 4, type 4 passes and type 8 is refused;
  // with 0, only type 0 passes. Every accepted type reports the same quality level count.
  if (ms > S.maxMultiSample) return kDevErrNotAvailable;
  if (quality) *quality = S.multiSampleQualityLevels;
  return kDevOk;
}
DevResult SCheckDepthStencilMatch(DevDirect3D* d, uint32_t adapter, uint32_t type, DevFormat af,
                                  DevFormat rt, DevFormat ds) {
  if (Call(kCallCheckDepthStencilMatch, ds, af, rt) || !SimCast(d, kSimDirect3D))
    return kDevErrNotAvailable;
  // Only the depth-stencil format decides; the adapter and render-target formats are just
  // recorded.
  return Listed(S.depthFormats, S.depthFormatCount, ds) ? kDevOk : kDevErrNotAvailable;
}
DevResult SGetAdapterCaps(DevDirect3D* d, uint32_t adapter, uint32_t type, DevCaps* out) {
  if (Call(kCallGetAdapterCaps, adapter, type) || !SimCast(d, kSimDirect3D))
    return kDevErrInvalidCall;
  *out = S.adapterCaps;
  return kDevOk;
}
// Shared by both create paths. Behaviour flags are kept in usage, where SGetDeviceCaps reads them.
// The back buffer's size and format are kept in width, height and format.
DevResult MakeDevice(SimObject* d3d, uint32_t behaviour, DevPresentParams* pp, int extended,
                     DevDevice** out) {
  *out = nullptr;
  // A null Direct3D pointer also covers a handle that failed SimCast in the caller.
  if (!d3d || !pp || pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0)
    return kDevErrInvalidCall;
  SimObject* dev = SimNewObject(kSimDevice);
  if (!dev) return kDevErrOutOfVideoMemory;
  dev->extended = extended;
  dev->usage = behaviour;
  dev->width = pp->BackBufferWidth;
  dev->height = pp->BackBufferHeight;
  dev->format = pp->BackBufferFormat;
  dev->backBuffer =
      NewSurface(dev->width, dev->height, dev->format, kUsageRenderTarget, kPoolDefault);
  dev->swapChain = SimNewObject(kSimSwapChain);
  // The swap chain's owner points back at its device.
  if (dev->swapChain) dev->swapChain->owner = dev;
  // If either child could not be made, the half-built device is released and creation reports out
  // of video memory.
  if (!dev->backBuffer || !dev->swapChain) {
    SimReleaseObject(dev);
    return kDevErrOutOfVideoMemory;
  }
  *out = reinterpret_cast<DevDevice*>(dev);
  return kDevOk;
}
DevResult SCreateDevice(DevDirect3D* d, uint32_t adapter, uint32_t type, void* focus,
                        uint32_t behaviour, DevPresentParams* pp, DevDevice** out) {
  *out = nullptr;
  // Present parameters and behaviour are captured before the failure check, so a test can inspect
  // what was asked for even when creation is made to fail. The focus window is ignored.
  if (pp) S.lastPresentParams = *pp;
  S.lastBehaviour = behaviour;
  if (Call(kCallCreateDevice, behaviour, adapter, type)) return kDevErrNotAvailable;
  return MakeDevice(SimCast(d, kSimDirect3D), behaviour, pp, 0, out);
}
DevResult SCreateDeviceEx(DevDirect3D* d, uint32_t adapter, uint32_t type, void* focus,
                          uint32_t behaviour, DevPresentParams* pp, DevDisplayModeEx* mode,
                          DevDevice** out) {
  *out = nullptr;
  if (pp) S.lastPresentParams = *pp;
  S.lastBehaviour = behaviour;
  // Whether a display mode was passed is recorded separately, since lastDisplayModeEx keeps its
  // old value when none is given.
  S.lastDisplayModeExGiven = mode != nullptr;
  if (mode) S.lastDisplayModeEx = *mode;
  if (Call(kCallCreateDeviceEx, behaviour, adapter, type, mode != nullptr))
    return kDevErrNotAvailable;
  SimObject* o = SimCast(d, kSimDirect3D);
  // A Direct3D object from the plain create function cannot make an extended device.
  if (!o || !o->extended) return kDevErrInvalidCall;
  return MakeDevice(o, behaviour, pp, 1, out);
}

// --- device ---
SimObject* DevOf(DevDevice* d) { return SimCast(d, kSimDevice); }
// For calls whose only effect is the record. It returns on both paths, so it must end its
// function. Fails with kDevFail when switched or when d is not a live device. The ## drops the
// comma when there are no arguments.
#define SIM_DEVICE_CALL(id, ...)                             \
  if (Call(id, ##__VA_ARGS__) || !DevOf(d)) return kDevFail; \
  return kDevOk;

DevResult STestCooperativeLevel(DevDevice* d) {
  if (Call(kCallTestCooperativeLevel) || !DevOf(d)) return kDevFail;
  // deviceLost affects only this and the presents; other device calls keep succeeding.
  return S.deviceLost ? kDevErrDeviceLost : kDevOk;
}
DevResult SGetDeviceCaps(DevDevice* d, DevCaps* out) {
  SimObject* o = DevOf(d);
  if (Call(kCallGetDeviceCaps) || !o) return kDevErrInvalidCall;
  *out = S.adapterCaps;
  // The device reports the adapter caps, except that a software-vertex device may report shader
  // versions of 0. The behaviour flags were stored in usage by MakeDevice.
  if ((o->usage & kCreateSoftwareVertexProcessing) && S.softwareDeviceCapsZeroShaders)
    out->VertexShaderVersion = out->PixelShaderVersion = 0;
  return kDevOk;
}
// The rectangles, window and region are ignored.
DevResult SPresent(DevDevice* d, const DevRect*, const DevRect*, void*, const void*) {
  if (Call(kCallPresent) || !DevOf(d)) return kDevFail;
  return S.deviceLost ? kDevErrDeviceLost : kDevOk;
}
DevResult SGetBackBuffer(DevDevice* d, uint32_t chain, uint32_t index, uint32_t type,
                         DevSurface** out) {
  *out = nullptr;
  SimObject* o = DevOf(d);
  // Only swap chain 0, buffer 0 exists.
  if (Call(kCallGetBackBuffer, chain, index, type) || !o || chain || index)
    return kDevErrInvalidCall;
  // A reference is added for the caller to release; the device keeps its own pointer.
  SimAddRef(o->backBuffer);
  return Give(o->backBuffer, out);
}
DevResult SGetSwapChain(DevDevice* d, uint32_t index, DevSwapChain** out) {
  *out = nullptr;
  SimObject* o = DevOf(d);
  if (Call(kCallGetSwapChain, index) || !o || index) return kDevErrInvalidCall;
  SimAddRef(o->swapChain);
  return Give(o->swapChain, out);
}
DevResult SSetDialogBoxMode(DevDevice* d, int32_t on){
    // Dialog-box mode only records the flag. For textures, zero width or height is refused. A
    // level count of 0 becomes one level, not a full chain: 256x256 with 0 levels has 1 level.
    SIM_DEVICE_CALL(kCallSetDialogBoxMode, (uint32_t)on)} DevResult
    SCreateTexture(DevDevice* d, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                   DevFormat f, uint32_t pool, DevTexture** out) {
  *out = nullptr;
  if (Call(kCallCreateTexture, w, h, f, levels) || !DevOf(d) || !w || !h)
    return kDevErrOutOfVideoMemory;
  SimObject* o = SimNewObject(kSimTexture);
  if (!o) return kDevErrOutOfVideoMemory;
  o->width = w;
  o->height = h;
  o->depth = 1;
  o->levels = levels ? levels : 1;
  o->format = f;
  o->usage = usage;
  o->pool = pool;
  return Give(o, out);
}
DevResult SCreateVolumeTexture(DevDevice* d, uint32_t w, uint32_t h, uint32_t depth,
                               uint32_t levels, uint32_t usage, DevFormat f, uint32_t pool,
                               DevVolumeTexture** out) {
  *out = nullptr;
  // Volumes are also refused with zero depth. No pixel memory exists until a lock or copy needs
  // it.
  if (Call(kCallCreateVolumeTexture, w, h, depth, f) || !DevOf(d) || !w || !h || !depth)
    return kDevErrOutOfVideoMemory;
  SimObject* o = SimNewObject(kSimVolumeTexture);
  if (!o) return kDevErrOutOfVideoMemory;
  o->width = w;
  o->height = h;
  o->depth = depth;
  o->levels = levels ? levels : 1;
  o->format = f;
  o->usage = usage;
  o->pool = pool;
  return Give(o, out);
}
DevResult SCreateVertexBuffer(DevDevice* d, uint32_t length, uint32_t usage, uint32_t fvf,
                              uint32_t pool, DevVertexBuffer** out) {
  *out = nullptr;
  // Usage, FVF and pool are only recorded; a zero length is refused.
  if (Call(kCallCreateVertexBuffer, length, usage, fvf, pool) || !DevOf(d) || !length)
    return kDevErrOutOfVideoMemory;
  SimObject* o = SimNewObject(kSimVertexBuffer);
  if (!o) return kDevErrOutOfVideoMemory;
  // The length becomes a one-row L8 image, so the shared level-memory code sizes and serves the
  // buffer.
  o->width = length;
  o->height = 1;
  o->format = kFmtL8;
  return Give(o, out);
}
DevResult SCreateIndexBuffer(DevDevice* d, uint32_t length, uint32_t usage, DevFormat f,
                             uint32_t pool, DevIndexBuffer** out) {
  *out = nullptr;
  if (Call(kCallCreateIndexBuffer, length, usage, f, pool) || !DevOf(d) || !length)
    return kDevErrOutOfVideoMemory;
  SimObject* o = SimNewObject(kSimIndexBuffer);
  if (!o) return kDevErrOutOfVideoMemory;
  o->width = length;
  o->height = 1;
  o->format = kFmtL8;
  return Give(o, out);
}
DevResult SCreateRenderTarget(DevDevice* d, uint32_t w, uint32_t h, DevFormat f, uint32_t ms,
                              uint32_t q, int32_t lockable, DevSurface** out) {
  *out = nullptr;
  // Lockable is ignored. A zero size reaches Give as null and reports out of video memory.
  if (Call(kCallCreateRenderTarget, w, h, f, ms) || !DevOf(d)) return kDevErrOutOfVideoMemory;
  SimObject* o = NewSurface(w, h, f, kUsageRenderTarget, kPoolDefault);
  // The comma expression sets both fields only when the surface exists.
  if (o) o->multiSample = ms, o->quality = q;
  return Give(o, out);
}
DevResult SCreateDepthStencilSurface(DevDevice* d, uint32_t w, uint32_t h, DevFormat f, uint32_t ms,
                                     uint32_t q, int32_t discard, DevSurface** out) {
  *out = nullptr;
  if (Call(kCallCreateDepthStencilSurface, w, h, f, ms) || !DevOf(d))
    return kDevErrOutOfVideoMemory;
  // The discard flag is ignored; the surface is marked by its depth-stencil usage.
  SimObject* o = NewSurface(w, h, f, kUsageDepthStencil, kPoolDefault);
  if (o) o->multiSample = ms, o->quality = q;
  return Give(o, out);
}
// UpdateSurface only records; no pixels move.
DevResult SUpdateSurface(DevDevice* d, DevSurface*, const DevRect*, DevSurface*,
                         const int32_t*){SIM_DEVICE_CALL(kCallUpdateSurface)}
// Copies the levels the source has written, so uploads through staging textures can be read
// back from the destination like the real device's.
DevResult SUpdateTexture(DevDevice* d, void* source, void* dest) {
  if (Call(kCallUpdateTexture) || !DevOf(d)) return kDevFail;
  // Any live object is looked up, and the kinds are compared on the next lines.
  SimObject* s = SimCast(source, 0);
  SimObject* t = SimCast(dest, 0);
  bool textures =
      s && t && s->kind == t->kind && (s->kind == kSimTexture || s->kind == kSimVolumeTexture);
  // Kind, size, depth and format must match, but the level counts may differ. The copy covers the
  // smaller count, capped at kSimMaxLevels.
  if (!textures || s->depth != t->depth || s->width != t->width || s->height != t->height ||
      s->format != t->format)
    return kDevErrInvalidCall;
  // Only levels the source has memory for are copied; destination memory is made on demand. Each
  // copy is slicePitch times the level's depth, at least one. Example: depth 8 at level 2 copies 2
  // slices; a 2-D texture copies one.
  for (uint32_t level = 0; level < s->levels && level < t->levels && level < kSimMaxLevels; level++)
    if (s->pixels[level] && SimLevelPixels(t, level))
      memcpy(t->pixels[level], s->pixels[level],
             (size_t)t->slicePitch[level] * (t->depth >> level ? t->depth >> level : 1));
  return kDevOk;
}
// GetRenderTargetData only records, so the destination's pixels do not change. StretchRect records
// the filter and ColorFill the colour, with no pixel effect.
DevResult SGetRenderTargetData(DevDevice* d, DevSurface*,
                               DevSurface*){SIM_DEVICE_CALL(kCallGetRenderTargetData)} DevResult
    SStretchRect(DevDevice* d, DevSurface*, const DevRect*, DevSurface*, const DevRect*,
                 uint32_t filter){SIM_DEVICE_CALL(kCallStretchRect, filter)} DevResult
    SColorFill(DevDevice* d, DevSurface*, const DevRect*,
               uint32_t color){SIM_DEVICE_CALL(kCallColorFill, color)} DevResult
    SCreateOffscreenPlainSurface(DevDevice* d, uint32_t w, uint32_t h, DevFormat f, uint32_t pool,
                                 DevSurface** out) {
  *out = nullptr;
  if (Call(kCallCreateOffscreenPlainSurface, w, h, f, pool) || !DevOf(d))
    return kDevErrOutOfVideoMemory;
  // An offscreen plain surface has usage 0 and the given pool; a zero size reports out of video
  // memory.
  return Give(NewSurface(w, h, f, 0, pool), out);
}
DevResult SSetRenderTarget(DevDevice* d, uint32_t i,
                           DevSurface*){SIM_DEVICE_CALL(kCallSetRenderTarget, i)} DevResult
    SSetDepthStencilSurface(DevDevice* d, DevSurface* s){
        // A depth surface is recorded as 1 and a null one as 0; the surface itself is not kept.
        SIM_DEVICE_CALL(kCallSetDepthStencilSurface, s ? 1u : 0u)} DevResult
    SGetDepthStencilSurface(DevDevice* d, DevSurface** out) {
  *out = nullptr;
  // Only records the call; *out stays null whatever the result.
  SIM_DEVICE_CALL(kCallGetDepthStencilSurface)
}
DevResult SBeginScene(DevDevice* d){SIM_DEVICE_CALL(kCallBeginScene)} DevResult
    SEndScene(DevDevice* d){SIM_DEVICE_CALL(kCallEndScene)} DevResult
    SClear(DevDevice* d, uint32_t count, const DevRect*, uint32_t flags, uint32_t color, float z,
           uint32_t stencil) {
  // Stored before the switch check, so even a failed clear leaves its colour here. The call
  // records flags, colour, rectangle count and stencil; z is dropped.
  S.lastClearColor = color;
  SIM_DEVICE_CALL(kCallClear, flags, color, count, stencil)
}
// The transform records only the state, and the viewport its X, Y, Width and Height, or zeros when
// none is given. The material setter ignores its argument.
DevResult SSetTransform(DevDevice* d, uint32_t state,
                        const DevMatrix*){SIM_DEVICE_CALL(kCallSetTransform, state)} DevResult
    SSetViewport(DevDevice* d, const DevViewport* v){SIM_DEVICE_CALL(kCallSetViewport, v ? v->X : 0,
                                                                     v ? v->Y : 0, v ? v->Width : 0,
                                                                     v ? v->Height : 0)} DevResult
    SSetMaterial(DevDevice* d, const DevMaterial*){SIM_DEVICE_CALL(kCallSetMaterial)} DevResult
    SGetMaterial(DevDevice* d, DevMaterial* m) {
  // Zeroed before the check, so the caller gets a zero material even when the call fails.
  if (m) memset(m, 0, sizeof(*m));
  SIM_DEVICE_CALL(kCallGetMaterial)
}
// A light records its index; enabling records index and flag; render states record state and
// value. A texture binding records only its stage, so which texture was bound is not visible in
// the log.
DevResult SSetLight(DevDevice* d, uint32_t i,
                    const DevLight*){SIM_DEVICE_CALL(kCallSetLight, i)} DevResult
    SLightEnable(DevDevice* d, uint32_t i,
                 int32_t on){SIM_DEVICE_CALL(kCallLightEnable, i, (uint32_t)on)} DevResult
    SSetRenderState(DevDevice* d, uint32_t s,
                    uint32_t v){SIM_DEVICE_CALL(kCallSetRenderState, s, v)} DevResult
    SSetTexture(DevDevice* d, uint32_t stage,
                void*){SIM_DEVICE_CALL(kCallSetTexture, stage)} DevResult
    SSetTextureStageState(DevDevice* d, uint32_t stage, uint32_t type, uint32_t v){
        SIM_DEVICE_CALL(kCallSetTextureStageState, stage, type, v)} DevResult
    SSetSamplerState(DevDevice* d, uint32_t sampler, uint32_t type,
                     uint32_t v){SIM_DEVICE_CALL(kCallSetSamplerState, sampler, type, v)} DevResult
    SSetScissorRect(DevDevice* d, const DevRect* r){
        // Coordinates are recorded as unsigned values, so a left of -1 appears as 0xFFFFFFFF.
        SIM_DEVICE_CALL(kCallSetScissorRect, r ? (uint32_t)r->left : 0, r ? (uint32_t)r->top : 0,
                        r ? (uint32_t)r->right : 0, r ? (uint32_t)r->bottom : 0)} DevResult
    SDrawPrimitiveUP(DevDevice* d, uint32_t type, uint32_t count, const void* data,
                     uint32_t stride) {
  // The hook runs only after a successful, recorded draw. It receives the caller's own vertex
  // pointer and count, so a test can rasterise them.
  if (Call(kCallDrawPrimitiveUP, type, count, stride) || !DevOf(d)) return kDevFail;
  if (S.drawHook) S.drawHook(type, count, data, stride);
  return kDevOk;
}
DevResult SDrawIndexedPrimitiveUP(DevDevice* d, uint32_t type, uint32_t, uint32_t vertexCount,
                                  uint32_t primitiveCount, const void*, DevFormat, const void*,
                                  uint32_t stride) {
  // Indexed draws have no hook; the minimum index and the index and vertex data are not recorded.
  SIM_DEVICE_CALL(kCallDrawIndexedPrimitiveUP, type, vertexCount, primitiveCount, stride)
}
template <typename T>
DevResult NewSimple(DevCallId id, DevDevice* d, int kind, T** out) {
  *out = nullptr;
  // For objects that carry no size. A device failure gives kDevFail, while a failed allocation
  // gives out-of-video-memory through Give.
  if (Call(id) || !DevOf(d)) return kDevFail;
  return Give(SimNewObject(kind), out);
}
DevResult SCreateVertexDeclaration(DevDevice* d, const DevVertexElement*, DevVertexDecl** out) {
  // The element list is ignored; only the empty declaration object is made.
  return NewSimple(kCallCreateVertexDeclaration, d, kSimVertexDecl, out);
}
DevResult SSetVertexDeclaration(DevDevice* d, DevVertexDecl*){
    SIM_DEVICE_CALL(kCallSetVertexDeclaration)} DevResult
    SSetFVF(DevDevice* d, uint32_t fvf){SIM_DEVICE_CALL(kCallSetFVF, fvf)} DevResult
    SCreateVertexShader(DevDevice* d, const uint32_t*, DevVertexShader** out) {
  // The shader code is ignored.
  return NewSimple(kCallCreateVertexShader, d, kSimVertexShader, out);
}
DevResult SSetVertexShader(DevDevice* d,
                           DevVertexShader*){SIM_DEVICE_CALL(kCallSetVertexShader)} DevResult
    SSetVertexShaderConstantF(DevDevice* d, uint32_t s, const float*, uint32_t n){
        // Shader constant setters record the start register and count; the values themselves are
        // dropped.
        SIM_DEVICE_CALL(kCallSetVertexShaderConstantF, s, n)} DevResult
    SSetVertexShaderConstantI(DevDevice* d, uint32_t s, const int32_t*, uint32_t n){
        SIM_DEVICE_CALL(kCallSetVertexShaderConstantI, s, n)} DevResult
    SSetVertexShaderConstantB(DevDevice* d, uint32_t s, const int32_t*, uint32_t n){
        SIM_DEVICE_CALL(kCallSetVertexShaderConstantB, s, n)} DevResult
    SCreatePixelShader(DevDevice* d, const uint32_t*, DevPixelShader** out) {
  return NewSimple(kCallCreatePixelShader, d, kSimPixelShader, out);
}
DevResult SSetPixelShader(DevDevice* d,
                          DevPixelShader*){SIM_DEVICE_CALL(kCallSetPixelShader)} DevResult
    SSetPixelShaderConstantF(DevDevice* d, uint32_t s, const float*, uint32_t n){
        SIM_DEVICE_CALL(kCallSetPixelShaderConstantF, s, n)} DevResult
    SSetPixelShaderConstantI(DevDevice* d, uint32_t s, const int32_t*, uint32_t n){
        SIM_DEVICE_CALL(kCallSetPixelShaderConstantI, s, n)} DevResult
    SSetPixelShaderConstantB(DevDevice* d, uint32_t s, const int32_t*, uint32_t n){
        SIM_DEVICE_CALL(kCallSetPixelShaderConstantB, s, n)} DevResult
    SSetMaximumFrameLatency(DevDevice* d, uint32_t frames) {
  SimObject* o = DevOf(d);
  // Only a device made through the extended path accepts a latency; a plain device fails.
  if (Call(kCallSetMaximumFrameLatency, frames) || !o || !o->extended) return kDevFail;
  return kDevOk;
}
DevResult SCreateEventQuery(DevDevice* d, DevQuery** out) {
  *out = nullptr;
  // Every query made is an event query; a switched failure reports not-available.
  if (Call(kCallCreateEventQuery) || !DevOf(d)) return kDevErrNotAvailable;
  SimObject* o = SimNewObject(kSimQuery);
  if (!o) return kDevErrOutOfVideoMemory;
  return Give(o, out);
}
// A query issued stays busy for QueryBusyPolls polls, so tests see the waiting.
DevResult SQueryIssueEnd(DevQuery* q) {
  SimObject* o = SimCast(q, kSimQuery);
  if (Call(kCallQueryIssueEnd) || !o) return kDevFail;
  // The busy counter lives in width; a negative busyPolls counts as 0. Issuing again restarts the
  // count.
  o->width = (uint32_t)(S.queryBusyPolls > 0 ? S.queryBusyPolls : 0);
  return kDevOk;
}
DevResult SQueryGetDataFlush(DevQuery* q) {
  SimObject* o = SimCast(q, kSimQuery);
  if (Call(kCallQueryGetDataFlush) || !o) return kDevFail;
  // Example: busyPolls 2 gives pending, pending, then done, as width goes 2, 1, 0. A counter of 0
  // completes at once.
  if (o->width == 0) return kDevOk;
  o->width--;
  return kDevPending;
}

// --- swap chain, resources ---
DevResult SSwapChainPresent(DevSwapChain* c, const DevRect* source, const DevRect* dest, void*,
                            const void*, uint32_t flags) {
  // The rectangles are stored only after the checks, so a failed present keeps the previous
  // values.
  if (Call(kCallSwapChainPresent, flags) || !SimCast(c, kSimSwapChain)) return kDevFail;
  S.lastPresentHasSource = source != nullptr;
  S.lastPresentHasDest = dest != nullptr;
  // A missing rectangle is stored as all zeros, beside a has-flag of 0.
  S.lastPresentSource = source ? *source : DevRect{0, 0, 0, 0};
  S.lastPresentDest = dest ? *dest : DevRect{0, 0, 0, 0};
  return S.deviceLost ? kDevErrDeviceLost : kDevOk;
}
DevResult SGetSurfaceLevel(DevTexture* t, uint32_t level, DevSurface** out) {
  *out = nullptr;
  // The level surface is made once and cached. Later calls return the same object with another
  // reference.
  SimObject* o = SimCast(t, kSimTexture);
  if (Call(kCallGetSurfaceLevel, level) || !o || level >= o->levels || level >= kSimMaxLevels)
    return kDevErrInvalidCall;
  if (!o->levelSurfaces[level]) {
    SimObject* s = SimNewObject(kSimSurface);
    // The texture's level memory is made first so the surface can share it. Locking the surface
    // then writes straight into the texture's level.
    if (!s || !SimLevelPixels(o, level)) {
      SimReleaseObject(s);
      return kDevErrOutOfVideoMemory;
    }
    s->owner = o;
    // Sizes halve per level, but never below 1. Example: 100x40 at level 3 gives 12x5; at level 6
    // it gives 1x1, since 40>>6 is 0.
    s->width = o->width >> level ? o->width >> level : 1;
    s->height = o->height >> level ? o->height >> level : 1;
    s->format = o->format;
    s->usage = o->usage;
    s->pool = o->pool;
    s->levels = 1;
    s->pixels[0] = o->pixels[level];
    s->pitch[0] = o->pitch[level];
    o->levelSurfaces[level] = s;
  }
  // A reference is added for the caller, whether the surface was made now or earlier.
  SimAddRef(o->levelSurfaces[level]);
  return Give(o->levelSurfaces[level], out);
}
DevResult STextureLockRect(DevTexture* t, uint32_t level, DevLockedRect* out, const DevRect* r,
                           uint32_t flags) {
  SimObject* o = SimCast(t, kSimTexture);
  if (Call(kCallTextureLockRect, level, flags) || !o) return kDevErrInvalidCall;
  // Rectangle checks and the single object-wide lock are handled by Lock.
  return Lock(o, level, r, out);
}
DevResult STextureUnlockRect(DevTexture* t, uint32_t level) {
  SimObject* o = SimCast(t, kSimTexture);
  // The level is recorded but not compared with the level that was locked.
  if (Call(kCallTextureUnlockRect, level) || !o || !o->locked) return kDevErrInvalidCall;
  o->locked = 0;
  return kDevOk;
}
DevResult SSurfaceGetDesc(DevSurface* s, DevSurfaceDesc* out) {
  SimObject* o = SimCast(s, kSimSurface);
  if (Call(kCallSurfaceGetDesc) || !o) return kDevErrInvalidCall;
  // Zeroed first, so fields not set here read 0. The type is always surface, since only surface
  // objects pass the cast.
  memset(out, 0, sizeof(*out));
  out->Format = o->format;
  out->Type = kRtypeSurface;
  out->Usage = o->usage;
  out->Pool = o->pool;
  out->MultiSampleType = o->multiSample;
  out->MultiSampleQuality = o->quality;
  out->Width = o->width;
  out->Height = o->height;
  return kDevOk;
}
DevResult SSurfaceLockRect(DevSurface* s, DevLockedRect* out, const DevRect* r, uint32_t flags) {
  SimObject* o = SimCast(s, kSimSurface);
  if (Call(kCallSurfaceLockRect, flags) || !o) return kDevErrInvalidCall;
  // A surface has one level, so the lock always uses level 0.
  return Lock(o, 0, r, out);
}
DevResult SSurfaceUnlockRect(DevSurface* s) {
  SimObject* o = SimCast(s, kSimSurface);
  if (Call(kCallSurfaceUnlockRect) || !o || !o->locked) return kDevErrInvalidCall;
  o->locked = 0;
  return kDevOk;
}
DevResult SVertexBufferLock(DevVertexBuffer* b, uint32_t offset, uint32_t size, void** data,
                            uint32_t flags) {
  *data = nullptr;
  SimObject* o = SimCast(b, kSimVertexBuffer);
  // Checking offset first and then comparing size with width minus offset avoids unsigned wrap.
  // Example: width 64 with offset 48 allows size 16 but refuses 17, and a huge size cannot wrap
  // past the check.
  if (Call(kCallVertexBufferLock, offset, size, flags) || !o || o->locked || offset > o->width ||
      size > o->width - offset)
    return kDevErrInvalidCall;
  unsigned char* p = SimLevelPixels(o, 0);
  if (!p) return kDevErrOutOfVideoMemory;
  o->locked = 1;
  *data = p + offset;
  return kDevOk;
}
DevResult SVertexBufferUnlock(DevVertexBuffer* b) {
  SimObject* o = SimCast(b, kSimVertexBuffer);
  if (Call(kCallVertexBufferUnlock) || !o || !o->locked) return kDevErrInvalidCall;
  o->locked = 0;
  return kDevOk;
}
DevResult SVolumeLockBox(DevVolumeTexture* t, uint32_t level, DevLockedBox* out, const DevBox* box,
                         uint32_t flags) {
  SimObject* o = SimCast(t, kSimVolumeTexture);
  // Any box is refused, so only whole levels can be locked. The lock is object-wide, like texture
  // locks.
  if (Call(kCallVolumeLockBox, level, flags) || !o || box || o->locked) return kDevErrInvalidCall;
  unsigned char* p = SimLevelPixels(o, level);
  if (!p) return kDevErrOutOfVideoMemory;
  o->locked = 1;
  out->RowPitch = o->pitch[level];
  out->SlicePitch = o->slicePitch[level];
  out->pBits = p;
  return kDevOk;
}
DevResult SVolumeUnlockBox(DevVolumeTexture* t, uint32_t level) {
  SimObject* o = SimCast(t, kSimVolumeTexture);
  if (Call(kCallVolumeUnlockBox, level) || !o || !o->locked) return kDevErrInvalidCall;
  o->locked = 0;
  return kDevOk;
}
uint32_t SRelease(void* object) {
  SimObject* o = SimCast(object, 0);
  // Records the kind of the object found, or 0 when none is found, then lets SimReleaseObject
  // decide the result.
  Call(kCallRelease, o ? (uint32_t)o->kind : 0);
  return SimReleaseObject(o);
}

// --- DirectDraw 7 ---
DevResult SDirectDrawInitialize(DevDirectDraw* dd) {
  // DirectDraw initialisation and cooperative level only record; the cooperative flags are kept in
  // the log.
  if (Call(kCallDirectDrawInitialize) || !SimCast(dd, kSimDirectDraw)) return kDevFail;
  return kDevOk;
}
DevResult SDirectDrawSetCooperativeLevel(DevDirectDraw* dd, void*, uint32_t flags) {
  if (Call(kCallDirectDrawSetCooperativeLevel, flags) || !SimCast(dd, kSimDirectDraw))
    return kDevFail;
  return kDevOk;
}
DevResult SWaitForVerticalBlank(DevDirectDraw* dd, uint32_t flags) {
  if (Call(kCallWaitForVerticalBlank, flags) || !SimCast(dd, kSimDirectDraw)) return kDevFail;
  // Returns at once without moving the clock, so code that spins on the wait must rely on Sleep to
  // make time pass.
  if (S.blankWaitReturnsAtOnce) return kDevOk;
  // An empty pattern uses entry 0, and a step of 0 or less falls back to 16667 µs.
  int n = S.blankPatternCount > 0 ? S.blankPatternCount : 1;
  // Steps until the next blank is strictly after now, skipping missed blanks and advancing the
  // pattern for each. Example: pattern {16000, 17000}, nextBlank 0, now 20000 gives 16000, then
  // 33000, and the clock moves to 33000. Two waits in a row each advance one blank.
  while (S.nextBlank <= S.now) {
    int64_t step = S.blankPattern[S.blankIndex % n];
    S.nextBlank += step > 0 ? step : 16667;
    S.blankIndex++;
  }
  S.now = S.nextBlank;
  return kDevOk;
}

// Built from the same LM_DEVICE_OPS list, so each listed op X needs a function SX in this file.
const DeviceBackend kSimBackend = {
#define LM_SIM_ENTRY(ret, name, params) &S##name,
    LM_DEVICE_OPS(LM_SIM_ENTRY)
#undef LM_SIM_ENTRY
};

// The op names are kept in list order, for DeviceCallName to index by call id.
const char* const kCallNames[] = {
#define LM_SIM_NAME(ret, name, params) #name,
    LM_DEVICE_OPS(LM_SIM_NAME)
#undef LM_SIM_NAME
};

}  // namespace

const DeviceBackend* SimDeviceBackend() { return &kSimBackend; }
const char* DeviceCallName(DevCallId id) {
  // Ids out of range return "?" rather than indexing past the table.
  return id >= 0 && id < kCallCount ? kCallNames[id] : "?";
}

#if defined(LM_HOST)
// In the host build there is no real backend to switch to, so this returns null.
const DeviceBackend* RealDeviceBackend() { return nullptr; }
const DeviceBackend* ActiveDeviceBackend = &kSimBackend;
#endif

}  // namespace LmLib
