#pragma once
// The character buffer: a ring of bytes between the window procedure, which stocks typed
// characters and editing keys, and the per-frame key-input processing, which takes them.

namespace LmLib {

// Editing codes stocked for keys that have no character.
constexpr int kCodeDelete = 0x10;
constexpr int kCodeLeft = 0x1D;
constexpr int kCodeRight = 0x1C;
constexpr int kCodeUp = 0x1E;
constexpr int kCodeDown = 0x1F;
constexpr int kCodeHome = 0x1A;
constexpr int kCodeEnd = 0x19;
constexpr int kCodePageUp = 0x17;
constexpr int kCodePageDown = 0x15;

// One slot stays free so that full and empty differ: 1024 bytes fit.
constexpr int kCharBufferSlots = 1025;

void ClearCharBuffer();
int CharBufferFull();
// 0, or -1 when the buffer is full (the byte is dropped).
int PushInputChar(int byte);
// 0 nothing to take, 1 a single byte, 2 a double-byte character (lead byte first in out[0]).
// A lead byte whose partner has not arrived yet stays in the buffer. Without consume the
// buffer is left as it was.
int TakeInputChar(char out[2], int consume);

}  // namespace LmLib
