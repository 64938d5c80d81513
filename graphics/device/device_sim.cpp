// The simulated device's state, default tables and objects.
#include "graphics/device/device_sim.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/device/device_sim_object.h"

namespace LmLib {

// One global state record, filled by SimDeviceReset and read and updated by the helpers below.
SimDeviceRecord SimDevice;

namespace {

// The one list that SimDeviceReset copies into both the texture-format and render-target-format
// tables.
const DevFormat kAllColorFormats[] = {
    kFmtR5G6B5,   kFmtX1R5G5B5,     kFmtX8R8G8B8,      kFmtA4R4G4B4,      kFmtA8R8G8B8,
    kFmtA1R5G5B5, kFmtDxt1,         kFmtDxt2,          kFmtDxt3,          kFmtDxt4,
    kFmtDxt5,     kFmtA16B16G16R16, kFmtA16B16G16R16F, kFmtA32B32G32R32F, kFmtL8,
    kFmtA8L8,     kFmtL16,          kFmtG16R16,        kFmtR16F,          kFmtG16R16F,
    kFmtR32F,     kFmtG32R32F};

void AddFormats(DevFormat* list, int* count, const DevFormat* formats, int n) {
  // Appends until the list holds kSimMaxFormats entries, and later entries are dropped without
  // notice. With the count already at the limit, nothing is added.
  for (int i = 0; i < n && *count < kSimMaxFormats; i++) list[(*count)++] = formats[i];
}

}  // namespace

void SimDeviceReset() {
  // Release nothing: tests reset between cases after the library let go of its objects.
  memset(&SimDevice, 0, sizeof(SimDevice));
  SimDeviceRecord& s = SimDevice;
  // Every optional entry point starts out available, so a test must clear a flag to simulate a
  // missing one.
  s.hasD3d9Dll = s.hasCreate9 = s.hasCreate9Ex = s.hasDwmComposition = 1;
  DevCaps& c = s.adapterCaps;
  c.DeviceType = kDevTypeHal;
  c.MaxTextureWidth = c.MaxTextureHeight = 2048;
  c.VertexShaderVersion = 0xFFFE0300;
  c.PixelShaderVersion = 0xFFFF0300;
  c.NumSimultaneousRTs = 4;
  c.PrimitiveMiscCaps = kPmiscCapsTssArgTemp | kPmiscCapsBlendOp;
  c.TextureCaps = 0;
  s.softwareDeviceCapsZeroShaders = 0;
  strcpy(s.identifier.Driver, "simdrv.dll");
  strcpy(s.identifier.Description, "Simulated adapter");
  strcpy(s.identifier.DeviceName, "\\\\.\\DISPLAY1");
  s.desktop = {1024, 768, 60, kFmtX8R8G8B8};
  int n = (int)(sizeof(kAllColorFormats) / sizeof(kAllColorFormats[0]));
  AddFormats(s.textureFormats, &s.textureFormatCount, kAllColorFormats, n);
  AddFormats(s.targetFormats, &s.targetFormatCount, kAllColorFormats, n);
  s.depthFormats[0] = kFmtD16;
  s.depthFormats[1] = kFmtD24X8;
  s.depthFormats[2] = kFmtD32;
  s.depthFormatCount = 3;
  s.modeFormats[0] = kFmtX8R8G8B8;
  s.modeFormats[1] = kFmtR5G6B5;
  s.modeFormatCount = 2;
  s.maxMultiSample = 4;
  s.multiSampleQualityLevels = 1;
  // Each row is width, height and bits per pixel, and every mode is given 60 Hz.
  const uint32_t modes[][3] = {{640, 480, 16},  {640, 480, 32},  {800, 600, 16}, {800, 600, 32},
                               {1024, 768, 16}, {1024, 768, 32}, {320, 240, 8}};
  for (auto& m : modes) {
    DevDisplaySettings& d = s.displayModes[s.displayModeCount++];
    d.Fields = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight | kDmDisplayFrequency;
    d.PelsWidth = m[0];
    d.PelsHeight = m[1];
    d.BitsPerPel = m[2];
    d.DisplayFrequency = 60;
  }
  // Index 5 is 1024 x 768 at 32 bits, the same size as the desktop record.
  s.currentDisplay = s.displayModes[5];
  s.now = 1000000;
  s.blankPattern[0] = 16667;
  s.blankPatternCount = 1;
  // The first blank falls 5000 after the start time, at 1005000.
  s.nextBlank = s.now + 5000;
}

void SimFailCall(DevCallId id, int count, int after) {
  // Overwrites any earlier failure setting for this call id.
  SimDevice.failAfter[id] = after;
  SimDevice.failCount[id] = count;
}

// A negative start is treated as zero. It returns -1 when no later call has this id, so searching
// again from the last index plus one walks the matches in order.
int SimFindCall(DevCallId id, int from) {
  for (int i = from < 0 ? 0 : from; i < SimDevice.callCount; i++)
    if (SimDevice.calls[i].id == id) return i;
  return -1;
}

int SimCountCalls(DevCallId id) {
  int n = 0;
  for (int i = 0; i < SimDevice.callCount; i++) n += SimDevice.calls[i].id == id;
  return n;
}

void UseSimulatedDevice() { ActiveDeviceBackend = SimDeviceBackend(); }
void UseRealDevice() {
  // The backend is changed only when a real backend is offered.
  if (RealDeviceBackend()) ActiveDeviceBackend = RealDeviceBackend();
}

SimObject* SimNewObject(int kind) {
  // The memory starts zeroed, so every pointer and level slot is empty. liveObjects goes up only
  // on success, which lets tests compare it with zero after releasing everything.
  auto* o = static_cast<SimObject*>(TrackedAllocZeroed(sizeof(SimObject), "", 0));
  if (!o) return nullptr;
  o->magic = kSimMagic;
  o->kind = kind;
  o->refs = 1;
  SimDevice.liveObjects++;
  return o;
}

SimObject* SimCast(void* p, int kind) {
  auto* o = static_cast<SimObject*>(p);
  // The magic value turns away pointers that do not come from SimNewObject, and a zero count turns
  // away released objects. A kind of 0 accepts any kind.
  if (!o || o->magic != kSimMagic || o->refs <= 0) return nullptr;
  if (kind && o->kind != kind) return nullptr;
  return o;
}

void SimAddRef(SimObject* o) {
  if (o) o->refs++;
}

uint32_t SimReleaseObject(SimObject* o) {
  if (!o) return 0;
  // Only the last release frees anything; earlier ones just report the remaining count.
  if (--o->refs > 0) return (uint32_t)o->refs;
  // A surface level lives as long as its texture; its own count only guards double releases.
  for (int i = 0; i < kSimMaxLevels; i++) {
    if (o->pixels[i] && !(o->kind == kSimSurface && o->owner)) TrackedFree(o->pixels[i]);
    if (o->levelSurfaces[i]) SimReleaseObject(o->levelSurfaces[i]);
  }
  if (o->backBuffer) SimReleaseObject(o->backBuffer);
  if (o->swapChain) SimReleaseObject(o->swapChain);
  // The marker is cleared before the memory is freed, so the record no longer carries the value
  // SimCast checks for.
  o->magic = 0;
  TrackedFree(o);
  SimDevice.liveObjects--;
  return 0;
}

// Gives the byte size used for row pitches in SimLevelPixels.
int SimBytesPerPixel(DevFormat f) {
  switch (f) {
    case kFmtL8:
    case kFmtA8: return 1;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
    case kFmtA8L8:
    case kFmtL16:
    case kFmtR16F:
    case kFmtD16: return 2;
    case kFmtA16B16G16R16:
    case kFmtA16B16G16R16F:
    case kFmtG32R32F: return 8;
    case kFmtA32B32G32R32F: return 16;
    default: return 4;  // 32-bit formats; DXT blocks fit in four bytes per pixel too
  }
}

unsigned char* SimLevelPixels(SimObject* o, uint32_t level) {
  // levels of zero leaves only the kSimMaxLevels limit.
  if (level >= kSimMaxLevels || (o->levels && level >= o->levels)) return nullptr;
  if (o->pixels[level]) return o->pixels[level];
  // Pixels are allocated on first use. Each level halves every dimension, with a minimum of 1.
  // Example: a 256 x 64 A8R8G8B8 texture at level 3 gives 32 x 8 x 1, a pitch of 128 and a size of
  // 1024.
  uint32_t w = o->width >> level, h = o->height >> level, d = o->depth >> level;
  if (!w) w = 1;
  if (!h) h = 1;
  if (!d) d = 1;
  uint64_t pitch = (uint64_t)w * SimBytesPerPixel(o->format);
  uint64_t size = pitch * h * d;
  // The cap keeps size within the uint32_t allocation and the int pitch fields.
  if (size == 0 || size > 0x7FFFFFFF) return nullptr;
  o->pixels[level] = static_cast<unsigned char*>(TrackedAllocZeroed((uint32_t)size, "", 0));
  o->pitch[level] = (int)pitch;
  o->slicePitch[level] = (int)(pitch * h);
  return o->pixels[level];
}

}  // namespace LmLib
