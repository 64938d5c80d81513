// The character buffer. The window procedure may stock a lead byte in one message and its
// partner in the next, so a lead byte is only handed out together with its second byte.
#include "textinput/char_buffer.h"

#include "core/text.h"

namespace LmLib {

namespace {

struct CharBufferRecord {
  unsigned char bytes[kCharBufferSlots];
  int writeIndex;
  int readIndex;
};
CharBufferRecord CharBuffer;

int NextIndex(int index) { return index + 1 == kCharBufferSlots ? 0 : index + 1; }

bool IsEditingCode(unsigned char byte) {
  switch (byte) {
    case kCodeDelete:
    case kCodeLeft:
    case kCodeRight:
    case kCodeUp:
    case kCodeDown:
    case kCodeHome:
    case kCodeEnd:
    case kCodePageUp:
    case kCodePageDown: return true;
    default: return false;
  }
}

}  // namespace

void ClearCharBuffer() {
  CharBuffer.writeIndex = 0;
  CharBuffer.readIndex = 0;
}

int CharBufferFull() { return NextIndex(CharBuffer.writeIndex) == CharBuffer.readIndex; }

int PushInputChar(int byte) {
  if (CharBufferFull()) return -1;
  CharBuffer.bytes[CharBuffer.writeIndex] = static_cast<unsigned char>(byte);
  CharBuffer.writeIndex = NextIndex(CharBuffer.writeIndex);
  return 0;
}

int TakeInputChar(char out[2], int consume) {
  if (CharBuffer.readIndex == CharBuffer.writeIndex) return 0;
  const int start = CharBuffer.readIndex;
  const unsigned char first = CharBuffer.bytes[start];
  const int next = NextIndex(start);
  out[0] = static_cast<char>(first);
  if (!IsEditingCode(first) && IsLeadByte(first, LibraryCharSet())) {
    if (next == CharBuffer.writeIndex) return 0;  // the second byte is still to come
    out[1] = static_cast<char>(CharBuffer.bytes[next]);
    if (consume) CharBuffer.readIndex = NextIndex(next);
    return 2;
  }
  out[1] = 0;
  CharBuffer.readIndex = consume ? next : start;
  return 1;
}

}  // namespace LmLib
