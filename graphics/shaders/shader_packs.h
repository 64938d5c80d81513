#pragma once
// The embedded shader archive, unpacked once, and the two shader packs turned into tables of
// code pointers.
#include <cstdint>

#include "file/archive.h"

namespace LmLib {

constexpr int kDefaultPackVertexSlots = 16384 * 6;
constexpr int kDefaultPackPixelSlots = 6912 * 6;
constexpr uint32_t kDefaultPackCodeStart = 0x44400;
constexpr int kRgbaMixSlots = 256;
constexpr uint32_t kRgbaMixCodeStart = 512;
// The slots of the base 2D shaders in the default pack.
constexpr int kBaseVertexShaderSlot = 0;
constexpr int kBasePixelShaderSlot = 0;

struct ShaderSlot {
  const uint32_t* code;  // null: no shader in this slot
  uint32_t size;
};

struct ShaderPackState {
  unsigned char* archiveBuffer;  // the unpacked archive image
  ArchiveContext archive;
  int archiveOpen;
  unsigned char* defaultPack;
  unsigned char* rgbaPack;
  ShaderSlot* vertexSlots;  // kDefaultPackVertexSlots
  ShaderSlot* pixelSlots;   // kDefaultPackPixelSlots
  ShaderSlot* rgbaSlots;    // kRgbaMixSlots
};
extern ShaderPackState ShaderPacks;

// The image the library carries; tests may put another in its place (null: the built-in one).
void SetShaderImageSource(const void* image, uint32_t size);

// 1 when the default pack is available, else 0. Does nothing once the default pack is unpacked.
int LoadShaderPacks();
void FreeShaderPackBuffers();
// An archive file decoded into a buffer from the memory manager (*size bytes), or null.
unsigned char* ReadShaderArchiveFile(const char* name, uint32_t* size);

}  // namespace LmLib
