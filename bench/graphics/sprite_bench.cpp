// Sprites per second under the real device: N sprites from one texture drawn per frame through
// DrawGraphic and presented with FlipScreen, against raw_sprites.exe, a separate plain Direct3D 9
// program started from here in the same run, rounds interleaved. 32 x 32 sprites show the fill
// rate, 2 x 2 sprites the cost per sprite on the processor.
//
//   graphics_sprite_bench.exe [frames] [rounds] [raw options]
// frames is for 1,000 sprites; 10,000 sprites run a tenth as many (at least 20). For each case
// it prints the median of the rounds as "DrawGraphic: N sprites/s" and
// "raw: N sprites/s", then the ratio. The raw program paces each frame with an event query and
// Sleep(1); the library's FlipScreen keeps at most one frame queued by itself, so the library loop
// is a plain game loop.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/lifecycle.h"
#include "graphics/device/device_sim.h"
#include "graphics/device/device_state.h"
#include "graphics/device_start.h"
#include "graphics/draw_graphic.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/vertex_batch.h"
#include "window/window.h"

using namespace LmLib;

namespace {

struct Sprite {
  int x, y;
};

// The same positions as the raw program: the same seed and the same draws.
std::vector<Sprite> Positions(int size, int count) {
  srand(1);
  std::vector<Sprite> sprites(count);
  for (Sprite& s : sprites) {
    s.x = rand() % (640 - size);
    s.y = rand() % (480 - size);
  }
  return sprites;
}

int MakeSprite(int size) {
  BaseImage image;
  if (CreateArgb32Image(size, size, &image) < 0) return -1;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) + y * image.pitch)[x] =
          (uint32_t)((x * 8 & 255) << 24) | 0x00FF8040u;
  int handle = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  return handle;
}

// Sprites per second; *calls gets the draw calls per frame.
double RunLibrary(int handle, const std::vector<Sprite>& sprites, int frames, double* calls) {
  auto frame = [&] {
    ClearDrawTarget(nullptr);
    for (const Sprite& s : sprites) DrawGraphic(s.x, s.y, handle, 1);
    FlipScreen();
  };
  for (int i = 0; i < 5; i++) frame();  // warm-up, as the raw program does
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  int before = BatchDrawCalls;
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) frame();
  QueryPerformanceCounter(&b);
  *calls = double(BatchDrawCalls - before) / frames;
  return double(frames) * sprites.size() * double(f.QuadPart) / double(b.QuadPart - a.QuadPart);
}

std::string RawProgramPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + "raw_sprites.exe";
}

// Runs the raw program and reads its "raw: N sprites/s" line; -1 when it failed.
double RunRaw(int size, int count, int frames, const char* extra) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string exe = RawProgramPath();
  char command[512];
  snprintf(command, sizeof command, "\"%s\" %d %d %d %s", exe.c_str(), size, count, frames, extra);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi;
  BOOL started = CreateProcessA(exe.c_str(), command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  std::string out;
  if (started) {
    char buffer[256];
    DWORD got;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(readEnd);
  size_t at = out.find("raw: ");
  if (at == std::string::npos) return -1;
  return atof(out.c_str() + at + 5);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 60;
  int rounds = argc > 2 ? atoi(argv[2]) : 3;
  const char* rawExtra = argc > 3 ? argv[3] : "";
  if (frames < 1 || rounds < 1) return 2;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmSpriteBench";
  RegisterClassA(&wc);
  RECT r = {0, 0, 640, 480};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("LmSpriteBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  WindowState.MainWindow = window;
  WindowState.WindowActive = 1;
  WindowModeFlag = 1;
  UseRealDevice();
  SetScreenMode(640, 480, 32, 60);
  // The raw program presents immediately; so does the library here, for the same comparison.
  GraphicsSettings.NoVerticalSyncWait = 1;
  InstallDrawingHooks();
  if (InitializeGraphics() < 0 || !Direct3DActive) {
    printf("no Direct3D device\n");
    return 1;
  }
  LibraryInitialised = 1;
  SetDrawTarget(kBackScreen);

  static const int kSizes[2] = {32, 2}, kCounts[2] = {1000, 10000};
  for (int size : kSizes)
    for (int count : kCounts) {
      int handle = MakeSprite(size);
      if (handle < 0) {
        printf("graphic not created\n");
        return 1;
      }
      std::vector<Sprite> sprites = Positions(size, count);
      std::vector<double> lib, raw;
      double calls = 0;
      int n = frames * 1000 / count > 20 ? frames * 1000 / count : 20;
      for (int round = 0; round < rounds; round++) {
        lib.push_back(RunLibrary(handle, sprites, n, &calls));
        raw.push_back(RunRaw(size, count, n, rawExtra));
      }
      double l = Median(lib), w = Median(raw);
      printf("%dx%d sprites, %d per frame, %d frames, median of %d:\n", size, size, count, n, rounds);
      printf("  DrawGraphic: %.0f sprites/s (%.2f draw calls per frame)\n", l, calls);
      printf("  raw: %.0f sprites/s\n", w);
      printf("  %dx%d x %d: DrawGraphic / raw ratio %.3f (target >= %.1f)\n", size, size, count,
             w > 0 ? l / w : 0.0, size == 2 ? 0.9 : 1.0);
      fflush(stdout);
      DeleteGraphic(handle);
    }
  LibraryInitialised = 0;
  TerminateGraphics();
  DestroyWindow(window);
  return 0;
}
