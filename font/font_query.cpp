// What a program can ask of a font handle and change on it, and the default font.
#include <cstring>

#include "core/text.h"
#include "core/log_lines.h"
#include "font/font.h"
#include "font/font_record.h"
#include "graphics/graphics_settings.h"

namespace LmLib {

int SetCharacterSpacing(int spacing, int handle) {
  ClearLastError();
  FontRecord* f = FontCheck(handle);
  if (!f) return -1;
  // Any int is kept; it is added to every glyph's advance when drawing and measuring.
  f->spacing = spacing;
  return 0;
}

int FontPixelSize(int handle) {
  ClearLastError();
  FontRecord* f = FontCheck(handle);
  return f ? f->size : -1;
}

int QueryFontSettings(int handle, char* name, int* thickness, int* size) {
  ClearLastError();
  FontRecord* f = FontCheck(handle);
  if (!f) return -1;
  if (name) TextCopy(name, f->faceName);
  if (thickness) *thickness = f->thickness;
  if (size) *size = f->size;
  return 0;
}

int FontHandleValid(int handle) {
  ClearLastError();
  return FontCheck(handle) ? 1 : 0;
}

int DefaultFontHandle() {
  ClearLastError();
  return FontSystem.defaultFont;
}

int ChangeDefaultFont(const char* face, int size, int thickness) {
  ClearLastError();
  if (!GraphicsStarted || !FontTable.initialised) return -1;
  // -1 picks the built-in values: size 16, thickness 6.
  if (size == -1) size = 16;
  if (thickness == -1) thickness = 6;
  FontSettingsRecord& d = FontSystem.defaults;
  const char* name = face ? face : "";
  // Same face, size and thickness with a still-valid default handle means nothing to do; a null
  // face compares as the empty name.
  if (strcmp(name, d.faceName) == 0 && size == d.size && thickness == d.thickness &&
      FontCheck(FontSystem.defaultFont))
    return 0;
  TextCopyBounded(d.faceName, name, (int)sizeof(d.faceName) - 1);
  d.size = size;
  d.thickness = thickness;
  // The current default handle is passed along with the stored defaults, and whatever
  // CreateFontHandle returns, even a negative value, becomes the new default.
  int handle = CreateFontHandle(d.faceName, d.size, d.thickness, d.fontType, d.charSet, d.edgeSize,
                                d.italic, FontSystem.defaultFont, 0);
  FontSystem.defaultFont = handle;
  return handle < 0 ? -1 : 0;
}

}  // namespace LmLib
