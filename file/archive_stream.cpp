// Reading one file inside an archive: stored entries straight from the archive file at the
// entry's offset, compressed entries decompressed whole at open (or when their asynchronous read
// completes).
#include <cstring>

#include "core/memory.h"
#include "file/archive_layer.h"
#include "file/native_stream.h"
#include "platform/thread.h"

namespace LmLib {

// The LZ format cannot expand a byte of its stream into more than this many output bytes (a
// 4-byte token of the longest match); larger claims are damaged and are not allocated.
static constexpr uint64_t kLzMaxExpansion = 2049;

// Succeeds only when the decoder yields exactly the entry's size; fewer bytes or an error count as
// a damaged block.
static bool Decompress(ArchivedStream* state, const unsigned char* block) {
  const int64_t got =
      LzDecodeBounded(block, state->fields.compressedSize, state->plain, state->fields.size);
  return got == static_cast<int64_t>(state->fields.size);
}

static void FreeBuffers(ArchivedStream* state) {
  if (state->plain != nullptr) TrackedFree(state->plain);
  if (state->packed != nullptr) TrackedFree(state->packed);
  state->plain = state->packed = nullptr;
}

// Zeroes the state after releasing what it holds and returns −1, so open paths can return it
// directly.
static int FailOpen(ArchivedStream* state) {
  FreeBuffers(state);
  if (state->stream != 0) NativeClose(state->stream);
  memset(state, 0, sizeof(*state));
  return -1;
}

// Rejects blocks shorter than the LZ header and sizes beyond the expansion bound before
// allocating. Example: a 16-byte block may claim at most 16×2049=32784 bytes. In-memory images are
// already unkeyed and decode at once. A synchronous file read unkeys and decodes here. An
// asynchronous read only issues the raw read and sets pending to 1, leaving the rest to
// ArchivedFinishPending.
static int OpenCompressed(ArchivedStream* state) {
  const ArchiveEntryFields& f = state->fields;
  const uint32_t offset = state->context->header.dataOffset + f.dataPos;
  if (f.compressedSize < kLzHeaderSize || f.size > f.compressedSize * kLzMaxExpansion) return -1;
  // An empty entry still gets one byte so plain is non-null, which is what sends ArchivedRead to
  // the plain buffer.
  state->plain = static_cast<unsigned char*>(TrackedAlloc(f.size ? f.size : 1, "", 0));
  if (state->plain == nullptr) return -1;
  if (state->context->inMemory) {
    return Decompress(state, state->context->image + offset) ? 0 : -1;
  }
  state->packed = static_cast<unsigned char*>(TrackedAlloc(f.compressedSize, "", 0));
  if (state->packed == nullptr) return -1;
  if (NativeSeek(state->stream, static_cast<int>(offset), 0) != 0) return -1;
  // Kept for the key offset applied once the asynchronous block arrives.
  state->pendingPosition = offset;
  if (state->async) {
    if (NativeRead(state->packed, 1, f.compressedSize, state->stream) != f.compressedSize)
      return -1;
    state->pending = 1;
    return 0;
  }
  if (ArchiveReadKeyed(state->stream, state->packed, f.compressedSize, state->context->key) != 0) {
    return -1;
  }
  const bool ok = Decompress(state, state->packed);
  TrackedFree(state->packed);
  state->packed = nullptr;
  return ok ? 0 : -1;
}

int ArchivedOpen(ArchivedStream* state, ArchiveContext* context, const char* inner, int async) {
  memset(state, 0, sizeof(*state));
  const unsigned char* entry = ArchiveFindEntry(context, inner);
  if (entry == nullptr) return -1;
  return ArchivedOpenEntry(state, context, entry, async);
}

// Every file-backed stream opens its own native stream of the archive, so each has its own read
// position. Entries in archives before version 2 are always treated as stored. Bounds are checked
// before any byte is read.
int ArchivedOpenEntry(ArchivedStream* state, ArchiveContext* context, const unsigned char* entry,
                      int async) {
  memset(state, 0, sizeof(*state));
  state->context = context;
  state->entry = entry;
  state->async = async;
  ArchiveDecodeEntry(context, entry, &state->fields);
  if (state->fields.attributes & kArchiveFolderBit) return FailOpen(state);
  if (context->header.version < 2) state->fields.compressedSize = kArchiveStored;
  if (!ArchiveEntryInBounds(context, &state->fields)) return FailOpen(state);
  if (!context->inMemory) {
    state->stream = NativeOpen(context->path, 0, 1, 0);
    if (state->stream == 0) return FailOpen(state);
  }
  if (state->fields.compressedSize == kArchiveStored) return 0;
  return OpenCompressed(state) == 0 ? 0 : FailOpen(state);
}

// With wait false it returns at once while the native read is still busy, leaving pending set.
// Pending 1 unkeys and decodes the compressed block. Pending 2 unkeys the caller's buffer from the
// last read, so that buffer must stay valid until the next call on this stream.
void ArchivedFinishPending(ArchivedStream* state, bool wait) {
  if (!state->async || state->pending == 0) return;
  while (!NativeIsIdle(state->stream)) {
    if (!wait) return;
    PlatformSleep(1);
  }
  const unsigned char* key = state->context->key;
  if (state->pending == 1) {
    ArchiveApplyKey(state->fields.compressedSize, state->packed, state->pendingPosition, key);
    // A damaged block leaves no data; the stream reports the failure from now on (the
    // synchronous open refuses such an entry).
    if (!Decompress(state, state->packed)) {
      // A size of 0 makes every later read return nothing.
      state->fields.size = 0;
      state->position = 0;
      state->damaged = 1;
      state->eof = 1;
    }
    TrackedFree(state->packed);
    state->packed = nullptr;
  } else {
    ArchiveApplyKey(state->pendingLength, state->pendingBuffer, state->pendingPosition, key);
  }
  state->pending = 0;
}

int ArchivedIsIdle(ArchivedStream* state) {
  ArchivedFinishPending(state, false);
  return state->pending == 0 ? 1 : 0;
}

// Finishes any pending read first, then clamps the request to the bytes left. Example: size 10,
// position 8, request 5 gives 2. Data comes from the decompressed buffer, the unkeyed image, or
// the native stream at dataOffset+dataPos+position. An asynchronous read returns bytes still keyed
// until it is finished.
uint32_t ArchivedRead(ArchivedStream* state, void* buffer, uint32_t bytes) {
  ArchivedFinishPending(state, true);
  // Only the bytes left decide: an end-of-file flag set by a read that found less than one whole
  // element must not hide the bytes that remain, just as for a file on disk.
  if (state->damaged) return 0;
  const uint32_t remaining = state->fields.size - state->position;
  if (remaining == 0) {
    state->eof = 1;
    return 0;
  }
  if (bytes > remaining) bytes = remaining;
  if (state->plain != nullptr) {
    memcpy(buffer, state->plain + state->position, bytes);
  } else if (state->context->inMemory) {
    const uint32_t offset =
        state->context->header.dataOffset + state->fields.dataPos + state->position;
    memcpy(buffer, state->context->image + offset, bytes);
  } else {
    const uint32_t offset =
        state->context->header.dataOffset + state->fields.dataPos + state->position;
    // Seeks only when the stream is elsewhere, so sequential reads need no seek.
    if (static_cast<uint32_t>(NativeTell(state->stream)) != offset &&
        NativeSeek(state->stream, static_cast<int>(offset), 0) != 0) {
      return 0;
    }
    const uint32_t got = static_cast<uint32_t>(NativeRead(buffer, 1, bytes, state->stream));
    if (state->async) {
      state->pending = 2;
      state->pendingBuffer = static_cast<unsigned char*>(buffer);
      state->pendingLength = got;
      state->pendingPosition = offset;
    } else {
      ArchiveApplyKey(got, buffer, offset, state->context->key);
    }
    // Position advances by what the native read returned, not by what was asked.
    bytes = got;
  }
  state->position += bytes;
  state->eof = 0;
  return bytes;
}

// Origin 0 is the start, 1 the current position and 2 the end. The target is computed in 64 bits
// and clamped to 0..size. Example: size 100, Seek(−10, 2) gives 90 and Seek(50, 2) gives 100. Only
// a damaged stream fails.
int ArchivedSeek(ArchivedStream* state, int offset, int origin) {
  ArchivedFinishPending(state, true);
  if (state->damaged) return -1;
  int64_t target = offset;
  if (origin == 1) target += state->position;
  if (origin == 2) target += state->fields.size;
  if (target < 0) target = 0;
  if (target > state->fields.size) target = state->fields.size;
  state->position = static_cast<uint32_t>(target);
  state->eof = 0;
  return 0;
}

// Waits for any pending read before freeing its buffers.
int ArchivedClose(ArchivedStream* state) {
  ArchivedFinishPending(state, true);
  FreeBuffers(state);
  if (state->stream != 0) NativeClose(state->stream);
  memset(state, 0, sizeof(*state));
  return 0;
}

}  // namespace LmLib
