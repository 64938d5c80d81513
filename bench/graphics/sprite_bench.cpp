// Sprites per second under the real device: N sprites from one texture drawn per frame through
// DrawGraphic and presented with FlipScreen, against raw_sprites.exe, a separate plain Direct3D 9
// program started from here in the same run, rounds interleaved. 32 x 32 sprites show the fill
// rate, 2 x 2 sprites the cost per sprite on the processor. The library starts as its start-up
// does, base shaders included where the device has them.
//
//   graphics_sprite_bench.exe [frames] [rounds] [raw options]
// frames is for 1,000 sprites; 10,000 sprites run a tenth as many (at least 30). For each case
// it prints the median of the rounds as "DrawGraphic: N sprites/s" and "raw: N sprites/s", the
// median of the rounds' ratios, and the same for the processor time each program spends per
// frame over all its threads (the driver's included): on a busy machine the clock measures the
// other programs as much as these two, while the processor time stays near the work done. The
// raw program paces each frame with an event query and Sleep(1); the library's FlipScreen keeps
// at most one frame queued by itself, so the library loop is a plain game loop.
//   LMLIB_SPRITE_CASE=32x1000   runs one case alone
//   LMLIB_SPRITE_FIXED=1        leaves the base shaders out (the fixed pipeline draws)
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/lifecycle.h"
#include "bench/graphics/processor_time.h"
#include "graphics/device/device_sim.h"
#include "graphics/device/device_state.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/draw_graphic.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/shaders/shader_hooks.h"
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

struct LibraryRound {
  double spritesPerSecond;
  double callsPerFrame;
  double drawMicroseconds;       // per frame, in the DrawGraphic calls alone
  double processorMicroseconds;  // per frame, processor time of the whole process
};

LibraryRound RunLibrary(int handle, const std::vector<Sprite>& sprites, int frames) {
  LARGE_INTEGER f, a, b, d0, d1;
  QueryPerformanceFrequency(&f);
  int64_t drawTicks = 0;
  auto frame = [&] {
    ClearDrawTarget(nullptr);
    QueryPerformanceCounter(&d0);
    for (const Sprite& s : sprites) DrawGraphic(s.x, s.y, handle, 1);
    QueryPerformanceCounter(&d1);
    drawTicks += d1.QuadPart - d0.QuadPart;
    FlipScreen();
  };
  for (int i = 0; i < 5; i++) frame();  // warm-up, as the raw program does
  drawTicks = 0;
  int before = BatchDrawCalls;
  double cpuStart = ProcessorSeconds();
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) frame();
  QueryPerformanceCounter(&b);
  LibraryRound r;
  r.processorMicroseconds = (ProcessorSeconds() - cpuStart) * 1e6 / frames;
  r.callsPerFrame = double(BatchDrawCalls - before) / frames;
  r.spritesPerSecond =
      double(frames) * sprites.size() * double(f.QuadPart) / double(b.QuadPart - a.QuadPart);
  r.drawMicroseconds = double(drawTicks) * 1e6 / double(f.QuadPart) / frames;
  return r;
}

std::string RawProgramPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + "raw_sprites.exe";
}

struct RawRound {
  double spritesPerSecond;       // -1 when the program failed
  double processorMicroseconds;  // per frame
};

// Runs the raw program and reads its "raw: N sprites/s" and "processor: N us per frame" lines.
RawRound RunRaw(int size, int count, int frames, const char* extra) {
  RawRound failed = {-1, -1};
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return failed;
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
  BOOL started =
      CreateProcessA(exe.c_str(), command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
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
  size_t at = out.find("raw: "), cpu = out.find("processor: ");
  if (at == std::string::npos || cpu == std::string::npos) return failed;
  return {atof(out.c_str() + at + 5), atof(out.c_str() + cpu + 11)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 60;
  int rounds = argc > 2 ? atoi(argv[2]) : 5;
  const char* rawExtra = argc > 3 ? argv[3] : "";
  if (frames < 1 || rounds < 1) return 2;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmSpriteBench";
  RegisterClassA(&wc);
  RECT r = {0, 0, 640, 480};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window =
      CreateWindowA("LmSpriteBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  WindowState.mainWindow = window;
  WindowState.windowActive = 1;
  WindowModeFlag = 1;
  UseRealDevice();
  SetScreenMode(640, 480, 32, 60);
  // The raw program presents immediately; so does the library here, for the same comparison.
  ScreenSettings.noVerticalSyncWait = 1;
  InstallDrawingHooks();
  // As the library's start-up does: 2D drawing then runs through the base shaders where the
  // device has them.
  const char* fixed = getenv("LMLIB_SPRITE_FIXED");
  if (!fixed || strcmp(fixed, "1")) InstallShaderHooks();
  if (InitializeGraphics() < 0 || !Direct3DActive) {
    printf("no Direct3D device\n");
    return 1;
  }
  LibraryInitialised = 1;
  SetDrawTarget(kBackScreen);

  static const int kSizes[2] = {32, 2}, kCounts[2] = {1000, 10000};
  const char* only = getenv("LMLIB_SPRITE_CASE");
  for (int size : kSizes)
    for (int count : kCounts) {
      char name[32];
      snprintf(name, sizeof name, "%dx%d", size, count);
      if (only && *only && strcmp(only, name)) continue;
      int handle = MakeSprite(size);
      if (handle < 0) {
        printf("graphic not created\n");
        return 1;
      }
      std::vector<Sprite> sprites = Positions(size, count);
      // Each round runs both, in the other order than the round before, so that a busy moment
      // of the machine and the cost of going second fall on both alike; the ratio is the median
      // of the rounds' ratios, each taken from two runs next to each other in time.
      std::vector<double> lib, raw, ratios, draw, work, rawWork, workRatios;
      double calls = 0;
      int n = frames * 1000 / count > 30 ? frames * 1000 / count : 30;
      for (int round = 0; round < rounds; round++) {
        LibraryRound l;
        RawRound w;
        if (round & 1) {
          l = RunLibrary(handle, sprites, n);
          w = RunRaw(size, count, n, rawExtra);
        } else {
          w = RunRaw(size, count, n, rawExtra);
          l = RunLibrary(handle, sprites, n);
        }
        calls = l.callsPerFrame;
        lib.push_back(l.spritesPerSecond);
        draw.push_back(l.drawMicroseconds);
        work.push_back(l.processorMicroseconds);
        raw.push_back(w.spritesPerSecond);
        rawWork.push_back(w.processorMicroseconds);
        ratios.push_back(w.spritesPerSecond > 0 ? l.spritesPerSecond / w.spritesPerSecond : 0.0);
        workRatios.push_back(
            l.processorMicroseconds > 0 ? w.processorMicroseconds / l.processorMicroseconds : 0.0);
      }
      printf("%dx%d sprites, %d per frame, %d frames, median of %d:\n", size, size, count, n,
             rounds);
      printf(
          "  DrawGraphic: %.0f sprites/s (%.2f draw calls per frame, %.0f us per frame in the "
          "calls, %s)\n",
          Median(lib), calls, Median(draw),
          DeviceCaps.shadersInUse ? "base shaders" : "fixed pipeline");
      printf("  raw: %.0f sprites/s\n", Median(raw));
      printf("  processor time per frame, whole process: DrawGraphic %.0f us, raw %.0f us\n",
             Median(work), Median(rawWork));
      printf("  %dx%d x %d: DrawGraphic / raw ratio %.3f (target >= %.1f)\n", size, size, count,
             Median(ratios), size == 2 ? 0.9 : 1.0);
      printf("  %dx%d x %d: processor work, raw / DrawGraphic ratio %.3f\n", size, size, count,
             Median(workRatios));
      fflush(stdout);
      DeleteGraphic(handle);
    }
  LibraryInitialised = 0;
  TerminateGraphics();
  DestroyWindow(window);
  return 0;
}
