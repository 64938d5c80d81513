#pragma once
// The LMA archive reader: a keyed file (or memory image) holding a folder tree with an
// upper-case name index, stored or LZ-compressed files, and a table block read once at open.
#include <cstddef>
#include <cstdint>

#include "file/stream.h"

namespace LmLib {

constexpr uint32_t kArchiveKeySize = 12;
constexpr uint32_t kArchiveLatestVersion = 4;
constexpr uint32_t kArchiveDirRecordSize = 16;
constexpr uint32_t kArchiveFolderBit = 0x10;
constexpr uint32_t kArchiveNoParent = 0xFFFFFFFFu;
constexpr uint32_t kArchiveStored = 0xFFFFFFFFu;
constexpr uint32_t kLzHeaderSize = 9;
constexpr uint32_t kLzMinLength = 4;
constexpr uint32_t kLzMaxLength = 8195;
constexpr uint32_t kLzMaxDistance = 16777216;

// Key settings. The fallback key is tried, as it stands, when the derived key does not reveal
// the magic; the fill value stands in for an empty key string. Both are settings with these
// defaults (writers must use the same values).
extern unsigned char ArchiveFallbackKey[kArchiveKeySize];
extern unsigned char ArchiveDefaultKeyFill;

struct ArchiveHeader {
  char magic[2];
  uint16_t version;
  uint32_t tableSize;
  uint32_t dataOffset;
  uint32_t tableOffset;
  uint32_t fileTableOffset;
  uint32_t dirTableOffset;
  uint32_t nameCodePage;  // version 4 only
};

struct ArchiveContext {
  ArchiveHeader header;
  int charSet;
  StreamHandle file;     // native stream (file mode), else 0
  unsigned char* image;  // memory mode, else null
  unsigned char* tableBlock;
  unsigned char* fileTable;
  unsigned char* dirTable;
  unsigned char* nameTable;
  uint32_t currentDir;  // offset of the current folder's record in the directory table
  char path[1024];
  unsigned char key[kArchiveKeySize];
  int inMemory;
  int callerImage;
  uint32_t imageSize;
  uint32_t archiveSize;  // bytes of the whole archive (file or image), for bounds checks
};

// A file entry, decoded from the file table (compressedSize is kArchiveStored for stored data
// and for versions 0–1).
struct ArchiveEntryFields {
  uint32_t nameOffset;
  uint32_t attributes;
  uint64_t created;
  uint64_t thirdTime;
  uint64_t lastWritten;
  uint32_t dataPos;
  uint32_t size;
  uint32_t compressedSize;
};

struct ArchiveSearch {
  ArchiveContext* context;
  char pattern[256];  // upper case
  uint32_t folder;    // directory record offset
  uint32_t index;     // next listing item: 0 ".", 1 "..", then entries
};

void ArchiveInitContext(ArchiveContext* context);
int ArchiveOpenFile(ArchiveContext* context, const char* path, const char* keyString);
int ArchiveOpenMemory(ArchiveContext* context, void* image, uint32_t size, const char* keyString);
int ArchiveClose(ArchiveContext* context);
void* ArchiveImage(ArchiveContext* context);

int ArchiveChangeDir(ArchiveContext* context, const char* path, int restoreOnFailure);
// The entry's bytes in the file table, or null. Decode them with ArchiveDecodeEntry.
const unsigned char* ArchiveFindEntry(ArchiveContext* context, const char* path);
void ArchiveDecodeEntry(const ArchiveContext* context, const unsigned char* entry,
                        ArchiveEntryFields* out);
int ArchiveLocateFile(ArchiveContext* context, const char* path, uint32_t* offset, uint32_t* size);
// Whether the entry's data (or compressed block) lies inside the archive.
int ArchiveEntryInBounds(const ArchiveContext* context, const ArchiveEntryFields* entry);

ArchiveSearch* ArchiveFindFirst(ArchiveContext* context, const char* pattern, FindFileInfo* info);
int ArchiveFindNext(ArchiveSearch* search, FindFileInfo* info);

void ArchiveDeriveKey(const char* keyString, unsigned char* key);
void ArchiveApplyKey(uint32_t count, void* buffer, uint32_t position, const unsigned char* key);
// Reads count bytes at the native stream's position and unkeys them. 0, or −1 on a short read.
int ArchiveReadKeyed(StreamHandle stream, void* buffer, uint32_t count, const unsigned char* key);

// The block's original size; with an output, decodes into it. −1 for a damaged block. The
// block's own size field is trusted: use LzDecodeBounded for outside bytes.
int64_t LzDecode(const void* block, void* output);
// Decodes a block of at most available bytes into output (capacity bytes). Returns the original
// size, or −1 when the block is damaged, larger than available, or does not fit capacity.
int64_t LzDecodeBounded(const void* block, uint32_t available, void* output, uint32_t capacity);

// Normalises the name up to its end or first separator into out (outSize bytes): upper-case
// ASCII letters, double-byte characters copied as pairs, zero-padded to a multiple of 4 with at
// least one zero. Returns the checksum (0–65535) and the padded length in *outLength, or −1 when
// the name does not fit. *consumed (may be null) receives the bytes of name taken.
int ArchiveNormalizeName(const char* name, unsigned char* out, uint32_t outSize, int charSet,
                         uint32_t* outLength, uint32_t* consumed);
int ArchiveWildcardMatch(const char* name, const char* pattern, const ArchiveContext* context);

// The character set of a name code page (932 → 1, 949 → 2, 950 → 3, 936 → 4, else 0).
int ArchiveCharSetOf(uint32_t codePage);

}  // namespace LmLib
