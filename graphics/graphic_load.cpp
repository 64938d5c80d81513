// From a file, memory block, DIB or BaseImage to a filled graphic handle.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/movie_hooks.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "image/convert_pixels.h"

namespace LmLib {

namespace {

// Holds the images read for one request. The pointers lead either to the two embedded images or to
// the caller's images, and ownImage and ownAlpha decide which of them ReleaseRequestImages frees.
struct RequestImages {
  BaseImage image, alpha;
  BaseImage* imagePtr;
  BaseImage* alphaPtr;
  int ownImage, ownAlpha;  // pixels were allocated here and are released here
};

// The first source present is used; false when no image could be read.
bool LoadRequestImages(GraphicLoadRequest* r, RequestImages* out) {
  // Zeroing leaves both ownership flags at 0 and alphaPtr null, so a source without alpha needs no
  // further step.
  memset(out, 0, sizeof(*out));
  if (r->fileName || r->memory) {
    // The last source-kind arguments are 1 for a memory read and 0 for a file. A negative result
    // is failure, 0 means an alpha image was read as well, and any other result keeps only the
    // colour image. The mirror flag goes to the reader here, so this path returns before the
    // in-place mirroring below.
    int got = LoadBaseImageWithAlpha(&r->loader, r->fileName, r->memory, r->memorySize,
                                     r->fileName ? 0 : 1, r->alphaMemory, r->alphaMemorySize,
                                     r->fileName ? 0 : 1, &out->image, &out->alpha, r->mirror);
    if (got < 0) return false;
    out->imagePtr = &out->image;
    out->ownImage = 1;
    if (got == 0) {
      out->alphaPtr = &out->alpha;
      out->ownAlpha = 1;
    }
    return true;
  }
  if (r->dib) {
    int got = ImageFromDib(r->dib, r->dibBits, &out->image, 0);
    if (got < 0) return false;
    out->imagePtr = &out->image;
    // The result 1 marks pixels allocated by ImageFromDib; any other non-negative result leaves
    // the image unowned.
    out->ownImage = got == 1;
    // A DIB alpha that cannot be read is dropped and the graphic is made from the colour image
    // alone.
    if (r->alphaDib) {
      int a = ImageFromDib(r->alphaDib, r->alphaDibBits, &out->alpha, 0);
      if (a >= 0) {
        out->alphaPtr = &out->alpha;
        out->ownAlpha = a == 1;
      }
    }
  } else if (r->image) {
    out->imagePtr = r->image;
    out->alphaPtr = r->alphaImage;
  } else {
    return false;
  }
  // These images belong to the caller or sit on the caller's bits, so they are mirrored in place
  // and turned back by ReleaseRequestImages.
  if (r->mirror) {
    MirrorImage(out->imagePtr);
    if (out->alphaPtr) MirrorImage(out->alphaPtr);
  }
  return true;
}

void ReleaseRequestImages(GraphicLoadRequest* r, RequestImages* im) {
  if (im->ownImage) ReleaseBaseImage(&im->image);
  if (im->ownAlpha) ReleaseBaseImage(&im->alpha);
  // Images given by the caller (or pointing at the caller's DIB bits) are put back as they were.
  if (r->mirror && !im->ownImage && im->imagePtr) MirrorImage(im->imagePtr);
  if (r->mirror && !im->ownAlpha && im->alphaPtr) MirrorImage(im->alphaPtr);
}

int FileIsMissing(GraphicLoadRequest* r) {
  // A loader without an open function counts as a missing file.
  StreamHandle h = r->loader.functions.open ? r->loader.functions.open(r->fileName, 0, 1, 0) : 0;
  if (h == 0) return 1;
  r->loader.functions.close(h);
  return 0;
}

void InitRequest(GraphicLoadRequest* r) {
  memset(r, 0, sizeof(*r));
  MakeLoaderSettings(&r->loader);
  // The settings are copied when the request is made, so later changes to GraphicSettings do not
  // reach a queued load.
  r->settings = GraphicSettings;
  // -1 means no handle yet; RunGraphicRequest fills it.
  r->handle = -1;
  r->movieAlphaBeside = MovieAlphaBeside;
}

}  // namespace

int CreateGraphicFromImages(const GraphicSettingsRecord* s, int reuse, int handle, BaseImage* image,
                            BaseImage* alpha) {
  UpdateUnusedMask(&image->format);
  if (alpha) UpdateUnusedMask(&alpha->format);
  if (reuse) {
    GraphicRecord* g = GraphicCheckManaged(handle);
    // A reused graphic is refilled in place, so its size must match exactly; no textures are made
    // on this path.
    if (!g || g->width != image->width || g->height != image->height) return -1;
    if (alpha && (alpha->width != image->width || alpha->height != image->height)) return -1;
    return TransferImage(image, alpha, 0, 0, handle, s->noTransparentColor == 0, 0);
  }
  if (!GraphicsStarted) return -1;
  // Pending vertices are drawn before new textures are made.
  FlushVertexBatch(0);
  if (alpha && (alpha->width != image->width || alpha->height != image->height)) return -1;
  int hasAlpha = alpha != nullptr || image->format.alphaBitCount != 0;
  // A palette texture is asked for only when neither the alpha image nor the image's own format
  // carries alpha.
  int palette = IsPaletteFormat(&image->format) && !hasAlpha;
  if (CreateTextureSet(s, handle, image->width, image->height, hasAlpha, palette,
                       image->format.compression, image->mipLevels ? image->mipLevels : -1) < 0)
    return -1;
  return TransferImage(image, alpha, 0, 0, handle, s->noTransparentColor == 0, 0);
}

int LoadGraphicBody(GraphicLoadRequest* r) {
  RequestImages im;
  if (!LoadRequestImages(r, &im)) {
    // Reused graphics and memory, DIB or image sources have no movie fallback.
    if (r->reuse || !r->fileName) return -1;
    if (FileIsMissing(r)) {
      LogAddFormat("画像ファイル %s がありません", r->fileName);
      return -1;
    }
    // A file that no image reader accepts is opened as a movie.
    return LoadMovieGraphic(r);
  }
  // On a loading thread the graphic is made on the main thread. The images are released only after
  // that call returns.
  if (OnAsyncWorker()) {
    int result = CreateGraphicOnMainThread(r, im.imagePtr, im.alphaPtr);
    ReleaseRequestImages(r, &im);
    return result;
  }
  int result = CreateGraphicFromImages(&r->settings, r->reuse, r->handle, im.imagePtr, im.alphaPtr);
  if (result == 0) {
    // Image and DIB sources belong to the caller, so their pixels are copied into the restore
    // record. File and memory sources are kept by name or by a copy of the data.
    bool fromImages = !r->fileName && !r->memory;
    SetRestoreSource(r->settings.keepNoRestoreSource, r->handle, r->fileName, r->memory,
                     r->memorySize, r->alphaMemory, r->alphaMemorySize,
                     fromImages ? im.imagePtr : nullptr, fromImages ? im.alphaPtr : nullptr,
                     r->mirror, -1);
  }
  // Releasing after SetRestoreSource matters because MakeFromImages copies from these pixels.
  ReleaseRequestImages(r, &im);
  return result;
}

int RunGraphicRequest(GraphicLoadRequest* r) {
  if (!r->reuse) {
    // A new handle is taken first, so a queued load can return it at once.
    r->handle = HandleCreate(&GraphicTable, -1);
    if (r->handle < 0) return -1;
  } else if (!GraphicCheck(r->handle)) {
    return -1;
  }
  // Loads from a file may run on the loading threads; memory, DIB and image sources are read
  // here, where the caller's data is sure to be alive.
  if (AsyncLoadSetting && !OnAsyncWorker() && r->fileName && !r->reuse) {
    if (QueueGraphicLoad(r) == 0) return r->handle;
    HandleDelete(&GraphicTable, r->handle);
    return -1;
  }
  // A reused graphic reports success as 0; a new one returns its handle.
  if (LoadGraphicBody(r) >= 0) return r->reuse ? 0 : r->handle;
  // A failed creation may already have taken the handle with it; deleting twice is harmless.
  if (!r->reuse) HandleDelete(&GraphicTable, r->handle);
  return -1;
}

int LoadGraphic(const char* fileName, int flag) {
  ClearLastError();
  if (!fileName) return -1;
  GraphicLoadRequest r;
  InitRequest(&r);
  r.fileName = fileName;
  r.flag = flag;
  return RunGraphicRequest(&r);
}

int LoadGraphicFromMemory(const void* memory, int size, const void* alphaMemory, int alphaSize) {
  ClearLastError();
  if (!memory || size <= 0) return -1;
  GraphicLoadRequest r;
  InitRequest(&r);
  r.memory = memory;
  r.memorySize = size;
  r.alphaMemory = alphaMemory;
  // alphaSize is ignored when there is no alpha block.
  r.alphaMemorySize = alphaMemory ? alphaSize : 0;
  return RunGraphicRequest(&r);
}

int CreateGraphicFromBaseImage(BaseImage* image, BaseImage* alphaImage) {
  if (!image) return -1;
  GraphicLoadRequest r;
  InitRequest(&r);
  r.image = image;
  r.alphaImage = alphaImage;
  return RunGraphicRequest(&r);
}

int CreateGraphicFromDib(const DibInfo* dib, const void* bits, const DibInfo* alphaDib,
                         const void* alphaBits) {
  if (!dib || !bits) return -1;
  GraphicLoadRequest r;
  InitRequest(&r);
  r.dib = dib;
  r.dibBits = bits;
  // An alpha DIB is kept only together with its bits.
  r.alphaDib = alphaBits ? alphaDib : nullptr;
  r.alphaDibBits = alphaBits;
  return RunGraphicRequest(&r);
}

int CreateEmptyGraphic(const GraphicSettingsRecord* s, int width, int height) {
  if (!GraphicsStarted || width <= 0 || height <= 0) return -1;
  int handle = HandleCreate(&GraphicTable, -1);
  if (handle < 0) return -1;
  // CreateTextureSet deletes the handle when it fails.
  if (CreateTextureSet(s, handle, width, height, s->emptyWithAlpha, 0, 0, -1) < 0) return -1;
  return handle;
}

int MakeDrawableGraphic(int width, int height, int withAlpha) {
  ClearLastError();
  // The global settings are copied, so making a drawable graphic leaves GraphicSettings unchanged.
  GraphicSettingsRecord s = GraphicSettings;
  s.drawTarget = 1;
  s.drawTargetAlpha = withAlpha;
  return CreateEmptyGraphic(&s, width, height);
}

int DeriveGraphic(int newHandle, int x, int y, int width, int height, int sourceHandle) {
  GraphicRecord* src = GraphicCheck(sourceHandle);
  GraphicRecord* g = GraphicCheck(newHandle);
  if (!src || !g || x < 0 || y < 0 || x >= src->width || y >= src->height || width <= 0 ||
      height <= 0)
    return -1;
  // The rectangle is clipped to the source. For a 100-wide source with x 80 and width 40, the
  // width becomes 20.
  if (width > src->width - x) width = src->width - x;
  if (height > src->height - y) height = src->height - y;
  g->textureSet = src->textureSet;
  // The texture set is shared, and its count keeps it alive while either graphic holds it.
  g->textureSet->refCount++;
  // The derived graphic is refilled from the source's restore record.
  SetRestoreSource(0, newHandle, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0,
                   sourceHandle);
  // The records are looked up again after SetRestoreSource before they are written.
  g = GraphicCheck(newHandle);
  src = GraphicCheck(sourceHandle);
  // Offsets add onto the source's own, so deriving from a derived graphic stays relative to the
  // shared set. A source transferX of 10 and an x of 5 give 15.
  g->transferX = x + src->transferX;
  g->transferY = y + src->transferY;
  g->offsetX = x + src->offsetX;
  g->offsetY = y + src->offsetY;
  g->width = width;
  g->height = height;
  return BuildDrawPieces(newHandle) ? 0 : -1;
}

int DeriveGraphicHandle(int x, int y, int width, int height, int sourceHandle) {
  ClearLastError();
  if (!GraphicCheck(sourceHandle)) return -1;
  int handle = HandleCreate(&GraphicTable, -1);
  if (handle < 0) return -1;
  // The new handle is deleted again when deriving fails, so no empty handle is left behind.
  if (DeriveGraphic(handle, x, y, width, height, sourceHandle) < 0) {
    HandleDelete(&GraphicTable, handle);
    return -1;
  }
  return handle;
}

}  // namespace LmLib
