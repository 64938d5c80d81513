// Request blocks and their packed parameters: integers (4 bytes), blocks and texts (a 2-byte
// length that counts itself, then the bytes; a null text is the bare length 2).
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "file/async_loader.h"

namespace LmLib {

#if defined(LM_WIN32) && !defined(_WIN64)
static_assert(sizeof(AsyncRequest) == 20, "the request header is 20 bytes in the product");
#endif

namespace {

// With the 2-byte prefix, 65533 data bytes give a length of 65535, the largest that fits in 16
// bits.
constexpr int kMaxItemData = 0xFFFF - 2;  // the 2-byte length counts itself

bool Fits(const AsyncRequest* request, int offset, int bytes) {
  // The room is tested as bytes <= parameterBytes - offset rather than offset + bytes, so large
  // values cannot overflow. With 10 bytes of room and offset 8, 4 bytes fail because 4 > 2.
  return offset >= 0 && bytes >= 0 && offset <= request->parameterBytes &&
         bytes <= request->parameterBytes - offset;
}

void WriteLength(AsyncRequest* request, int offset, int length) {
  const uint16_t value = static_cast<uint16_t>(length);
  // The prefix sits at any offset, so it is copied through memcpy rather than stored through a
  // uint16_t pointer; it keeps the host's byte order.
  std::memcpy(AsyncRequestParameters(request) + offset, &value, 2);
}

// The item length at offset, or -1 when it is not a whole item inside the parameters.
int ReadLength(AsyncRequest* request, int offset) {
  if (request == nullptr || !Fits(request, offset, 2)) return -1;
  uint16_t value;
  std::memcpy(&value, AsyncRequestParameters(request) + offset, 2);
  // A length below 2 cannot count its own prefix, so such bytes are not taken as an item.
  if (value < 2 || !Fits(request, offset, value)) return -1;
  return value;
}

// Writes a length-prefixed item (measuring only without a request).
int PackItem(AsyncRequest* request, int* offset, const void* data, int bytes) {
  if (bytes < 0 || bytes > kMaxItemData || (bytes > 0 && data == nullptr)) return -1;
  const int length = bytes + 2;
  if (request != nullptr) {
    // Checks are made only on the fill pass; the measuring pass just adds length so that the sizes
    // of both passes agree.
    if (!Fits(request, *offset, length)) return -1;
    WriteLength(request, *offset, length);
    if (bytes > 0) std::memcpy(AsyncRequestParameters(request) + *offset + 2, data, bytes);
  }
  *offset += length;
  return 0;
}

}  // namespace

unsigned char* AsyncRequestParameters(AsyncRequest* request) {
  // The parameters begin right after the header, so the header's size fixes where every packed
  // offset lands.
  return reinterpret_cast<unsigned char*>(request) + sizeof(AsyncRequest);
}

AsyncRequest* AsyncRequestAlloc(int parameterBytes) {
  const int total = parameterBytes + static_cast<int>(sizeof(AsyncRequest));
  AsyncRequest* request = nullptr;
  // The limit keeps parameterBytes plus the header within int range before the allocation is asked
  // for.
  if (parameterBytes >= 0 &&
      parameterBytes <= 0x7FFFFFFF - static_cast<int>(sizeof(AsyncRequest))) {
    request = static_cast<AsyncRequest*>(TrackedAlloc(static_cast<uint32_t>(total), "", 0));
  }
  if (request == nullptr) {
    LogAddFormat("非同期読み込みデータを格納するメモリ領域 %dByte の確保に失敗しました",
                 parameterBytes + static_cast<int>(sizeof(AsyncRequest)));
    return nullptr;
  }
  // Only the header is cleared; the parameter bytes stay as allocated until packed.
  std::memset(request, 0, sizeof(AsyncRequest));
  // The index stays -1 until a queue call gives the request a slot.
  request->index = -1;
  request->parameterBytes = parameterBytes;
  return request;
}

void AsyncRequestFree(AsyncRequest* request) {
  // Free is for requests that were never queued; once queued the loader frees them.
  if (request != nullptr) TrackedFree(request);
}

int PackInt(AsyncRequest* request, int* offset, int value) {
  if (request != nullptr) {
    if (!Fits(request, *offset, 4)) return -1;
    // Integers carry no length prefix, so unpacking must follow the exact order of packing.
    std::memcpy(AsyncRequestParameters(request) + *offset, &value, 4);
  }
  *offset += 4;
  return 0;
}

int PackBlock(AsyncRequest* request, int* offset, const void* data, int bytes) {
  return PackItem(request, offset, data, bytes);
}

int PackText(AsyncRequest* request, int* offset, const char* text) {
  // A null text is a bare 2-byte length, while "" packs its zero byte as a length of 3, so the two
  // stay apart when read back.
  if (text == nullptr) return PackItem(request, offset, nullptr, 0);
  // The terminating zero is packed too: "ab" takes 3 data bytes and an item of 5.
  const size_t length = std::strlen(text) + 1;
  if (length > static_cast<size_t>(kMaxItemData)) return -1;
  return PackItem(request, offset, text, static_cast<int>(length));
}

int UnpackInt(AsyncRequest* request, int* offset) {
  // A failed read returns 0, the same as a stored 0; only an unchanged offset shows the failure.
  if (request == nullptr || !Fits(request, *offset, 4)) return 0;
  int value;
  std::memcpy(&value, AsyncRequestParameters(request) + *offset, 4);
  *offset += 4;
  return value;
}

const void* UnpackBlock(AsyncRequest* request, int* offset, int* bytes) {
  const int length = ReadLength(request, *offset);
  if (length < 0) {
    if (bytes != nullptr) *bytes = 0;
    return nullptr;
  }
  // The pointer is into the request itself, so it is usable only while the request lives.
  const unsigned char* data = AsyncRequestParameters(request) + *offset + 2;
  *offset += length;
  if (bytes != nullptr) *bytes = length - 2;
  return data;
}

int UnpackBlockInto(AsyncRequest* request, int* offset, void* destination, int capacity) {
  const int length = ReadLength(request, *offset);
  // On -1 nothing is copied and the offset stays put; a zero-length block returns 0.
  if (length < 0 || length - 2 > capacity) return -1;
  if (length > 2)
    std::memcpy(destination, AsyncRequestParameters(request) + *offset + 2, length - 2);
  *offset += length;
  return length - 2;
}

const char* UnpackText(AsyncRequest* request, int* offset) {
  const int length = ReadLength(request, *offset);
  if (length < 0) return nullptr;
  const char* text = reinterpret_cast<const char*>(AsyncRequestParameters(request) + *offset + 2);
  // A text item ends with its zero; anything else is not a text and is not handed out.
  if (length > 2 && text[length - 3] != '\0') return nullptr;
  *offset += length;
  // A null text advances the offset like any other item but returns null, as the pack side wrote
  // it.
  return length == 2 ? nullptr : text;
}

}  // namespace LmLib
