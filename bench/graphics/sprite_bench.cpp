// Sprites per second under the real device: N small sprites from one texture drawn per frame
// through DrawGraphic and presented, against a baseline in the same run that hands the device
// the same quads, prebuilt, in one DrawPrimitiveUP per frame. Frames are paced with an event
// query and Sleep(1) after each present, so the driver's busy wait does not distort the figures.
#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "file/stream.h"
#include "graphics/device/device_sim.h"
#include "graphics/device/device_state.h"
#include "graphics/device_start.h"
#include "graphics/draw_graphic.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/render_state.h"
#include "graphics/screen_mode.h"
#include "graphics/vertex_batch.h"
#include "system/lifecycle.h"
#include "system/window.h"

using namespace LmLib;

namespace {

IDirect3DDevice9* RawDevice() { return reinterpret_cast<IDirect3DDevice9*>(DeviceState.Device); }

void Pace(IDirect3DQuery9* query) {
  if (!query) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) Sleep(1);
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

struct Sprite {
  int x, y;
};

double RunLibrary(int handle, const std::vector<Sprite>& sprites, int frames,
                  IDirect3DQuery9* query, double* callsPerFrame) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  int calls = BatchDrawCalls;
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) {
    ClearDrawTarget(nullptr);
    for (const Sprite& s : sprites) DrawGraphic(s.x, s.y, handle, 1);
    FlipScreen();
    Pace(query);
  }
  QueryPerformanceCounter(&b);
  *callsPerFrame = double(BatchDrawCalls - calls) / frames;
  return Seconds(a, b, f);
}

double RunBaseline(IDirect3DTexture9* texture, const std::vector<Vertex2DTex>& quads, int frames,
                   IDirect3DQuery9* query) {
  IDirect3DDevice9* d = RawDevice();
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    d->SetFVF(kFvf2DTex);
    d->SetTexture(0, texture);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(quads.size() / 3), quads.data(), sizeof(Vertex2DTex));
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    Pace(query);
  }
  QueryPerformanceCounter(&b);
  return Seconds(a, b, f);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 2000;
  int frames = argc > 2 ? atoi(argv[2]) : 100;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmSpriteBench";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("LmSpriteBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660,
                              520, nullptr, nullptr, wc.hInstance, nullptr);
  WindowState.MainWindow = window;
  WindowState.WindowActive = 1;
  WindowModeFlag = 1;
  UseRealDevice();
  SetScreenMode(640, 480, 32, 60);
  InstallDrawingHooks();
  if (InitializeGraphics() < 0 || !Direct3DActive) {
    printf("no Direct3D device\n");
    return 1;
  }
  LibraryInitialised = 1;
  SetDrawTarget(kBackScreen);

  BaseImage image;
  CreateArgb32Image(32, 32, &image);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) + y * image.pitch)[x] =
          (uint32_t)((x * 8) << 24) | 0x00FF8040u;
  int handle = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) {
    printf("graphic not created\n");
    return 1;
  }
  auto* texture = reinterpret_cast<IDirect3DTexture9*>(g->textureSet->tiles[0].texture);
  const DrawPiece& piece = g->pieces[0];

  srand(1);
  std::vector<Sprite> sprites(count);
  std::vector<Vertex2DTex> quads;
  for (Sprite& s : sprites) {
    s.x = rand() % (640 - 32);
    s.y = rand() % (480 - 32);
    static const int order[6] = {0, 1, 2, 3, 2, 1};
    for (int k : order) {
      Vertex2DTex v = {s.x - 0.5f + piece.corners[k].x, s.y - 0.5f + piece.corners[k].y, 0.2f, 1.0f,
                       0xFFFFFFFFu, piece.corners[k].u, piece.corners[k].v};
      quads.push_back(v);
    }
  }
  IDirect3DQuery9* query = nullptr;
  RawDevice()->CreateQuery(D3DQUERYTYPE_EVENT, &query);

  double calls = 0, lib = 0, base = 0;
  RunLibrary(handle, sprites, 5, query, &calls);  // warm-up, leaves the blend states set
  for (int round = 0; round < 3; round++) {
    lib += RunLibrary(handle, sprites, frames, query, &calls);
    base += RunBaseline(texture, quads, frames, query);
  }
  double total = 3.0 * frames * count;
  printf("sprites per frame: %d, frames: %d x 3\n", count, frames);
  printf("DrawGraphic:        %.0f sprites/s, %.2f draw calls per frame\n", total / lib, calls);
  printf("prebuilt baseline:  %.0f sprites/s, 1 draw call per frame\n", total / base);
  printf("ratio (library / baseline): %.3f\n", base / lib);
  if (query) query->Release();
  DeleteGraphic(handle);
  LibraryInitialised = 0;
  TerminateGraphics();
  DestroyWindow(window);
  return 0;
}
