// Deleting fonts: everything a font record owns goes with its handle, and whoever watches the
// handle is told.
#include "core/memory.h"
#include "core/log_lines.h"
#include "font/font.h"
#include "font/font_platform.h"
#include "font/font_record.h"

namespace LmLib {

void ReleaseFontResources(FontRecord* f) {
  CloseGlyphContext(f);
  if (f->platformFont) PlatformFontDelete(f->platformFont);
  f->platformFont = nullptr;
  if (f->memCache) TrackedFree(f->memCache);
  f->memCache = nullptr;
  ReleaseCacheTexture(f);
  if (f->staging) TrackedFree(f->staging);
  f->staging = nullptr;
  if (f->lostFlag) *f->lostFlag = 1;
  f->lostFlag = nullptr;
}

int DeleteFont(int handle) {
  ClearLastError();
  return HandleDelete(&FontTable, handle);
}

int WatchFontDeletion(int handle, int* flag) {
  ClearLastError();
  FontRecord* f = FontCheckManaged(handle);
  if (!f) return -1;
  f->lostFlag = flag;
  if (flag) *flag = 0;
  return 0;
}

}  // namespace LmLib
