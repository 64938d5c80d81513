#pragma once
// Triangles collected in system memory and handed to the device with one DrawPrimitiveUP per
// run of unchanged state.
#include <cstdint>

namespace LmLib {

struct Vertex2D {
  float x, y, z, rhw;
  uint32_t diffuse;
};
struct Vertex2DTex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
struct Vertex2DTex2 {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u1, v1, u2, v2;
};
// The device reads these as its flexible vertex formats: no padding may creep in.
static_assert(sizeof(Vertex2D) == 20 && sizeof(Vertex2DTex) == 28 && sizeof(Vertex2DTex2) == 40,
              "2D vertex layouts");

constexpr uint32_t kFvf2D = 0x44;
constexpr uint32_t kFvf2DTex = 0x144;
constexpr uint32_t kFvf2DTex2 = 0x2C4;
constexpr uint32_t kFvf3D = 0x42;
constexpr uint32_t kFvf3DTex = 0x142;

constexpr int kPrimTriangleList = 4;

struct VertexBatchRecord {
  unsigned char* buffers[4];  // 2D no texture, one texture, two textures, 3D (shared)
  int kind;                   // 0 2D, 1 3D
  int type;                   // VertexType
  int primitive;
  int count;
  unsigned char* write;
};
extern VertexBatchRecord VertexBatch;

int BatchCapacity(int kind, int type);
int BatchStride(int kind, int type);
uint32_t BatchFvf(int kind, int type);

int AllocVertexBatch();
void FreeVertexBatch();
// Presets rhw and the two-texture specular colour once per device.
void PresetVertexBatch();
// Switches the vertex type; the write position moves to that type's buffer (after a flush).
void SelectVertexType(int type);
void ReserveBatchRoom(int vertices);
int FlushVertexBatch(int fromOtherThread);
// Sent batches since start-up (for tests and benchmarks).
extern int BatchDrawCalls;

}  // namespace LmLib
