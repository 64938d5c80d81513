// Opening and closing LMA archives from a file (tables only) or from a memory image.
#include <cstring>

#include "core/memory.h"
#include "file/archive.h"
#include "file/native_stream.h"
#include "platform/thread.h"

namespace LmLib {

// Little-endian 32-bit read, independent of host byte order.
static uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void ArchiveInitContext(ArchiveContext* context) { memset(context, 0, sizeof(*context)); }

// Maps four code pages to the charset ids 1 to 4 passed to IsLeadByte. Any other value, including
// the 0 stored for headers before version 4, gives 0, which means single-byte names.
int ArchiveCharSetOf(uint32_t codePage) {
  switch (codePage) {
    case 932: return 1;
    case 949: return 2;
    case 950: return 3;
    case 936: return 4;
    default: return 0;
  }
}

// Version 4 and later add the 4-byte name code page at offset 24.
static uint32_t HeaderSize(uint32_t version) { return version >= 4 ? 28 : 24; }

// Unkeys a copy at file position 0, so the caller's bytes stay keyed; only the two magic bytes are
// compared.
static bool MagicMatches(const unsigned char* first8, const unsigned char* key) {
  unsigned char copy[8];
  memcpy(copy, first8, sizeof(copy));
  ArchiveApplyKey(sizeof(copy), copy, 0, key);
  return copy[0] == 'L' && copy[1] == 'M';
}

// Decodes an unkeyed header and checks that the tables lie inside an archive of archiveSize
// bytes, so that nothing read later from them can point outside the table block.
static bool DecodeHeader(const unsigned char* bytes, uint32_t archiveSize, ArchiveHeader* header) {
  header->magic[0] = static_cast<char>(bytes[0]);
  header->magic[1] = static_cast<char>(bytes[1]);
  header->version = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
  if (header->magic[0] != 'L' || header->magic[1] != 'M') return false;
  if (header->version > kArchiveLatestVersion) return false;
  // Makes sure the header's own bytes lie inside the archive before any offset is trusted.
  if (archiveSize < HeaderSize(header->version)) return false;
  header->tableSize = Read32(bytes + 4);
  header->dataOffset = Read32(bytes + 8);
  header->tableOffset = Read32(bytes + 12);
  header->fileTableOffset = Read32(bytes + 16);
  header->dirTableOffset = Read32(bytes + 20);
  header->nameCodePage = header->version >= 4 ? Read32(bytes + 24) : 0;
  // The sum is taken in 64 bits, so an offset plus size past 2^32 cannot wrap around and slip
  // under archiveSize.
  const uint64_t tableEnd = static_cast<uint64_t>(header->tableOffset) + header->tableSize;
  if (tableEnd > archiveSize) return false;
  if (header->dataOffset > archiveSize) return false;
  // The file and directory table offsets are relative to the table block. The directory check
  // keeps at least one whole directory record inside it.
  if (header->fileTableOffset > header->tableSize) return false;
  if (static_cast<uint64_t>(header->dirTableOffset) + kArchiveDirRecordSize > header->tableSize) {
    return false;
  }
  return true;
}

static void PointTables(ArchiveContext* context, unsigned char* block) {
  context->tableBlock = block;
  context->nameTable = block;
  context->fileTable = block + context->header.fileTableOffset;
  context->dirTable = block + context->header.dirTableOffset;
  context->currentDir = 0;
  context->charSet = ArchiveCharSetOf(context->header.nameCodePage);
}

// The key is indexed by the stream position taken before the read. Bytes therefore unkey the same
// way whatever offset they are read from. It waits until the stream is idle so the data is in
// buffer before the XOR. A short read returns −1 and leaves buffer keyed.
int ArchiveReadKeyed(StreamHandle stream, void* buffer, uint32_t count, const unsigned char* key) {
  const uint32_t position = static_cast<uint32_t>(NativeTell(stream));
  const size_t got = NativeRead(buffer, 1, count, stream);
  while (!NativeIsIdle(stream)) PlatformSleep(1);
  if (got != count) return -1;
  ArchiveApplyKey(count, buffer, position, key);
  return 0;
}

// Reads the first 8 bytes and settles on the key that reveals the magic.
static bool ChooseFileKey(ArchiveContext* context, StreamHandle file, const char* keyString) {
  unsigned char first[8];
  ArchiveDeriveKey(keyString, context->key);
  if (NativeRead(first, 1, sizeof(first), file) != sizeof(first)) return false;
  if (MagicMatches(first, context->key)) return true;
  memcpy(context->key, ArchiveFallbackKey, kArchiveKeySize);
  return MagicMatches(first, context->key);
}

int ArchiveOpenFile(ArchiveContext* context, const char* path, const char* keyString) {
  // Only an empty context is accepted, one that has been through ArchiveInitContext or
  // ArchiveClose.
  if (context->file != 0 || context->image != nullptr || path == nullptr) return -1;
  if (strlen(path) >= sizeof(context->path)) return -1;
  StreamHandle file = NativeOpen(path, 0, 1, 0);
  if (file == 0) return -1;
  unsigned char header[28];
  unsigned char* block = nullptr;
  uint32_t archiveSize = 0;
  // The archive size comes from seeking to the end; it is truncated to 32 bits.
  bool ok = NativeSeek(file, 0, 2) == 0;
  archiveSize = static_cast<uint32_t>(NativeTell(file));
  ok = ok && NativeSeek(file, 0, 0) == 0 && ChooseFileKey(context, file, keyString);
  ok = ok && NativeSeek(file, 0, 0) == 0 && ArchiveReadKeyed(file, header, 24, context->key) == 0;
  // The version is taken from the already unkeyed bytes 2 and 3 to decide whether the 4-byte code
  // page field follows; DecodeHeader validates it afterwards.
  if (ok && (header[2] | (header[3] << 8)) >= 4) {
    ok = ArchiveReadKeyed(file, header + 24, 4, context->key) == 0;
  }
  ok = ok && DecodeHeader(header, archiveSize, &context->header);
  if (ok) {
    // A zero-sized table block still gets one byte so the pointers are valid.
    block = static_cast<unsigned char*>(TrackedAlloc(context->header.tableSize + 1, "", 0));
    ok = block != nullptr &&
         NativeSeek(file, static_cast<int>(context->header.tableOffset), 0) == 0 &&
         ArchiveReadKeyed(file, block, context->header.tableSize, context->key) == 0;
  }
  // Every failure frees the table block, closes the file and zeroes the context, so the context
  // can be used again.
  if (!ok) {
    if (block != nullptr) TrackedFree(block);
    NativeClose(file);
    ArchiveInitContext(context);
    return -1;
  }
  context->file = file;
  PointTables(context, block);
  // Fits because the length was checked against context->path at entry.
  memcpy(context->path, path, strlen(path) + 1);
  context->inMemory = 0;
  context->archiveSize = archiveSize;
  return 0;
}

// Unkeys the caller's image in place and points the tables into it without copying. The image
// therefore must stay alive and unchanged until ArchiveClose, which applies the key again to
// restore it. If validation fails after unkeying, the key is reapplied, since XOR twice gives back
// the original bytes.
int ArchiveOpenMemory(ArchiveContext* context, void* image, uint32_t size, const char* keyString) {
  if (context->file != 0 || context->image != nullptr || image == nullptr || size < 8) return -1;
  unsigned char* bytes = static_cast<unsigned char*>(image);
  ArchiveDeriveKey(keyString, context->key);
  if (!MagicMatches(bytes, context->key)) {
    memcpy(context->key, ArchiveFallbackKey, kArchiveKeySize);
    if (!MagicMatches(bytes, context->key)) {
      ArchiveInitContext(context);
      return -1;
    }
  }
  ArchiveApplyKey(size, bytes, 0, context->key);
  // A version 4 header needs 28 bytes; DecodeHeader rejects a shorter image itself.
  if (size < 24 || !DecodeHeader(bytes, size, &context->header)) {
    ArchiveApplyKey(size, bytes, 0, context->key);
    ArchiveInitContext(context);
    return -1;
  }
  context->image = bytes;
  PointTables(context, bytes + context->header.tableOffset);
  context->inMemory = 1;
  context->callerImage = 1;
  context->imageSize = size;
  context->archiveSize = size;
  return 0;
}

// A file-backed context closes its stream and frees its table block. An image-backed one gets its
// caller's bytes re-keyed. Either way the context ends zeroed and reusable.
int ArchiveClose(ArchiveContext* context) {
  if (context->file != 0) {
    NativeClose(context->file);
    if (context->tableBlock != nullptr) TrackedFree(context->tableBlock);
  } else if (context->image != nullptr) {
    ArchiveApplyKey(context->imageSize, context->image, 0, context->key);
  }
  ArchiveInitContext(context);
  return 0;
}

// Null for file-backed archives, whose data is never held in memory.
void* ArchiveImage(ArchiveContext* context) { return context->inMemory ? context->image : nullptr; }

}  // namespace LmLib
