#pragma once
// Shader objects: the base 2D shaders made from the default pack at shader start-up and the
// named filter shaders, created on first use as shader handles and kept.
#include "core/handle.h"
#include "graphics/device/d3d_types.h"

namespace LmLib {

struct ShaderRecord {
  HandleHeader header;
  int vertex;  // 1 vertex shader, 0 pixel shader
  DevVertexShader* vertexShader;
  DevPixelShader* pixelShader;
};

extern HandleTable ShaderTable;
extern DevVertexShader* BaseVertexShader;
extern DevPixelShader* BasePixelShader;
// The 2D pixel shaders of one texture-stage setup each (colour from / alpha from: Tex the
// texture, TexDif texture x diffuse, Dif the diffuse colour), made with the base shaders. A
// null entry (not in the archive, or refused by the device) leaves that setup to the base pixel
// shader, which gives the same pixels.
enum Base2DVariant {
  kBase2DTexTex,
  kBase2DTexTexDif,
  kBase2DTexDif,
  kBase2DTexDifTex,
  kBase2DTexDifTexDif,
  kBase2DTexDifDif,
  kBase2DDifDif,
  kBase2DVariantCount
};
extern DevPixelShader* Base2DPixelShaders[kBase2DVariantCount];

int InitShaderTable();
void TermShaderTable();

// 0, -1 when the vertex shader failed, -2 when the pixel shader failed. The 2D variants are
// made too; one that cannot be made stays null and fails nothing.
int CreateBaseShaders();
// Releases the base shaders and every shader handle (their objects die with the device).
void ReleaseShaders();

// A shader handle made from the archive entry name, or -1.
int CreateNamedShader(const char* name, int vertexShader);
// The named filter pixel shader, created on first use; null (with the filter's failure line)
// when it cannot be made.
DevPixelShader* FilterPixelShader(const char* name);
// The same for a named vertex shader of the filter passes.
DevVertexShader* FilterVertexShader(const char* name);
// The RGBA-mix pixel shader of a pack slot (0 ... 255), made on first use; null when it cannot
// be made.
DevPixelShader* RgbaMixPixelShader(int slot);

}  // namespace LmLib
