// The shader-constant sets: values per set and register, the used ranges of each set, the owner
// of every device register and the device copy.
#include "graphics/shaders/shader_constants.h"

#include <cstring>

#include "graphics/device/device_ops.h"

namespace LmLib {

ShaderConstantSetsRecord ShaderConstantSets;

namespace {

ShaderConstantSetsRecord& K = ShaderConstantSets;

// In enum order: vertex float, int and bool, then pixel float, int and bool. Float and int
// registers hold four 32-bit values (16 bytes), and bool registers hold one.
const int kRegisters[kConstKindCount] = {256, 16, 16, 224, 16, 16};
const int kRegisterBytes[kConstKindCount] = {16, 16, 4, 16, 16, 4};

// The bound is written as count <= registers - first so that first + count cannot overflow. For
// example, pixel floats with first 220 allow a count up to 4. A count of 0 passes.
bool Valid(int kind, int set, int first, int count) {
  return kind >= 0 && kind < kConstKindCount && set >= 0 && set < kConstSetCount && first >= 0 &&
         count >= 0 && count <= kRegisters[kind] - first;
}

unsigned char* Value(int set, int kind, int reg) {
  return K.values[set][kind] + (size_t)reg * kRegisterBytes[kind];
}

// One call of the kind's device operation, and the device copy.
void WriteDevice(int kind, int first, int count, const unsigned char* data) {
  if (count <= 0) return;
  int bytes = kRegisterBytes[kind];
  // The device copy is updated even when there is no device, so ResendShaderConstants can replay
  // it later.
  memcpy(K.device[kind] + (size_t)first * bytes, data, (size_t)count * bytes);
  if (!DeviceState.device) return;
  uint32_t f = (uint32_t)first, n = (uint32_t)count;
  const float* asFloat = reinterpret_cast<const float*>(data);
  const int32_t* asInt = reinterpret_cast<const int32_t*>(data);
  switch (kind) {
    case kConstVertexFloat: DevSetVertexShaderConstantF(f, asFloat, n); break;
    case kConstVertexInt: DevSetVertexShaderConstantI(f, asInt, n); break;
    case kConstVertexBool: DevSetVertexShaderConstantB(f, asInt, n); break;
    case kConstPixelFloat: DevSetPixelShaderConstantF(f, asFloat, n); break;
    case kConstPixelInt: DevSetPixelShaderConstantI(f, asInt, n); break;
    case kConstPixelBool: DevSetPixelShaderConstantB(f, asInt, n); break;
  }
}

// Writes the registers [first, end) that have an owner, from their owners' values, one device
// call per run of owned registers. Only registers for which take(reg) holds are written.
template <typename Take>
void WriteFromOwners(int kind, int first, int end, Take take) {
  // Sized for the largest kind, 256 registers of 16 bytes.
  unsigned char run[kConstMaxRegisters * kConstMaxRegisterBytes];
  int bytes = kRegisterBytes[kind];
  int reg = first;
  while (reg < end) {
    while (reg < end && !take(reg)) reg++;
    int start = reg;
    while (reg < end && take(reg)) {
      memcpy(run + (size_t)(reg - start) * bytes, Value(K.owner[kind][reg], kind, reg), bytes);
      reg++;
    }
    WriteDevice(kind, start, reg - start, run);
  }
}

// Keeps the set's ranges sorted and disjoint. For example, [0,4) and [10,12) plus a new [4,8)
// become [0,8) and [10,12): touching ranges merge, and the new one is placed before the first
// range that lies wholly after it.
void AddRange(int set, int kind, int first, int end) {
  ShaderConstantRange* r = K.ranges[set][kind];
  int& n = K.rangeCount[set][kind];
  // Merge every range that overlaps or touches [first, end), then insert in order.
  ShaderConstantRange merged = {(uint16_t)first, (uint16_t)end};
  int out = 0, at = -1;
  ShaderConstantRange kept[kConstMaxRegisters / 2 + 1];
  for (int i = 0; i < n; i++) {
    if (r[i].end < merged.first || r[i].first > merged.end) {
      if (r[i].first > merged.end && at < 0) at = out;
      kept[out++] = r[i];
      continue;
    }
    if (r[i].first < merged.first) merged.first = r[i].first;
    if (r[i].end > merged.end) merged.end = r[i].end;
  }
  if (at < 0) at = out;
  for (int i = out; i > at; i--) kept[i] = kept[i - 1];
  kept[at] = merged;
  n = out + 1;
  memcpy(r, kept, sizeof(ShaderConstantRange) * n);
}

// Cuts [first, end) out of every range. For example, [0,8) minus [2,4) leaves [0,2) and [4,8);
// kept has one extra slot because a split adds a range.
void RemoveRange(int set, int kind, int first, int end) {
  ShaderConstantRange* r = K.ranges[set][kind];
  int& n = K.rangeCount[set][kind];
  ShaderConstantRange kept[kConstMaxRegisters / 2 + 2];
  int out = 0;
  for (int i = 0; i < n; i++) {
    if (r[i].end <= first || r[i].first >= end) {
      kept[out++] = r[i];
      continue;
    }
    // A range cut in the middle leaves both ends.
    if (r[i].first < first) kept[out++] = {r[i].first, (uint16_t)first};
    if (r[i].end > end) kept[out++] = {(uint16_t)end, r[i].end};
  }
  n = out;
  memcpy(r, kept, sizeof(ShaderConstantRange) * n);
}

}  // namespace

// Both lookups return 0 for an unknown kind.
int ShaderConstantRegisters(int kind) {
  return kind >= 0 && kind < kConstKindCount ? kRegisters[kind] : 0;
}
int ShaderConstantRegisterBytes(int kind) {
  return kind >= 0 && kind < kConstKindCount ? kRegisterBytes[kind] : 0;
}

// Stores the values in the set and marks the registers used. Only when markUsed is set are they
// also added to the ranges that SelectShaderConstantSets rebuilds ownership from. A disabled set
// only stores the values and sends nothing.
int SetShaderConstants(int kind, int set, int first, const void* values, int count, int markUsed) {
  if (!Valid(kind, set, first, count) || (count > 0 && !values)) return -1;
  if (count == 0) return 0;
  int end = first + count, bytes = kRegisterBytes[kind];
  if (markUsed) AddRange(set, kind, first, end);
  memcpy(Value(set, kind, first), values, (size_t)count * bytes);
  bool mixed = false;
  for (int reg = first; reg < end; reg++) {
    K.used[set][kind][reg] = 1;
    if (!K.enabled[set]) continue;
    uint8_t& owner = K.owner[kind][reg];
    // A set takes a register that has no owner or a lower or equal owner. For example, if set 1
    // writes a register owned by set 2, set 2 keeps it and the device gets set 2's value.
    if (owner == kConstNoOwner || owner <= set)
      owner = (uint8_t)set;
    else
      mixed = true;  // a higher set keeps this register
  }
  if (!K.enabled[set]) return 0;
  // When this set owns every register it writes, the caller's values go out in one call; otherwise
  // each register's owner supplies its value.
  if (!mixed)
    WriteDevice(kind, first, count, static_cast<const unsigned char*>(values));
  else
    WriteFromOwners(kind, first, end, [](int) { return true; });
  return 0;
}

// Clears the set's used marks and ranges; the stored values stay. Each register this set owned
// passes to the highest lower enabled set that uses it, and the device is written only if at least
// one register was passed down.
int ResetShaderConstants(int kind, int set, int first, int count) {
  if (!Valid(kind, set, first, count)) return -1;
  int end = first + count;
  RemoveRange(set, kind, first, end);
  bool lowered = false;
  for (int reg = first; reg < end; reg++) {
    K.used[set][kind][reg] = 0;
    uint8_t& owner = K.owner[kind][reg];
    if (owner != set) continue;
    owner = kConstNoOwner;
    // Only lower sets are searched, because a higher enabled set that used the register would
    // already own it.
    for (int lower = set - 1; lower >= 0; lower--) {
      if (K.enabled[lower] && K.used[lower][kind][reg]) {
        owner = (uint8_t)lower;
        lowered = true;
        break;
      }
    }
  }
  // Registers left without an owner keep whatever the device holds.
  if (lowered)
    WriteFromOwners(kind, first, end,
                    [kind](int reg) { return K.owner[kind][reg] != kConstNoOwner; });
  return 0;
}

// Rebuilds every owner from the ranges of the enabled sets in ascending order, so the highest
// enabled set wins each register. Then it writes only the registers whose owner changed to another
// set; registers left without an owner are not written.
int SelectShaderConstantSets(int mask) {
  // Only the four set bits count, and an unchanged mask costs nothing.
  mask &= (1 << kConstSetCount) - 1;
  if (mask == K.mask) return 0;
  K.mask = mask;
  for (int s = 0; s < kConstSetCount; s++) K.enabled[s] = (mask >> s) & 1;
  static uint8_t fresh[kConstKindCount][kConstMaxRegisters];
  memset(fresh, kConstNoOwner, sizeof(fresh));
  for (int s = 0; s < kConstSetCount; s++) {
    if (!K.enabled[s]) continue;
    for (int kind = 0; kind < kConstKindCount; kind++)
      for (int i = 0; i < K.rangeCount[s][kind]; i++)
        for (int reg = K.ranges[s][kind][i].first; reg < K.ranges[s][kind][i].end; reg++)
          fresh[kind][reg] = (uint8_t)s;
  }
  for (int kind = 0; kind < kConstKindCount; kind++) {
    // Runs whose new owner differs from the old one; the owner table must hold the new owners
    // while the run is written, so swap per register first and compare against a copy.
    uint8_t old[kConstMaxRegisters];
    memcpy(old, K.owner[kind], sizeof(old));
    memcpy(K.owner[kind], fresh[kind], sizeof(old));
    WriteFromOwners(kind, 0, kRegisters[kind], [kind, &old](int reg) {
      return K.owner[kind][reg] != kConstNoOwner && K.owner[kind][reg] != old[reg];
    });
  }
  return 0;
}

void ClearShaderConstantSets() {
  // Zeroing also makes the mask 0, so a later SelectShaderConstantSets(0) returns at once. Owners
  // are then filled with kConstNoOwner because 0 would name set 0.
  memset(&K, 0, sizeof(K));
  memset(K.owner, kConstNoOwner, sizeof(K.owner));
}

void ResendShaderConstants() {
  for (int kind = 0; kind < kConstKindCount; kind++) {
    unsigned char copy[kConstMaxRegisters * kConstMaxRegisterBytes];
    // WriteDevice copies into K.device itself, and copying a buffer onto itself with memcpy is
    // undefined, so the data is first taken into a separate buffer.
    memcpy(copy, K.device[kind], sizeof(copy));
    WriteDevice(kind, 0, kRegisters[kind], copy);
  }
}

// columns[row * 4 + col] = m[col][row], so register c94 + i holds column i of the matrix.
void SetWorldTransformConstants(const float m[4][4]) {
  float columns[16];
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 4; col++) columns[row * 4 + col] = m[col][row];
  SetShaderConstants(kConstVertexFloat, kConstSetLibrary, 94, columns, 4, 1);
}

void WriteShaderDefaults() {
  const float vertex[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const float pixel[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  // Both defaults go into register 0 of set 0 and are marked used, so they survive changes of the
  // selection that keep set 0.
  SetShaderConstants(kConstVertexFloat, kConstSetLibrary, 0, vertex, 1, 1);
  SetShaderConstants(kConstPixelFloat, kConstSetLibrary, 0, pixel, 1, 1);
}

}  // namespace LmLib
