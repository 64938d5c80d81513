// Shader handles and the base 2D shaders.
#include "graphics/shaders/shader_objects.h"

#include <cstring>

#include "core/handle_type.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/shaders/shader_packs.h"

namespace LmLib {

// Base2DPixelShaders is indexed by Base2DVariant; an entry stays null when the archive lacks the
// variant or the shader cannot be made.
HandleTable ShaderTable;
DevVertexShader* BaseVertexShader;
DevPixelShader* BasePixelShader;
DevPixelShader* Base2DPixelShaders[kBase2DVariantCount];

namespace {

// Archive names of the 2D variants, in the order of Base2DVariant.
const char* const kBase2DVariantNames[kBase2DVariantCount] = {
    "Base2D_Tex_Tex.pso",    "Base2D_Tex_TexDif.pso",    "Base2D_Tex_Dif.pso",
    "Base2D_TexDif_Tex.pso", "Base2D_TexDif_TexDif.pso", "Base2D_TexDif_Dif.pso",
    "Base2D_Dif_Dif.pso"};

// Each slot is released before it is refilled. A missing file, a size that is not a whole number
// of 32-bit words, or a failed creation leaves that slot null and moves on to the next. The code
// buffer is freed in every case.
void CreateBase2DVariants() {
  for (int i = 0; i < kBase2DVariantCount; i++) {
    DevReleaseAndClear(Base2DPixelShaders[i]);
    uint32_t size = 0;
    unsigned char* code = ReadShaderArchiveFile(kBase2DVariantNames[i], &size);
    if (!code) continue;
    DevPixelShader* shader = nullptr;
    if (size % 4 == 0 &&
        DevSucceeded(DevCreatePixelShader(reinterpret_cast<const uint32_t*>(code), &shader)))
      Base2DPixelShaders[i] = shader;
    TrackedFree(code);
  }
}

// The filter shaders made so far, by name; kept until the shaders are released.
struct NamedShader {
  // The caller's name pointer is kept as given, not copied.
  const char* name;
  int handle;
};
constexpr int kNamedShaderCount = 48;  // the filter and blend shaders of the archive, with room
NamedShader NamedShaders[kNamedShaderCount];
// The RGBA-mix shaders made so far, by pack slot.
DevPixelShader* RgbaMixShaders[kRgbaMixSlots];

// Called when a shader handle is deleted. It releases both shader objects and frees any name entry
// that points to the handle, so that entry can be reused.
int DeleteShaderRecord(HandleHeader* header) {
  auto* s = reinterpret_cast<ShaderRecord*>(header);
  DevReleaseAndClear(s->vertexShader);
  DevReleaseAndClear(s->pixelShader);
  for (NamedShader& n : NamedShaders)
    if (n.name && n.handle == header->handle) n = {nullptr, -1};
  return 0;
}

}  // namespace

// Returns 0 at once if the table already exists.
int InitShaderTable() {
  if (ShaderTable.initialised) return 0;
  return HandleTableInitType(&ShaderTable, kHandleTypeShader, sizeof(ShaderRecord), nullptr,
                             DeleteShaderRecord);
}

void TermShaderTable() {
  if (ShaderTable.initialised) HandleTableTerm(&ShaderTable);
  // Zeroing leaves every name null, so each entry counts as free.
  memset(NamedShaders, 0, sizeof(NamedShaders));
}

// Returns -1 when the pack slots or the device are missing or the vertex shader fails, and -2 when
// the pixel shader fails, in which case the vertex shader is released too. The 2D variants are
// made only after both succeed.
int CreateBaseShaders() {
  ShaderPackState& p = ShaderPacks;
  if (!p.vertexSlots || !p.pixelSlots || !DeviceState.device) return -1;
  const ShaderSlot& vs = p.vertexSlots[kBaseVertexShaderSlot];
  const ShaderSlot& ps = p.pixelSlots[kBasePixelShaderSlot];
  if (!vs.code || !DevSucceeded(DevCreateVertexShader(vs.code, &BaseVertexShader)) ||
      !BaseVertexShader) {
    BaseVertexShader = nullptr;
    return -1;
  }
  if (!ps.code || !DevSucceeded(DevCreatePixelShader(ps.code, &BasePixelShader)) ||
      !BasePixelShader) {
    BasePixelShader = nullptr;
    DevReleaseAndClear(BaseVertexShader);
    return -2;
  }
  CreateBase2DVariants();
  return 0;
}

// Unbinds the shaders first, then releases the base shaders, every shader handle, the name entries
// (reset to handle -1) and the RGBA-mix shaders.
void ReleaseShaders() {
  if (DeviceState.device) {
    // Nothing may stay bound to a shader that is about to go.
    DevSetVertexShader(nullptr);
    DevSetPixelShader(nullptr);
  }
  DevReleaseAndClear(BaseVertexShader);
  DevReleaseAndClear(BasePixelShader);
  for (DevPixelShader*& s : Base2DPixelShaders) DevReleaseAndClear(s);
  if (ShaderTable.initialised) HandleDeleteAll(&ShaderTable, nullptr);
  for (NamedShader& n : NamedShaders) n = {nullptr, -1};
  for (DevPixelShader*& s : RgbaMixShaders) DevReleaseAndClear(s);
}

// Returns a new handle or -1. The handle is made only when the archive file is a whole number of
// 32-bit words, and it is deleted again if the device shader cannot be created.
int CreateNamedShader(const char* name, int vertexShader) {
  if (!name || !ShaderPacks.archiveOpen || !DeviceState.device || !DeviceCaps.shadersInUse ||
      !ShaderTable.initialised)
    return -1;
  uint32_t size = 0;
  unsigned char* code = ReadShaderArchiveFile(name, &size);
  if (!code) return -1;
  int handle = size % 4 == 0 ? HandleCreate(&ShaderTable, -1) : -1;
  ShaderRecord* s = handle < 0 ? nullptr : HandleRecord<ShaderRecord>(&ShaderTable, handle);
  bool ok = false;
  if (s) {
    s->vertex = vertexShader ? 1 : 0;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(code);
    ok = vertexShader
             ? DevSucceeded(DevCreateVertexShader(words, &s->vertexShader)) && s->vertexShader
             : DevSucceeded(DevCreatePixelShader(words, &s->pixelShader)) && s->pixelShader;
  }
  TrackedFree(code);
  if (!ok) {
    if (handle >= 0) HandleDelete(&ShaderTable, handle);
    return -1;
  }
  return handle;
}

namespace {

// The shader record of a named filter shader, created on first use and kept.
ShaderRecord* NamedShaderRecord(const char* name, int vertexShader) {
  for (NamedShader& n : NamedShaders) {
    if (!n.name || strcmp(n.name, name) != 0) continue;
    ShaderRecord* s = HandleRecord<ShaderRecord>(&ShaderTable, n.handle);
    if (s) return s;
  }
  int handle = CreateNamedShader(name, vertexShader);
  if (handle < 0) {
    LogAddFormat("フィルター用シェーダーの作成に失敗しました %s", name);
    return nullptr;
  }
  for (NamedShader& n : NamedShaders) {
    if (n.name) continue;
    n = {name, handle};
    break;
  }
  return HandleRecord<ShaderRecord>(&ShaderTable, handle);
}

}  // namespace

DevPixelShader* FilterPixelShader(const char* name) {
  ShaderRecord* s = NamedShaderRecord(name, 0);
  return s ? s->pixelShader : nullptr;
}

DevVertexShader* FilterVertexShader(const char* name) {
  ShaderRecord* s = NamedShaderRecord(name, 1);
  return s ? s->vertexShader : nullptr;
}

// Each slot's shader is made on first use and then kept. A failure logs, returns null and leaves
// the slot empty, so the next call tries again.
DevPixelShader* RgbaMixPixelShader(int slot) {
  if (slot < 0 || slot >= kRgbaMixSlots || !DeviceState.device || !DeviceCaps.shadersInUse ||
      !ShaderPacks.rgbaSlots)
    return nullptr;
  if (RgbaMixShaders[slot]) return RgbaMixShaders[slot];
  const ShaderSlot& code = ShaderPacks.rgbaSlots[slot];
  if (!code.code || !DevSucceeded(DevCreatePixelShader(code.code, &RgbaMixShaders[slot]))) {
    RgbaMixShaders[slot] = nullptr;
    LogAddFormat("フィルター用シェーダーの作成に失敗しました RGBA mix %d", slot);
  }
  return RgbaMixShaders[slot];
}

}  // namespace LmLib
