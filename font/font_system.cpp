// The font system: the font handle table, the default font, start and end with the graphics
// system, and the rebuild of every font after the graphics device was rebuilt.
#include <cstring>

#include "core/handle_type.h"
#include "core/log.h"
#include "core/screen_log.h"
#include "core/text.h"
#include "font/font.h"
#include "font/font_record.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "graphics/system_link.h"

namespace LmLib {

// Handle table for fonts. FontSystemStart sets it up with InitFontRecord and DeleteFontRecord as
// the per-record callbacks.
HandleTable FontTable;
FontSystemRecord FontSystem = {0, -1, {}, 0, 0};

namespace {

// Marks both cache graphics as absent, so that release code, which deletes only handles other than
// -1, finds nothing to delete in a fresh record.
void InitFontRecord(HandleHeader* header) {
  auto* f = reinterpret_cast<FontRecord*>(header);
  f->bodyGraphic = -1;
  f->edgeGraphic = -1;
}

int DeleteFontRecord(HandleHeader* header) {
  ReleaseFontResources(reinterpret_cast<FontRecord*>(header));
  return 0;
}

// The memset leaves the face name empty and italic and spacing at zero. Only the fields set below
// differ from zero.
void SetDefaultSettings() {
  FontSettingsRecord& d = FontSystem.defaults;
  memset(&d, 0, sizeof(d));
  d.size = 16;
  d.thickness = 6;
  d.fontType = 0;
  d.charSet = LibraryCharSet();
  d.edgeSize = 1;
}

// Deletes every font and, when asked, makes the default font again (with the settings of the
// one it replaces).
int InitialiseFonts(int makeDefault) {
  // Before graphics start nothing is deleted and the call reports -1.
  if (!GraphicsStarted) return -1;
  LogAdd("フォントの初期化を行います\n");
  LogIndent();
  // The current default font's face, size and thickness are read before every handle is deleted,
  // so a rebuilt default matches the one it replaces.
  if (FontRecord* f = FontCheck(FontSystem.defaultFont)) {
    FontSettingsRecord& d = FontSystem.defaults;
    TextCopy(d.faceName, f->faceName);
    d.size = f->size;
    d.thickness = f->thickness;
  }
  // This also deletes the default font, which is why its handle is reset at once.
  HandleDeleteAll(&FontTable, nullptr);
  FontSystem.defaultFont = -1;
  if (makeDefault) {
    const FontSettingsRecord& d = FontSystem.defaults;
    FontSystem.defaultFont = CreateFontHandle(d.faceName, d.size, d.thickness, d.fontType,
                                              d.charSet, d.edgeSize, d.italic, -1, 0);
  }
  LogOutdent();
  LogAdd("フォントの初期化は正常に終了しました\n");
  return 0;
}

// Screen-mode changes keep the default font's face, size and thickness.
FontSettingsRecord RememberedDefault;
int DefaultFontValid() { return FontCheck(FontSystem.defaultFont) ? 1 : 0; }
void RememberDefaultFont() {
  if (FontRecord* f = FontCheck(FontSystem.defaultFont)) {
    TextCopy(RememberedDefault.faceName, f->faceName);
    RememberedDefault.size = f->size;
    RememberedDefault.thickness = f->thickness;
  }
}
void RestoreDefaultFont() {
  // A size of 0 means nothing was remembered. Clearing after a restore makes a second restore do
  // nothing.
  if (RememberedDefault.size == 0) return;
  ChangeDefaultFont(RememberedDefault.faceName, RememberedDefault.size,
                    RememberedDefault.thickness);
  memset(&RememberedDefault, 0, sizeof(RememberedDefault));
}
// These adapters give the hook table the void signatures it takes.
void ReleaseFonts() { FontSystemEnd(); }
void RecreateFonts() { RecreateAllFonts(); }

// What the on-screen log needs of the font system.
int LogFontCreate() { return CreateFontHandle(nullptr, 16, 4, 1, -1, -1, 0, -1, 0); }
int LogFontDraw(int x, int y, const char* text, int color, int handle, int edgeColor) {
  return DrawTextWithFont(x, y, text, color, handle, edgeColor, 0);
}
// The on-screen log draws only once graphics have started and a main window exists.
int LogScreenReady() { return GraphicsStarted && GraphicsMainWindow() ? 1 : 0; }
int LogTargetHeight() {
  int w = 0, h = 0;
  DrawTargetSize(ScreenState.drawTarget, &w, &h);
  return h;
}

}  // namespace

int FontSystemStart() {
  // A second start is refused. A table that fails to initialise leaves the system unstarted.
  if (FontSystem.started) return -1;
  if (HandleTableInitType(&FontTable, kHandleTypeFont, sizeof(FontRecord), InitFontRecord,
                          DeleteFontRecord) < 0)
    return -1;
  FontSystem.started = 1;
  FontSystem.defaultFont = -1;
  // Deferred writes are switched on before the default font is made, so its first cells already
  // wait for the batch hook.
  StartDeferredCellWrites();
  SetDefaultSettings();
  // The result is ignored. If graphics have not started, the start succeeds without a default
  // font.
  InitialiseFonts(1);
  return 0;
}

int FontSystemEnd() {
  if (!FontSystem.started) return -1;
  // This normally deletes every font and leaves the default at -1. The next line acts only when
  // InitialiseFonts returned early.
  InitialiseFonts(0);
  if (FontSystem.defaultFont != -1) DeleteFont(FontSystem.defaultFont);
  FontSystem.defaultFont = -1;
  EndDeferredCellWrites();
  HandleTableTerm(&FontTable);
  FontSystem.started = 0;
  return 0;
}

int RecreateAllFonts() {
  if (!FontTable.initialised || FontTable.count == 0) return 0;
  // The upper bound is read once. Each font is made again under its own handle, so the range of
  // slots stays the same.
  int highest = FontTable.highestIndex;
  for (int i = FontTable.lowestIndex; i <= highest; i++) {
    auto* f = reinterpret_cast<FontRecord*>(FontTable.slots[i]);
    // Fonts still loading asynchronously are left as they are.
    if (!f || f->header.asyncLoadCount) continue;
    // Every setting is copied out before DeleteFont frees the record.
    FontSettingsRecord s;
    TextCopy(s.faceName, f->faceName);
    s.size = f->size;
    s.thickness = f->thickness;
    s.fontType = f->fontType;
    s.charSet = f->charSet;
    s.edgeSize = f->edgeSize;
    s.italic = f->italic;
    s.spacing = f->spacing;
    int handle = f->header.handle;
    // Whoever watches the font keeps watching it: it is the same handle, drawing as before.
    int* watcher = f->lostFlag;
    // The watcher is detached around the delete and attached again afterwards, so it is flagged
    // only when the font cannot be made again.
    f->lostFlag = nullptr;
    DeleteFont(handle);
    int again = CreateFontHandle(s.faceName, s.size, s.thickness, s.fontType, s.charSet, s.edgeSize,
                                 s.italic, handle, 0);
    if (again < 0) {
      if (watcher) *watcher = 1;
      continue;
    }
    // Spacing is not an argument of CreateFontHandle, so it is applied after creation.
    SetCharacterSpacing(s.spacing, again);
    if (watcher) WatchFontDeletion(again, watcher);
  }
  return 0;
}

void InstallFontHooks() {
  GraphicsHooksRecord& h = GraphicsHooks;
  h.startFonts = FontSystemStart;
  h.releaseFonts = ReleaseFonts;
  h.defaultFontValid = DefaultFontValid;
  h.rememberDefaultFont = RememberDefaultFont;
  h.restoreDefaultFont = RestoreDefaultFont;
  h.recreateFonts = RecreateFonts;
  ScreenLogHooksRecord& l = ScreenLogHooks;
  l.ready = LogScreenReady;
  l.targetHeight = LogTargetHeight;
  l.makeFont = LogFontCreate;
  l.removeFont = DeleteFont;
  l.watch = WatchFontDeletion;
  l.draw = LogFontDraw;
}

}  // namespace LmLib
