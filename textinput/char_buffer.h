#pragma once
// The character buffer: a ring of bytes between the window procedure, which stocks typed
// characters and editing keys, and the per-frame key-input processing, which takes them.

#include "LmLib.h"

namespace LmLib {

// Editing codes stocked for keys that have no character (their public names are in LmLib.h).
constexpr int kCodeDelete = InputCharDelete;
constexpr int kCodeLeft = InputCharLeft;
constexpr int kCodeRight = InputCharRight;
constexpr int kCodeUp = InputCharUp;
constexpr int kCodeDown = InputCharDown;
constexpr int kCodeHome = InputCharHome;
constexpr int kCodeEnd = InputCharEnd;
constexpr int kCodePageUp = InputCharPageUp;
constexpr int kCodePageDown = InputCharPageDown;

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
