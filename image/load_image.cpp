// DecodeImage and the load entry points: a file or a memory block through the readers, with an
// optional companion alpha image, mirroring and DIB output.
#include <cstring>

#include "core/memory.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"

namespace LmLib {

// The installed tables are copied by value, so later changes to them do not affect this snapshot.
void MakeLoaderSettings(LoaderSettings* settings) {
  settings->functions = InstalledStreamFunctions;
  settings->fileOps = FileStreamReadOps;
  settings->memoryOps = MemoryStreamReadOps;
  // The read tables are filled when the file handles start; before that, build them the same way.
  if (!settings->fileOps.read)
    settings->fileOps = {StreamTell, StreamSeek, StreamRead, StreamEof, StreamIsIdle, StreamClose};
  if (!settings->memoryOps.read)
    settings->memoryOps = {MemoryStreamTell, MemoryStreamSeek,   MemoryStreamRead,
                           MemoryStreamEof,  MemoryStreamIsIdle, MemoryStreamClose};
}

// The settings are not used here. Each reader gets the stream rewound to offset 0 and a zeroed
// image, and the first reader to return 0 wins. If every reader declines, the image is left
// zeroed.
int DecodeImage(const LoaderSettings*, StreamSource* source, BaseImage* image) {
  static int (*const kReaders[])(StreamSource*, BaseImage*) = {ReadBmp,  ReadJpeg, ReadPng,
                                                               ReadBgra, ReadTga,  ReadDds};
  for (auto reader : kReaders) {
    source->ops.seek(source->handle, 0, 0);
    memset(image, 0, sizeof(*image));
    if (reader(source, image) == 0) return 0;
  }
  memset(image, 0, sizeof(*image));
  return -1;
}

namespace {

// Records which close routine applies: a file handle is closed through the settings' close
// function, a memory stream through its own ops.
struct OpenedSource {
  StreamSource source;
  const LoaderSettings* settings;
  bool fromFile;
  bool open;
};

int OpenSource(const LoaderSettings* settings, const char* fileName, const void* memory,
               int memorySize, int fromMemory, OpenedSource* out) {
  out->settings = settings;
  out->open = false;
  out->fromFile = fromMemory == 0;
  if (fromMemory) {
    MemoryStream* stream = OpenMemoryStream(memory, memorySize);
    if (!stream) return -1;
    out->source.ops = settings->memoryOps;
    out->source.handle = reinterpret_cast<StreamHandle>(stream);
  } else {
    if (!fileName || !settings->functions.open) return -1;
    // A returned handle of 0 is treated as failure to open.
    StreamHandle handle = settings->functions.open(fileName, 0, 1, 0);
    if (handle == 0) return -1;
    out->source.ops = settings->fileOps;
    out->source.handle = handle;
  }
  out->open = true;
  return 0;
}

void CloseSource(OpenedSource* s) {
  // The open flag makes a second close a no-op, which LoadBaseImage relies on after closing a
  // memory source early.
  if (!s->open) return;
  if (s->fromFile)
    s->settings->functions.close(s->source.handle);
  else
    s->source.ops.close(s->source.handle);
  s->open = false;
}

// The image as a DIB; on success the image no longer owns its pixels.
int HandOverAsDib(BaseImage* image, DibInfo** dibInfo, void** dibBits) {
  // On every failure path the image is released, so the caller receives neither an image nor a
  // DIB.
  if (DecompressImage(image) < 0) {
    ReleaseBaseImage(image);
    return -1;
  }
  DibInfo* info = static_cast<DibInfo*>(TrackedAllocZeroed(sizeof(DibInfo), "", 0));
  if (!info) {
    ReleaseBaseImage(image);
    return -1;
  }
  void* bits = nullptr;
  int result = ImageToDib(image, info, &bits, 0, 0);
  if (result < 0) {
    TrackedFree(info);
    ReleaseBaseImage(image);
    return -1;
  }
  // Result 1 means ImageToDib copied the pixels into a new block, so the image's own block is
  // freed. Otherwise the DIB bits are the image's pixels and only the pointer is dropped. Either
  // way the caller now owns bits.
  if (result == 1) TrackedFree(image->pixels);
  image->pixels = nullptr;
  *dibInfo = info;
  *dibBits = bits;
  return 0;
}

}  // namespace

int LoadBaseImage(const LoaderSettings* settings, const char* fileName, const void* memory,
                  int memorySize, int fromMemory, int wantDib, int mirror, BaseImage* image,
                  DibInfo** dibInfo, void** dibBits) {
  OpenedSource s;
  if (OpenSource(settings, fileName, memory, memorySize, fromMemory, &s) < 0) return -1;
  if (DecodeImage(settings, &s.source, image) < 0) {
    CloseSource(&s);
    return -1;
  }
  // A memory source is closed as soon as decoding ends, while a file stays open until the end of
  // the function.
  if (!s.fromFile) CloseSource(&s);
  // The image is decompressed before mirroring because MirrorImage refuses compressed pixels.
  if (mirror == 1 && (DecompressImage(image) < 0 || MirrorImage(image) < 0)) {
    ReleaseBaseImage(image);
    CloseSource(&s);
    return -1;
  }
  int result = 0;
  if (wantDib) result = HandOverAsDib(image, dibInfo, dibBits);
  CloseSource(&s);
  return result;
}

int LoadBaseImageWithAlpha(const LoaderSettings* settings, const char* fileName, const void* memory,
                           int memorySize, int fromMemory, const void* alphaMemory,
                           int alphaMemorySize, int alphaMode, BaseImage* image,
                           BaseImage* alphaImage, int mirror) {
  // The main image is loaded first; if it fails, -1 is returned before alphaImage is touched.
  if (LoadBaseImage(settings, fileName, memory, memorySize, fromMemory, 0, mirror, image, nullptr,
                    nullptr) < 0)
    return -1;
  // alphaImage is zeroed so it is empty whenever no alpha image is read.
  memset(alphaImage, 0, sizeof(*alphaImage));
  int read = -1;
  if (alphaMode == 0) {
    char alphaName[1024];
    // If the alpha name does not fit in 1024 bytes, no alpha file is tried.
    if (fileName && MakeAlphaFileName(alphaName, sizeof(alphaName), fileName) == 0)
      read = LoadBaseImage(settings, alphaName, nullptr, 0, 0, 0, mirror, alphaImage, nullptr,
                           nullptr);
  } else if (alphaMode == 1) {
    read = LoadBaseImage(settings, nullptr, alphaMemory, alphaMemorySize, 1, 0, mirror, alphaImage,
                         nullptr, nullptr);
  }
  // Returns 0 only when the alpha image was read; an alphaMode other than 0 or 1 always gives 1.
  return read == 0 ? 0 : 1;
}

int MakeAlphaFileName(char* out, int outSize, const char* fileName) {
  if (outSize <= 0) return -1;
  size_t length = strlen(fileName);
  const char* dot = strrchr(fileName, '.');
  size_t head = dot ? size_t(dot - fileName) : length;
  // length + 3 covers the two added bytes and the terminator, so a 10-byte name needs 13 bytes.
  if (length + 3 > size_t(outSize)) {
    out[0] = '\0';
    return -1;
  }
  // A "." is never the second byte of a double-byte character, so a plain byte copy up to it
  // keeps every character whole.
  memcpy(out, fileName, head);
  memcpy(out + head, "_a", 2);
  // Copies the rest of the name from the dot, including the terminator; with no dot, head equals
  // length and only the terminator is copied.
  memcpy(out + head + 2, fileName + head, length - head + 1);
  return 0;
}

}  // namespace LmLib
