#pragma once
// The layered shader-constant sets: every shader constant reaches the device through them, so a
// register's device value always comes from the highest enabled set that uses it and only
// registers whose value may have changed are written.
#include <cstdint>

namespace LmLib {

enum ShaderConstantKind {
  kConstVertexFloat = 0,
  kConstVertexInt = 1,
  kConstVertexBool = 2,
  kConstPixelFloat = 3,
  kConstPixelInt = 4,
  kConstPixelBool = 5,
  kConstKindCount = 6
};
constexpr int kConstSetCount = 4;
constexpr int kConstMaxRegisters = 256;
constexpr int kConstMaxRegisterBytes = 16;
constexpr uint8_t kConstNoOwner = 255;

// Set 0: the library's own constants; set 1: the running filter's.
constexpr int kConstSetLibrary = 0;
constexpr int kConstSetFilter = 1;

struct ShaderConstantRange {
  uint16_t first, end;  // end exclusive
};

struct ShaderConstantSetsRecord {
  unsigned char values[kConstSetCount][kConstKindCount]
                      [kConstMaxRegisters * kConstMaxRegisterBytes];
  uint8_t used[kConstSetCount][kConstKindCount][kConstMaxRegisters];
  ShaderConstantRange ranges[kConstSetCount][kConstKindCount][kConstMaxRegisters / 2 + 1];
  int rangeCount[kConstSetCount][kConstKindCount];
  int enabled[kConstSetCount];
  int mask;
  uint8_t owner[kConstKindCount][kConstMaxRegisters];
  unsigned char device[kConstKindCount][kConstMaxRegisters * kConstMaxRegisterBytes];
};
extern ShaderConstantSetsRecord ShaderConstantSets;

// Registers of a kind and the bytes of one register.
int ShaderConstantRegisters(int kind);
int ShaderConstantRegisterBytes(int kind);

// values holds count registers (four floats, four ints or one 32-bit value each). -1 for a kind,
// set or register range out of bounds, else 0.
int SetShaderConstants(int kind, int set, int first, const void* values, int count, int markUsed);
int ResetShaderConstants(int kind, int set, int first, int count);
int SelectShaderConstantSets(int mask);
// Empties every set, the owners and the device copies; no set is enabled afterwards.
void ClearShaderConstantSets();
// Writes every kind's device copy in full (a new device, or state written again by force).
void ResendShaderConstants();
// The world transform, transposed, as vertex float c94 ... c97 of set 0 (for vertex shaders
// that take the fixed-function transform).
void SetWorldTransformConstants(const float matrix[4][4]);
// The start-up defaults of set 0: vertex c0 = (0, 1, 0, 0), pixel c0 = (0, 0.5, 1, 2).
void WriteShaderDefaults();

}  // namespace LmLib
