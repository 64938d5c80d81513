// The sprite benchmark's second peer: the program a game programmer would write with SDL2
// instead of this library. The same work as the benchmark and its raw Direct3D 9 program: a
// 640 x 480 window, one 256 x 256 A8R8G8B8 texture of the same pixels, N alpha-blended sprites
// of SIZE x SIZE at the same positions drawn by SDL_RenderCopy each frame, presented without
// waiting for the vertical blank. It runs only on SDL's Direct3D 9 renderer ("direct3d"): on any
// other the figures would compare something else, so it refuses.
//
//   sdl_sprites.exe SIZE COUNT FRAMES [paced]
// stock: SDL2 as it comes, which queues frames in the driver as fast as it can present them.
// paced: after each present an event query on SDL's own device (SDL_RenderGetD3D9Device) polled
// with Sleep(1), as the raw program waits and as the library keeps one frame queued.
// Prints "SDL2: N sprites/s" and "processor: N us per frame".
#define SDL_MAIN_HANDLED
#include <windows.h>
#include <d3d9.h>
#include <SDL.h>
#include <SDL_system.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/graphics/processor_time.h"

namespace {

constexpr int kTextureSize = 256;

SDL_Texture* MakeTexture(SDL_Renderer* renderer) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kTextureSize, kTextureSize);
  if (!texture) return nullptr;
  std::vector<uint32_t> pixels(size_t(kTextureSize) * kTextureSize);
  for (int y = 0; y < kTextureSize; y++)
    for (int x = 0; x < kTextureSize; x++)
      pixels[size_t(y) * kTextureSize + x] = (uint32_t)((x * 8 & 255) << 24) | 0x00FF8040u;
  if (SDL_UpdateTexture(texture, nullptr, pixels.data(), kTextureSize * 4) != 0 ||
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  return texture;
}

// Waits until the device has drawn everything sent so far, without spinning a core.
void Pace(IDirect3DQuery9* query) {
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) Sleep(1);
}

int Fail(const char* what) {
  printf("sdl_sprites: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc > 4 && strcmp(argv[4], "paced"))) {
    fprintf(stderr, "usage: sdl_sprites SIZE COUNT FRAMES [paced]\n");
    return 2;
  }
  const int size = atoi(argv[1]), count = atoi(argv[2]), frames = atoi(argv[3]);
  const bool paced = argc > 4;
  if (size < 1 || size > kTextureSize || count < 1 || frames < 1) return 2;

  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
  SDL_Window* window = SDL_CreateWindow("SDL2", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
  if (!window) return Fail("SDL_CreateWindow");
  // The first renderer SDL offers, as a game that asks for none in particular gets it (asking
  // by name would also turn SDL's batching of draws off).
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) return Fail("SDL_CreateRenderer");
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return Fail("SDL_GetRendererInfo");
  if (strcmp(info.name, "direct3d") != 0) {
    printf("sdl_sprites: renderer %s, not direct3d: refusing to measure it\n", info.name);
    return 1;
  }
  SDL_Texture* texture = MakeTexture(renderer);
  if (!texture) return Fail("texture");
  IDirect3DQuery9* query = nullptr;
  if (paced) {
    IDirect3DDevice9* device = SDL_RenderGetD3D9Device(renderer);
    if (!device) return Fail("SDL_RenderGetD3D9Device");
    HRESULT made = device->CreateQuery(D3DQUERYTYPE_EVENT, &query);
    device->Release();
    if (FAILED(made)) {
      printf("sdl_sprites: no event query on the device\n");
      return 1;
    }
  }

  // The same positions as the library and the raw program: the same seed and the same draws.
  srand(1);
  std::vector<SDL_Rect> places(count);
  for (SDL_Rect& p : places) {
    p.x = rand() % (640 - size);
    p.y = rand() % (480 - size);
    p.w = p.h = size;
  }
  const SDL_Rect source = {0, 0, size, size};
  auto frame = [&]() {
    // A game loop empties the event queue every frame, as the library's flip handles messages.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const SDL_Rect& p : places) SDL_RenderCopy(renderer, texture, &source, &p);
    SDL_RenderPresent(renderer);
    if (query) Pace(query);
  };
  for (int i = 0; i < 5; i++) frame();  // warm-up, as the other two programs do
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  const double cpuStart = ProcessorSeconds();
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) frame();
  QueryPerformanceCounter(&b);
  const double cpu = ProcessorSeconds() - cpuStart;
  const double seconds = double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
  printf("SDL2: %.0f sprites/s\n", double(frames) * count / seconds);
  printf("processor: %.1f us per frame\n", cpu * 1e6 / frames);
  if (query) query->Release();
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
