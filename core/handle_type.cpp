/*
 * Initializes a handle table with the fixed capacity and message name of its type, taken from a
 * lookup table; type bits that are not in that table make the initialization fail with -1.
 */
#include "core/handle_type.h"

namespace LmLib {

namespace {

// Key-input bits have no entry here, so looking them up gives null. Both model types carry the
// same message name.
const HandleTypeInfo kTypes[] = {
    {kHandleTypeGraphic, 32768, "グラフィック"},
    {kHandleTypeSoftImage, 8192, "ソフトイメージ"},
    {kHandleTypeSound, 32768, "サウンド"},
    {kHandleTypeSoftSound, 8192, "ソフトサウンド"},
    {kHandleTypeMusic, 256, "ミュージック"},
    {kHandleTypeMovie, 100, "ムービー"},
    {kHandleTypeMaskImage, 512, "マスク"},
    {kHandleTypeFont, 40, "フォント"},
    {kHandleTypeShader, 4096, "シェーダー"},
    {kHandleTypeModelBase, 32768, "３Ｄモデル"},
    {kHandleTypeModel, 32768, "３Ｄモデル"},
    {kHandleTypeVertexBuffer, 16384, "頂点バッファ"},
    {kHandleTypeIndexBuffer, 16384, "インデックスバッファ"},
    {kHandleTypeFile, 32768, "ファイル"},
};

}  // namespace

// A linear scan that returns the first entry whose bits match exactly.
const HandleTypeInfo* FindHandleType(int typeBits) {
  for (const HandleTypeInfo& type : kTypes) {
    if (type.typeBits == typeBits) return &type;
  }
  return nullptr;
}

int HandleTableInitType(HandleTable* table, int typeBits, int recordSize,
                        HandleInitCallback initCallback, HandleDeleteCallback deleteCallback) {
  const HandleTypeInfo* type = FindHandleType(typeBits);
  if (type == nullptr) return -1;
  // For example, kHandleTypeMovie gives a table of 100 records.
  return HandleTableInit(table, typeBits, recordSize, type->capacity, initCallback, deleteCallback,
                         type->name);
}

}  // namespace LmLib
