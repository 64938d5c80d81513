// lmsoak: runs the library the way a long game session does and checks that nothing grows.
//
//   lmsoak SECONDS PERIOD WARMUP
//
// Every frame it draws sprites, text and a looping movie while a looping Ogg stream plays.
// Every second it samples the library's live allocations (count and bytes), the process's
// private bytes and its handle count, prints them, starts loading a batch of graphics on the
// loading threads and deletes the batch half a second later. Every PERIOD seconds it rebuilds
// the graphics device and switches between window and full screen; half a period later it
// deactivates its window and has it activated again a second after that.
// It passes (exit 0) when each figure at the end lies within 1 % of its value at the first
// sample at or after WARMUP seconds taken at the same point of the cycle (window mode and all),
// and the allocation dump that EndLibrary writes to Log.txt is empty. The files it plays
// (soak_sprite.png, soak_movie.ogv, soak_loop.ogg) are in the working folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LmLib.h"
#include "graphics/draw_target.h"
#include "soak_sampler.h"
#include "window/window.h"

namespace {

using namespace LmLib;

constexpr int kBatch = 8;  // graphics loaded on the loading threads each second
constexpr int kSprites = 120;

struct Options {
  int seconds = 60;
  int period = 20;
  int warmup = 60;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  if (argc != 4) return false;
  o->seconds = std::atoi(argv[1]);
  o->period = std::atoi(argv[2]);
  o->warmup = std::atoi(argv[3]);
  return o->seconds > 0 && o->period > 1 && o->warmup >= 0 && o->warmup < o->seconds;
}

int Activations = 0;
int Deactivations = 0;

void CountActivation(int active, int) { (active ? Activations : Deactivations)++; }

// A window of the program's own that takes the activation from the main window for a while,
// as another program would; a thread gives it back, since an inactive library waits inside
// PumpMessages until its window is active again.
struct Deactivator {
  HWND other = nullptr;
  HANDLE thread = nullptr;
};

DWORD WINAPI GiveActivationBack(LPVOID) {
  Sleep(1000);
  HWND main = WindowState.mainWindow;
  SetForegroundWindow(main);
  SetActiveWindow(main);
  return 0;
}

void MakeOtherWindow(Deactivator* d) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmSoakOther";
  RegisterClassA(&wc);
  d->other = CreateWindowExA(0, "LmSoakOther", "other", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

void Deactivate(Deactivator* d) {
  if (d->thread) {
    WaitForSingleObject(d->thread, INFINITE);
    CloseHandle(d->thread);
  }
  ShowWindow(d->other, SW_SHOW);
  SetForegroundWindow(d->other);
  d->thread = CreateThread(nullptr, 0, GiveActivationBack, nullptr, 0, nullptr);
}

void EndDeactivator(Deactivator* d) {
  if (d->thread) {
    WaitForSingleObject(d->thread, INFINITE);
    CloseHandle(d->thread);
  }
  if (d->other) DestroyWindow(d->other);
}

struct Scene {
  int sprite = -1;
  int movie = -1;
  int font = -1;
  int music = -1;
  std::vector<int> batch;
};

bool LoadScene(Scene* s) {
  s->sprite = LoadGraphic("soak_sprite.png");
  s->movie = LoadGraphic("soak_movie.ogv");
  s->font = CreateFontToHandle(nullptr, 20, 4, FontTypeAntialiasedEdge);
  SetSoundLoadType(SoundLoadStreamFile);
  s->music = LoadSoundFile("soak_loop.ogg");
  SetSoundLoadType(SoundLoadDecoded);
  if (s->sprite < 0 || s->movie < 0 || s->font < 0 || s->music < 0) return false;
  return PlayMovieGraphic(s->movie, 1) == 0 && PlaySoundHandle(s->music, PlayLoop) == 0;
}

void DrawScene(const Scene& s, int frame, const char* status) {
  SetDrawTarget(kBackScreen);
  ClearScreen();
  DrawGraphic(240, 180, s.movie, 0);
  for (int i = 0; i < kSprites; i++) {
    const float angle = (frame + i * 7) * 0.02f;
    DrawGraphicRotated(20.0f + (i * 37 + frame) % 600, 20.0f + (i * 53 + frame / 2) % 440,
                       0.5f + (i % 4) * 0.25f, angle, s.sprite, 1);
  }
  DrawTextWithFont(8, 8, status, 0xFFFFFF, s.font, 0x000000);
  DrawTextWithDefaultFont(8, 450, "LmLib soak", 0xFFFF00);
  FlipScreen();
}

void StartBatch(Scene* s) {
  SetAsyncLoad(1);
  for (int i = 0; i < kBatch; i++) s->batch.push_back(LoadGraphic("soak_sprite.png"));
  SetAsyncLoad(0);
}

void DeleteBatch(Scene* s) {
  for (int h : s->batch)
    if (h >= 0) DeleteGraphic(h);
  s->batch.clear();
}

void EndScene(Scene* s) {
  DeleteBatch(s);
  WaitForPendingLoads();
  DeleteSound(s->music);
  DeleteGraphic(s->movie);
  DeleteGraphic(s->sprite);
  DeleteFont(s->font);
}

// The last lines of Log.txt hold the dump EndLibrary writes; an empty one ends in this line.
bool LogDumpIsEmpty() {
  FILE* f = std::fopen("Log.txt", "rb");
  if (!f) return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  const size_t at = text.rfind("Total size:");
  return at != std::string::npos && text.compare(at, 34, "Total size:0(0.000kb)  Alloc num:0") == 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Options o;
  if (!ParseOptions(__argc, __argv, &o)) {
    std::printf("usage: lmsoak SECONDS PERIOD WARMUP\n");
    return 2;
  }
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 0);
  SetActivationCallback(CountActivation, 0);
  const int64_t handlesBefore = ProcessHandleCount();
  if (InitLibrary() < 0) {
    std::printf("lmsoak: the library did not start (see Log.txt)\n");
    return 1;
  }
  Scene scene;
  Deactivator deactivator;
  MakeOtherWindow(&deactivator);
  const int64_t handlesStarted = ProcessHandleCount();
  bool ok = LoadScene(&scene);
  std::printf(
      "lmsoak: handles %lld before InitLibrary, %lld after it, %lld with the scene loaded\n",
      (long long)handlesBefore, (long long)handlesStarted, (long long)ProcessHandleCount());
  if (!ok) std::printf("lmsoak: a file of the scene did not load (see Log.txt)\n");
  SoakSampler sampler;
  StartSampler(&sampler, o.seconds, 2 * o.period, o.warmup);
  const DWORD start = GetTickCount();
  int frame = 0, second = -1, windowed = 1, rebuilds = 0, switches = 0, refused = 0;
  int deactivations = 0;
  bool batchDeleted = true;
  char status[200] = "";
  while (ok && second < o.seconds) {
    const int now = (int)((GetTickCount() - start) / 1000);
    if (now != second) {
      second = now;
      TakeSample(&sampler, second, windowed);
      if (second >= o.seconds) break;
      StartBatch(&scene);
      batchDeleted = false;
      if (second > 0 && second % o.period == 0) {
        if (RebuildGraphicsDevice(0, -1, -1, -1, -1) == 0) rebuilds++;
        windowed = !windowed;
        switches++;
        if (ChangeWindowMode(windowed) < 0) refused++;
      }
      if (second % o.period == o.period / 2) {
        Deactivate(&deactivator);
        deactivations++;
      }
      std::snprintf(status, sizeof status, "%d s: %d allocations, %u bytes", second,
                    (int)AllocCount(), (unsigned)AllocTotalSize());
    }
    if (!batchDeleted && GetTickCount() - start >= (DWORD)second * 1000 + 500) {
      DeleteBatch(&scene);
      batchDeleted = true;
    }
    DrawScene(scene, frame++, status);
    if (PumpMessages() < 0) {
      std::printf("lmsoak: the window was closed\n");
      ok = false;
    }
  }
  EndScene(&scene);
  EndDeactivator(&deactivator);
  EndLibrary();
  std::printf(
      "lmsoak: %d frames, %d device rebuilds, %d window/full-screen switches (%d "
      "refused), %d deactivations asked, %d seen (%d activations)\n",
      frame, rebuilds, switches, refused, deactivations, Deactivations, Activations);
  bool passed = ok && SamplesAreFlat(&sampler);
  if (deactivations > 0 && Deactivations < deactivations) {
    std::printf("lmsoak: FAIL: the window was deactivated %d of %d times\n", Deactivations,
                deactivations);
    passed = false;
  }
  if (!LogDumpIsEmpty()) {
    std::printf("lmsoak: FAIL: the allocation dump at the end of Log.txt is not empty\n");
    passed = false;
  }
  std::printf("lmsoak: %s\n", passed ? "passed" : "FAILED");
  std::fflush(stdout);
  return passed ? 0 : 1;
}
