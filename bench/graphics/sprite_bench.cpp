// Sprites per second under the real device: N sprites from one texture drawn per frame through
// DrawGraphic and presented with FlipScreen, against two separate programs started from here in
// the same run, rounds interleaved: raw_sprites.exe, a plain Direct3D 9 program, and
// sdl_sprites.exe, the same work through SDL2's Direct3D 9 renderer, stock and paced (built in
// the benchmarks' tree by tools/bench.sh; left out where it was not built). 32 x 32 sprites show
// the fill rate, 2 x 2 sprites the cost per sprite on the processor. The library starts as its
// start-up does, base shaders included where the device has them.
//
//   graphics_sprite_bench.exe [frames] [rounds] [raw options]
// frames is for 1,000 sprites; 10,000 sprites run a tenth as many (at least 30). For each case
// it prints the median of the rounds' sprites per second and processor time per frame of each
// program, and for each peer the median of the rounds' ratios "library/PEER" of both: the
// processor time counts all the process's threads (the driver's included), since on a busy
// machine the clock measures the other programs as much as these, while the processor time
// stays near the work done. The raw program and paced SDL2 wait for each frame with an event
// query and Sleep(1); the library's FlipScreen keeps at most one frame queued by itself, so the
// library loop is a plain game loop; stock SDL2 does not wait at all.
//   LMLIB_SPRITE_CASE=32x1000   runs one case alone
//   LMLIB_SPRITE_FIXED=1        leaves the base shaders out (the fixed pipeline draws)
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cctype>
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

// A program next to this one.
std::string SiblingPath(const char* name) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + name;
}

// A program the library is measured against, started once per round.
struct Peer {
  const char* name;     // in the figures
  std::string program;  // its path
  const char* prefix;   // of its "PREFIX: N sprites/s" line
  std::string options;  // after SIZE COUNT FRAMES
};

struct PeerRound {
  double spritesPerSecond;       // -1 when the program failed
  double processorMicroseconds;  // per frame
};

// Runs a peer and reads its "PREFIX: N sprites/s" and "processor: N us per frame" lines; what
// else it prints (why it failed) goes to the standard error.
PeerRound RunPeer(const Peer& peer, int size, int count, int frames) {
  PeerRound failed = {-1, -1};
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return failed;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  char command[512];
  snprintf(command, sizeof command, "\"%s\" %d %d %d %s", peer.program.c_str(), size, count, frames,
           peer.options.c_str());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi;
  BOOL started = CreateProcessA(peer.program.c_str(), command, nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &si, &pi);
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
  std::string prefix = std::string(peer.prefix) + ": ";
  size_t at = out.find(prefix), cpu = out.find("processor: ");
  if (at == std::string::npos || cpu == std::string::npos) {
    while (!out.empty() && isspace((unsigned char)out.back())) out.pop_back();
    fprintf(stderr, "%s failed: %s\n", peer.name, started ? out.c_str() : "not started");
    return failed;
  }
  return {atof(out.c_str() + at + prefix.size()), atof(out.c_str() + cpu + 11)};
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

  std::vector<Peer> peers = {{"raw", SiblingPath("raw_sprites.exe"), "raw", rawExtra}};
  std::string sdl = SiblingPath("sdl_sprites.exe");
  if (GetFileAttributesA(sdl.c_str()) != INVALID_FILE_ATTRIBUTES) {
    peers.push_back({"SDL2", sdl, "SDL2", ""});
    peers.push_back({"SDL2 paced", sdl, "SDL2", "paced"});
  } else {
    printf("no sdl_sprites.exe beside this program: SDL2 left out (tools/bench.sh builds it)\n");
  }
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
      // Each round runs every program once, starting one further along than the round before,
      // so that a busy moment of the machine and the cost of going first or last fall on all
      // alike; a ratio is the median of the rounds' ratios, each taken from runs next to each
      // other in time.
      const size_t programs = peers.size() + 1;  // the library is program 0
      std::vector<double> lib, draw, work;
      std::vector<std::vector<double>> peerRate(peers.size()), peerWork(peers.size());
      std::vector<std::vector<double>> rateRatios(peers.size()), workRatios(peers.size());
      std::vector<int> failures(peers.size(), 0);
      double calls = 0;
      int n = frames * 1000 / count > 30 ? frames * 1000 / count : 30;
      for (int round = 0; round < rounds; round++) {
        LibraryRound l = {};
        std::vector<PeerRound> p(peers.size());
        for (size_t k = 0; k < programs; k++) {
          size_t which = (k + size_t(round)) % programs;
          if (which == 0)
            l = RunLibrary(handle, sprites, n);
          else
            p[which - 1] = RunPeer(peers[which - 1], size, count, n);
        }
        calls = l.callsPerFrame;
        lib.push_back(l.spritesPerSecond);
        draw.push_back(l.drawMicroseconds);
        work.push_back(l.processorMicroseconds);
        for (size_t i = 0; i < peers.size(); i++) {
          // Only the rounds a peer finished count; its failures are reported with the figures.
          if (p[i].spritesPerSecond <= 0 || p[i].processorMicroseconds <= 0) {
            failures[i]++;
            continue;
          }
          peerRate[i].push_back(p[i].spritesPerSecond);
          peerWork[i].push_back(p[i].processorMicroseconds);
          rateRatios[i].push_back(l.spritesPerSecond / p[i].spritesPerSecond);
          workRatios[i].push_back(l.processorMicroseconds / p[i].processorMicroseconds);
        }
      }
      printf("%dx%d sprites, %d per frame, %d frames, median of %d:\n", size, size, count, n,
             rounds);
      printf(
          "  DrawGraphic: %.0f sprites/s, processor %.0f us per frame (%.2f draw calls per "
          "frame, %.0f us per frame in the calls, %s)\n",
          Median(lib), Median(work), calls, Median(draw),
          DeviceCaps.shadersInUse ? "base shaders" : "fixed pipeline");
      for (size_t i = 0; i < peers.size(); i++) {
        if (failures[i])
          printf("  %dx%d x %d: %s FAILED in %d of %d rounds\n", size, size, count, peers[i].name,
                 failures[i], rounds);
        if (!peerRate[i].empty())
          printf("  %s: %.0f sprites/s, processor %.0f us per frame\n", peers[i].name,
                 Median(peerRate[i]), Median(peerWork[i]));
      }
      // Against raw the library should do at least as well (at 2 x 2, where the cost per
      // sprite shows, within a tenth); against SDL2 a tenth better, in either form. Less
      // processor time is better, so its targets are the reciprocals.
      for (size_t i = 0; i < peers.size(); i++) {
        if (rateRatios[i].empty()) continue;
        const double target = i > 0 ? 1.1 : size == 2 ? 0.9 : 1.0;
        printf("  %dx%d x %d: library/%s throughput ratio %.3f (target >= %.2f)\n", size, size,
               count, peers[i].name, Median(rateRatios[i]), target);
        printf("  %dx%d x %d: library/%s processor time per frame ratio %.3f (target <= %.2f)\n",
               size, size, count, peers[i].name, Median(workRatios[i]), 1 / target);
      }
      fflush(stdout);
      DeleteGraphic(handle);
    }
  LibraryInitialised = 0;
  TerminateGraphics();
  DestroyWindow(window);
  return 0;
}
