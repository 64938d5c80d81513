// The reference for the sprite benchmark: a Direct3D 9 program written the plain way, with no
// part of the library. A 640 x 480 window, a device with D3DPRESENT_INTERVAL_IMMEDIATE and no
// depth buffer, default states, one 256 x 256 A8R8G8B8 texture, and N alpha-blended sprites per
// frame written as pre-transformed quads and sent with one DrawPrimitiveUP. Each present is
// followed by an event query polled with Sleep(1) (paced), so the driver does not spin a core.
//
//   raw_sprites.exe SIZE COUNT FRAMES [options]
// prints "raw: N sprites/s" and "processor: N us per frame". The options make the device more
// like the library's one, one factor at a time, to find what a difference costs:
//   unpaced  no event query after the present      copy      D3DSWAPEFFECT_COPY
//   lockable lockable back buffer                  zbuffer   a bound depth surface (Z test on)
//   zoff     a bound depth surface, Z test off     rects     present with source and dest rects
//   mixed    mixed vertex processing               ex        Direct3DCreate9Ex + CreateDeviceEx
//   flat     flat shading                          vsync     D3DPRESENT_INTERVAL_ONE
//   latency1 with ex: SetMaximumFrameLatency(1)
#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "processor_time.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Options {
  bool paced = true, copy = false, lockable = false, zbuffer = false, zoff = false;
  bool rects = false, mixed = false, ex = false, flat = false, vsync = false, latency1 = false;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 4; i < argc; i++) {
    const char* a = argv[i];
    if (!strcmp(a, "unpaced"))
      o.paced = false;
    else if (!strcmp(a, "copy"))
      o.copy = true;
    else if (!strcmp(a, "lockable"))
      o.lockable = true;
    else if (!strcmp(a, "zbuffer"))
      o.zbuffer = true;
    else if (!strcmp(a, "zoff"))
      o.zbuffer = o.zoff = true;
    else if (!strcmp(a, "rects"))
      o.rects = true;
    else if (!strcmp(a, "mixed"))
      o.mixed = true;
    else if (!strcmp(a, "ex"))
      o.ex = true;
    else if (!strcmp(a, "flat"))
      o.flat = true;
    else if (!strcmp(a, "vsync"))
      o.vsync = true;
    else if (!strcmp(a, "latency1"))
      o.ex = o.latency1 = true;
    else
      fprintf(stderr, "unknown option %s\n", a);
  }
  return o;
}

IDirect3DDevice9* MakeDevice(HWND window, const Options& o) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = o.copy ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.Flags = o.lockable ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
  pp.PresentationInterval = o.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  DWORD flags = o.mixed ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
  IDirect3DDevice9* device = nullptr;
  if (o.ex) {
    IDirect3D9Ex* d3d = nullptr;
    if (FAILED(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d))) return nullptr;
    IDirect3DDevice9Ex* dev = nullptr;
    HRESULT r =
        d3d->CreateDeviceEx(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &pp, nullptr, &dev);
    d3d->Release();
    if (FAILED(r)) return nullptr;
    if (o.latency1) dev->SetMaximumFrameLatency(1);
    device = dev;
  } else {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    HRESULT r = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &pp, &device);
    d3d->Release();
    if (FAILED(r)) return nullptr;
  }
  return device;
}

IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, bool ex) {
  // An extended device has no managed pool; a dynamic texture can be locked there instead.
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(256, 256, 1, ex ? D3DUSAGE_DYNAMIC : 0, D3DFMT_A8R8G8B8,
                                   ex ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr)))
    return nullptr;
  D3DLOCKED_RECT lock;
  if (SUCCEEDED(texture->LockRect(0, &lock, nullptr, 0))) {
    for (int y = 0; y < 256; y++) {
      auto* row =
          reinterpret_cast<DWORD*>(static_cast<unsigned char*>(lock.pBits) + y * lock.Pitch);
      for (int x = 0; x < 256; x++) row[x] = (DWORD)((x * 8 & 255) << 24) | 0x00FF8040u;
    }
    texture->UnlockRect(0);
  }
  return texture;
}

void Pace(IDirect3DQuery9* query) {
  if (!query) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) Sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: raw_sprites SIZE COUNT FRAMES [options]\n");
    return 2;
  }
  int size = atoi(argv[1]), count = atoi(argv[2]), frames = atoi(argv[3]);
  if (size < 1 || size > 256 || count < 1 || frames < 1) return 2;
  Options o = ParseOptions(argc, argv);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmRawSprites";
  RegisterClassA(&wc);
  RECT r = {0, 0, 640, 480};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window =
      CreateWindowA("LmRawSprites", "raw", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                    r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  IDirect3DDevice9* device = window ? MakeDevice(window, o) : nullptr;
  IDirect3DTexture9* texture = device ? MakeTexture(device, o.ex) : nullptr;
  if (!texture) {
    printf("raw: no Direct3D device\n");
    return 1;
  }
  IDirect3DSurface9* depth = nullptr;
  if (o.zbuffer) {
    device->CreateDepthStencilSurface(1024, 512, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                      nullptr);
    device->SetDepthStencilSurface(depth);
    device->SetRenderState(D3DRS_ZENABLE, o.zoff ? FALSE : TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  if (o.flat) device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  IDirect3DQuery9* query = nullptr;
  if (o.paced) device->CreateQuery(D3DQUERYTYPE_EVENT, &query);

  srand(1);
  struct Sprite {
    int x, y;
  };
  std::vector<Sprite> sprites(count);
  for (Sprite& s : sprites) {
    s.x = rand() % (640 - size);
    s.y = rand() % (480 - size);
  }
  std::vector<Vertex> quads(size_t(count) * 6);
  const float uv = size / 256.0f;
  RECT source = {0, 0, 640, 480};
  auto frame = [&]() {
    // The vertices are written every frame, as a game moving its sprites would.
    Vertex* v = quads.data();
    for (const Sprite& s : sprites) {
      float l = s.x - 0.5f, t = s.y - 0.5f, rr = l + size, b = t + size;
      v[0] = {l, t, 0.2f, 1.0f, 0xFFFFFFFFu, 0, 0};
      v[1] = {rr, t, 0.2f, 1.0f, 0xFFFFFFFFu, uv, 0};
      v[2] = {l, b, 0.2f, 1.0f, 0xFFFFFFFFu, 0, uv};
      v[3] = {rr, b, 0.2f, 1.0f, 0xFFFFFFFFu, uv, uv};
      v[4] = v[2];
      v[5] = v[1];
      v += 6;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0xFF000000, 1.0f,
                  0);
    device->BeginScene();
    device->SetFVF(kFvf);
    device->SetTexture(0, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(count) * 2, quads.data(), sizeof(Vertex));
    device->EndScene();
    device->Present(o.rects ? &source : nullptr, o.rects ? &source : nullptr, nullptr, nullptr);
    Pace(query);
  };
  for (int i = 0; i < 5; i++) frame();  // warm-up
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  double cpuStart = ProcessorSeconds();
  QueryPerformanceCounter(&a);
  for (int i = 0; i < frames; i++) frame();
  QueryPerformanceCounter(&b);
  double cpu = ProcessorSeconds() - cpuStart;
  double seconds = double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
  printf("raw: %.0f sprites/s\n", double(frames) * count / seconds);
  printf("processor: %.1f us per frame\n", cpu * 1e6 / frames);
  if (query) query->Release();
  if (depth) depth->Release();
  texture->Release();
  device->Release();
  DestroyWindow(window);
  return 0;
}
