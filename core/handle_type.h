#pragma once
// The resource types that live in handle tables: their type bits, capacities and the names
// used in messages (CP932).
#include "core/handle.h"

namespace LmLib {

constexpr int kHandleTypeGraphic = 0x04000000;
constexpr int kHandleTypeSoftImage = 0x08000000;
constexpr int kHandleTypeSound = 0x0C000000;
constexpr int kHandleTypeSoftSound = 0x10000000;
constexpr int kHandleTypeMusic = 0x14000000;
constexpr int kHandleTypeMovie = 0x18000000;
constexpr int kHandleTypeMaskImage = 0x1C000000;
constexpr int kHandleTypeFont = 0x20000000;
constexpr int kHandleTypeKeyInput = 0x24000000;  // a fixed table of its own, not a HandleTable
constexpr int kHandleTypeShader = 0x30000000;
constexpr int kHandleTypeModelBase = 0x34000000;
constexpr int kHandleTypeModel = 0x38000000;
constexpr int kHandleTypeVertexBuffer = 0x3C000000;
constexpr int kHandleTypeIndexBuffer = 0x40000000;
constexpr int kHandleTypeFile = 0x44000000;

struct HandleTypeInfo {
  int typeBits;
  int capacity;
  const char* name;
};

// Capacity and name of a table type; null for type bits that have no table.
const HandleTypeInfo* FindHandleType(int typeBits);

// HandleTableInit with the type's own capacity and name; -1 for an unknown type.
int HandleTableInitType(HandleTable* table, int typeBits, int recordSize,
                        HandleInitCallback initCallback, HandleDeleteCallback deleteCallback);

}  // namespace LmLib
