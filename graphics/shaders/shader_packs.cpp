// The embedded shader archive: one LZ block holding an archive whose packs are LZ blocks again.
// Every size and offset comes from bytes of the image and is checked before it is used.
#include "graphics/shaders/shader_packs.h"

#include <cstring>
#include <initializer_list>

#include "core/memory.h"

namespace LmLib {

extern const unsigned char EmbeddedShaderImage[];
extern const uint32_t EmbeddedShaderImageSize;

ShaderPackState ShaderPacks;

namespace {

const void* ImageOverride;
uint32_t ImageOverrideSize;
// Non-zero after SetShaderImageSource got a non-null image. OpenArchive reads the override only
// while the archive is closed, so a change takes effect only after FreeShaderPackBuffers has
// cleared the state.
int ImageOverridden;

// The original size of an LZ block of at most available bytes, or -1.
int64_t BlockSize(const unsigned char* block, uint32_t available) {
  // LzDecode with a null output only reports the original size, so at least one header's bytes
  // must be present. Sizes above 0x7FFFFFFF are refused so that the later uint32_t casts keep the
  // value.
  if (available < kLzHeaderSize) return -1;
  int64_t size = LzDecode(block, nullptr);
  return size < 0 || size > 0x7FFFFFFF ? -1 : size;
}

unsigned char* DecodeBlock(const unsigned char* block, uint32_t available, uint32_t* size) {
  int64_t n = BlockSize(block, available);
  // A zero size fails like a negative one, so callers never get an empty buffer.
  if (n <= 0) return nullptr;
  auto* out = static_cast<unsigned char*>(TrackedAlloc((uint32_t)n, "", 0));
  if (!out) return nullptr;
  // The decode reads at most available input bytes and writes at most n bytes. A short result from
  // a truncated or corrupt block frees the buffer and gives null.
  if (LzDecodeBounded(block, available, out, (uint32_t)n) != n) {
    TrackedFree(out);
    return nullptr;
  }
  *size = (uint32_t)n;
  return out;
}

int OpenArchive() {
  if (ShaderPacks.archiveOpen) return 0;
  const unsigned char* image =
      ImageOverridden ? static_cast<const unsigned char*>(ImageOverride) : EmbeddedShaderImage;
  uint32_t size = ImageOverridden ? ImageOverrideSize : EmbeddedShaderImageSize;
  if (!image || size == 0) return -1;
  uint32_t unpacked = 0;
  // The outer block is unpacked once; ReadShaderArchiveFile later reads entries from the archive
  // context opened over this buffer.
  unsigned char* buffer = DecodeBlock(image, size, &unpacked);
  if (!buffer) return -1;
  ArchiveInitContext(&ShaderPacks.archive);
  // On failure archiveOpen stays 0 and the buffer is freed, so the next LoadShaderPacks call tries
  // again from the start.
  if (ArchiveOpenMemory(&ShaderPacks.archive, buffer, unpacked, nullptr) != 0) {
    TrackedFree(buffer);
    return -1;
  }
  ShaderPacks.archiveBuffer = buffer;
  ShaderPacks.archiveOpen = 1;
  return 0;
}

// Walks records of 16-bit sizes with a running code offset: a non-zero size points at the code
// there, a zero size leaves the slot empty. -1 when a code runs past the pack.
int BuildSlots(const unsigned char* pack, uint32_t packSize, uint32_t codeStart, int slots,
               ShaderSlot* out) {
  // The 2-byte size records must end at or before codeStart. For the default pack, (98304 + 41472)
  // * 2 = 279552 = 0x44400; for the RGBA pack, 256 * 2 = 512.
  if (packSize < codeStart || (uint32_t)slots * 2 > codeStart) return -1;
  uint32_t offset = codeStart;
  for (int i = 0; i < slots; i++) {
    // Each size record is a little-endian 16-bit value.
    uint32_t size = (uint32_t)pack[i * 2] | ((uint32_t)pack[i * 2 + 1] << 8);
    out[i] = {nullptr, 0};
    if (size == 0) continue;
    // Offset never passes packSize (it starts at codeStart <= packSize and grows only by sizes
    // that fit), so the subtraction cannot wrap. Sizes must be whole 32-bit words. With offset
    // 0x44400 and packSize 0x44408, a size of 8 fits but 12 fails.
    if (size > packSize - offset || size % 4 != 0) return -1;
    // Slot code points into the pack, so the pack must live as long as the slot table.
    out[i] = {reinterpret_cast<const uint32_t*>(pack + offset), size};
    offset += size;
  }
  return 0;
}

ShaderSlot* NewSlots(int count) {
  return static_cast<ShaderSlot*>(
      TrackedAllocZeroed((uint32_t)(sizeof(ShaderSlot) * count), "", 0));
}

int LoadDefaultPack() {
  uint32_t size = 0;
  unsigned char* pack = ReadShaderArchiveFile("MV1DefaultShaderPack.bin", &size);
  if (!pack) return -1;
  ShaderSlot* vs = NewSlots(kDefaultPackVertexSlots);
  ShaderSlot* ps = NewSlots(kDefaultPackPixelSlots);
  // The pixel-shader records follow the vertex-shader records; one walk covers both.
  ShaderSlot* all = NewSlots(kDefaultPackVertexSlots + kDefaultPackPixelSlots);
  bool ok = vs && ps && all &&
            BuildSlots(pack, size, kDefaultPackCodeStart,
                       kDefaultPackVertexSlots + kDefaultPackPixelSlots, all) == 0;
  if (ok) {
    memcpy(vs, all, sizeof(ShaderSlot) * kDefaultPackVertexSlots);
    memcpy(ps, all + kDefaultPackVertexSlots, sizeof(ShaderSlot) * kDefaultPackPixelSlots);
  }
  if (all) TrackedFree(all);
  // A failure stores nothing in ShaderPacks and frees everything allocated here, so a later call
  // can retry.
  if (!ok) {
    if (vs) TrackedFree(vs);
    if (ps) TrackedFree(ps);
    TrackedFree(pack);
    return -1;
  }
  ShaderPacks.defaultPack = pack;
  ShaderPacks.vertexSlots = vs;
  ShaderPacks.pixelSlots = ps;
  return 0;
}

int LoadRgbaMixPack() {
  uint32_t size = 0;
  unsigned char* pack = ReadShaderArchiveFile("LmRgbaMixShaderPack.bin", &size);
  if (!pack) return -1;
  ShaderSlot* slots = NewSlots(kRgbaMixSlots);
  // Only the slot table and pack are freed here; the caller ignores this failure and rgbaPack
  // stays null.
  if (!slots || BuildSlots(pack, size, kRgbaMixCodeStart, kRgbaMixSlots, slots) != 0) {
    if (slots) TrackedFree(slots);
    TrackedFree(pack);
    return -1;
  }
  ShaderPacks.rgbaPack = pack;
  ShaderPacks.rgbaSlots = slots;
  return 0;
}

}  // namespace

void SetShaderImageSource(const void* image, uint32_t size) {
  ImageOverridden = image != nullptr;
  ImageOverride = image;
  ImageOverrideSize = size;
}

unsigned char* ReadShaderArchiveFile(const char* name, uint32_t* size) {
  if (!ShaderPacks.archiveOpen) return nullptr;
  ArchiveContext* context = &ShaderPacks.archive;
  const unsigned char* raw = ArchiveFindEntry(context, name);
  if (!raw) return nullptr;
  ArchiveEntryFields entry;
  ArchiveDecodeEntry(context, raw, &entry);
  // Entries out of bounds or of size zero are refused. On every failure *size is left untouched.
  if (!ArchiveEntryInBounds(context, &entry) || entry.size == 0) return nullptr;
  const unsigned char* data = context->image + context->header.dataOffset + entry.dataPos;
  // A stored entry is copied as it is; any other entry is an LZ block of compressedSize bytes.
  if (entry.compressedSize == kArchiveStored) {
    auto* out = static_cast<unsigned char*>(TrackedAlloc(entry.size, "", 0));
    if (!out) return nullptr;
    memcpy(out, data, entry.size);
    *size = entry.size;
    return out;
  }
  unsigned char* out = DecodeBlock(data, entry.compressedSize, size);
  // The decoded length must match the size recorded in the entry.
  if (out && *size != entry.size) {
    TrackedFree(out);
    return nullptr;
  }
  return out;
}

int LoadShaderPacks() {
  if (ShaderPacks.defaultPack) return 1;
  // On a failure keep what was loaded: the next call starts from there.
  if (OpenArchive() < 0) return 0;
  if (LoadDefaultPack() < 0) return 0;
  // An RGBA pack failure is not reported. Once the default pack is loaded, later calls return at
  // the first check, so the RGBA pack is not tried again.
  if (!ShaderPacks.rgbaPack) LoadRgbaMixPack();
  return 1;
}

void FreeShaderPackBuffers() {
  ShaderPackState& p = ShaderPacks;
  // Slot tables hold pointers into the packs, so all of these go together.
  for (void* block : {(void*)p.vertexSlots, (void*)p.pixelSlots, (void*)p.rgbaSlots,
                      (void*)p.defaultPack, (void*)p.rgbaPack})
    if (block) TrackedFree(block);
  if (p.archiveOpen) ArchiveClose(&p.archive);
  if (p.archiveBuffer) TrackedFree(p.archiveBuffer);
  // Zeroing clears archiveOpen and the pack pointers, so the next LoadShaderPacks opens the
  // archive again from the current image source.
  memset(&p, 0, sizeof(p));
}

}  // namespace LmLib
