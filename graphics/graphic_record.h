#pragma once
// Graphic handles: the record, the table and the operations that create, fill, refill and
// delete graphics.
#include "LmLib.h"
#include "core/handle.h"
#include "graphics/texture_set.h"
#include "image/image_load.h"

namespace LmLib {

// Where a graphic's pixels can be fetched again after the device was rebuilt. One block: this
// header, then the data it points at.
struct RestoreSource {
  char* fileName;
  BaseImage* image;
  BaseImage* alphaImage;
  void* memory;
  int memorySize;
  void* alphaMemory;
  int alphaMemorySize;
  int mirror;
  int refCount;
};

constexpr int kPiecesInRecord = 4;

struct GraphicRecord {
  HandleHeader header;
  int* deleteNotify;
  int movie;
  RestoreSource* restoreSource;
  int transferX, transferY;
  TextureSet* textureSet;
  int offsetX, offsetY;
  int width, height;
  MEMIMG softView;  // software path: the graphic's part of the set's image
  int pieceCount;
  DrawPiece pieces[kPiecesInRecord];  // the record grows when a graphic needs more
};

extern HandleTable GraphicTable;

int InitGraphicTable();
int TermGraphicTable();  // deletes every graphic

inline GraphicRecord* GraphicCheck(int handle) {
  return HandleRecord<GraphicRecord>(&GraphicTable, handle);
}
inline GraphicRecord* GraphicCheckManaged(int handle) {
  return reinterpret_cast<GraphicRecord*>(HandleCheckManaged(&GraphicTable, handle));
}

struct GraphicLoadRequest {
  LoaderSettings loader;
  GraphicSettingsRecord settings;
  int reuse;
  int handle;
  const char* fileName;
  const void* memory;
  int memorySize;
  const void* alphaMemory;
  int alphaMemorySize;
  const DibInfo* dib;
  const void* dibBits;
  const DibInfo* alphaDib;
  const void* alphaDibBits;
  BaseImage* image;
  BaseImage* alphaImage;
  int flag;  // from LoadGraphic; no step uses it
  int mirror;
  int movieAlphaBeside;  // MovieAlphaBeside when the request was made
};

int CreateGraphicFromBaseImage(BaseImage* image, BaseImage* alphaImage);
int CreateGraphicFromDib(const DibInfo* dib, const void* bits, const DibInfo* alphaDib = nullptr,
                         const void* alphaBits = nullptr);
int RunGraphicRequest(GraphicLoadRequest* request);
// Asynchronous loading (file names only): queues the request for a loading thread; 0, or -1
// (the caller deletes the handle).
int QueueGraphicLoad(GraphicLoadRequest* request);
// From a loading thread: creates and fills the graphic on the main thread.
int CreateGraphicOnMainThread(GraphicLoadRequest* request, BaseImage* image, BaseImage* alpha);
int LoadGraphicBody(GraphicLoadRequest* request);
// A file that no image reader takes, opened as a movie graphic (graphic_movie.cpp). 0 or -1.
int LoadMovieGraphic(GraphicLoadRequest* request);
int CreateGraphicFromImages(const GraphicSettingsRecord* settings, int reuse, int handle,
                            BaseImage* image, BaseImage* alphaImage);
int CreateEmptyGraphic(const GraphicSettingsRecord* settings, int width, int height);
int DeriveGraphic(int newHandle, int x, int y, int width, int height, int sourceHandle);
int SetRestoreSource(int keepNone, int handle, const char* fileName, const void* memory,
                     int memorySize, const void* alphaMemory, int alphaMemorySize,
                     const BaseImage* image, const BaseImage* alphaImage, int mirror,
                     int shareFrom);

// The application's restore function, called instead of RestoreAllGraphics after a rebuild.
extern void (*GraphicsRestoreCallback)();
int RestoreGraphics();
int RestoreAllGraphics();

}  // namespace LmLib
