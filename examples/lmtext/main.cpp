// lmtext: shows the lines of a text file with a font of your choice.
//
//   lmtext.exe FILE [--size N] [--type 0-3] [--edge N] [--vertical]
//
// FILE is CP932 (Shift-JIS) text, one line per line, at most 16 lines. The lines are drawn in
// white on black from (16, 16) down, one line height apart (with --vertical: each line runs
// down from y = 16, the first one rightmost, the last one at x = 16). Any key ends the program.
// Font types (LmLib::FontType): 0 plain, 1 edged, 2 anti-aliased, 3 anti-aliased and edged;
// --edge sets the edge width (above 1 edges type 0).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LmLib.h"

namespace {

constexpr int kMaxLines = 16;
constexpr int kMaxLineBytes = 1024;

struct Options {
  const char* file = nullptr;
  int size = -1, type = LmLib::FontTypeNormal, edge = -1, vertical = 0;
};

// A whole number in [low, high], or false.
bool ReadNumber(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!text[0] || *end || v < low || v > high) return false;
  *out = (int)v;
  return true;
}

// Why the command line is wrong, or null when it is right.
const char* ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    bool more = i + 1 < argc;
    if (strcmp(a, "--size") == 0) {
      if (!more || !ReadNumber(argv[++i], 1, 256, &o->size))
        return "--size には 1 から 256 の数を指定してください";
    } else if (strcmp(a, "--type") == 0) {
      if (!more ||
          !ReadNumber(argv[++i], LmLib::FontTypeNormal, LmLib::FontTypeAntialiasedEdge, &o->type))
        return "--type には 0 から 3 の数を指定してください";
    } else if (strcmp(a, "--edge") == 0) {
      if (!more || !ReadNumber(argv[++i], 1, 16, &o->edge))
        return "--edge には 1 から 16 の数を指定してください";
    } else if (strcmp(a, "--vertical") == 0) {
      o->vertical = 1;
    } else if (a[0] == '-' && a[1] == '-') {
      return "知らないオプションです";
    } else if (!o->file) {
      o->file = a;
    } else {
      return "テキストファイルは一つだけ指定してください";
    }
  }
  return o->file ? nullptr
                 : "使い方: lmtext.exe FILE [--size N] [--type 0-3] [--edge N] [--vertical]";
}

// Reads up to kMaxLines lines (CR LF or LF, the ends removed); -1 when the file cannot be read.
int ReadLines(const char* path, char lines[kMaxLines][kMaxLineBytes]) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  int count = 0, at = 0, c;
  while (count < kMaxLines && (c = fgetc(f)) != EOF) {
    if (c == '\n') {
      lines[count++][at] = '\0';
      at = 0;
      continue;
    }
    if (c == '\r') continue;
    if (at < kMaxLineBytes - 1) lines[count][at++] = (char)c;
  }
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return -1;
  if (at > 0 && count < kMaxLines) lines[count++][at] = '\0';
  return count;
}

int Fail(const char* why, const char* detail) {
  if (detail)
    LmLib::LogAddFormat("lmtext: %s: %s", why, detail);
  else
    LmLib::LogAddFormat("lmtext: %s", why);
  LmLib::EndLibrary();
  return -1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LmLib::SetScreenMode(640, 480, 32, 60);
  if (LmLib::InitLibrary() < 0) return -1;
  Options o;
  if (const char* why = ParseOptions(__argc, __argv, &o)) return Fail(why, nullptr);
  static char lines[kMaxLines][kMaxLineBytes];
  int count = ReadLines(o.file, lines);
  if (count < 0) return Fail("テキストファイルを読み込めませんでした", o.file);

  int font = LmLib::CreateFontToHandle(nullptr, o.size, -1, o.type, -1, o.edge);
  if (font < 0) return Fail("フォントを作成できませんでした", nullptr);
  int step = LmLib::FontLineHeight(font);
  LmLib::LogAddFormat("lmtext: %d 行, 行の高さ %d", count, step);
  for (int i = 0; i < count; i++) {
    // Vertical lines follow each other leftwards, as on a page turned a quarter clockwise.
    int x = o.vertical ? 16 + (count - 1 - i) * step : 16, y = o.vertical ? 16 : 16 + i * step;
    LmLib::DrawTextWithFont(x, y, lines[i], 0xFFFFFF, font, 0x808080, o.vertical);
  }
  LmLib::WaitForKey();
  LmLib::EndLibrary();
  return 0;
}
