// lmsoak: runs the library the way a long game session does and checks that nothing grows.
//
//   lmsoak SECONDS PERIOD WARMUP
//
// Every frame it draws sprites, text and a looping movie while a looping Ogg stream plays.
// Every second it samples the library's live allocations (count and bytes), the process's
// private bytes and its handle count, prints them, starts loading a batch of graphics on the
// loading threads and deletes the batch half a second later. Every PERIOD seconds it rebuilds
// the graphics device and switches between window and full screen, loading again the graphics
// and the font the switch deleted; half a period later it deactivates its window and has it
// activated again a second after that.
// It passes (exit 0) when each figure at the end lies within 1 % of its value at the first
// sample at or after WARMUP seconds taken at the same point of the cycle (window mode and all),
// every switch was really made (the device and the window in the new mode), the window was
// active after each switch and never left inactive, every deactivation was seen, and the
// allocation dump that EndLibrary writes to Log.txt is empty. Full screen needs a display mode
// of 640 x 480 (run_soak.sh gives it a display of that size). The files it plays
// (soak_sprite.png, soak_movie.ogv, soak_loop.ogg) are in the working folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <d3d9.h>

#include "LmLib.h"
#include "graphics/device/device_state.h"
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

// Milliseconds since the soak started, for its event lines.
DWORD SoakStart = 0;
unsigned long Elapsed() { return GetTickCount() - SoakStart; }

bool MainWindowActive() {
  HWND main = WindowState.mainWindow;
  return main != nullptr && GetForegroundWindow() == main && !IsIconic(main);
}

// Stands in for the player: a window of the program's own takes the activation from the main
// window, as another program would, and a second later a thread gives it back, as the player's
// click on the task bar does (restoring a minimised window and bringing it to the front). The
// thread only posts to the main window, never waits for it: the main thread may be waiting in
// the library for that very activation. It also watches: when the main window stays inactive
// for several seconds with nothing due to give it back, it notes that and gives it back, so a
// window the library left inactive fails the soak instead of hanging it.
struct Player {
  HWND other = nullptr;
  HANDLE thread = nullptr;
  volatile LONG quit = 0;
  volatile LONG giveBackAt = 0;  // Elapsed() when the activation is to be given back, 0 none
  volatile LONG strandedSince = 0;
  volatile LONG strandings = 0;  // times the main window was found left inactive
};

void GiveActivationBack() {
  HWND main = WindowState.mainWindow;
  if (main == nullptr) return;
  if (IsIconic(main)) ShowWindowAsync(main, SW_RESTORE);
  SetForegroundWindow(main);
}

DWORD WINAPI RunPlayer(LPVOID parameter) {
  Player* p = static_cast<Player*>(parameter);
  constexpr LONG kStrandedMs = 5000;
  while (!p->quit) {
    Sleep(50);
    const LONG now = (LONG)Elapsed();
    const LONG due = p->giveBackAt;
    if (due != 0 && now >= due) {
      p->giveBackAt = 0;
      GiveActivationBack();
    }
    if (due != 0 || MainWindowActive()) {
      p->strandedSince = 0;
    } else if (p->strandedSince == 0) {
      p->strandedSince = now;
    } else if (now - p->strandedSince >= kStrandedMs) {
      std::printf("lmsoak: %lu ms: the main window has been inactive for %ld ms\n",
                  (unsigned long)now, (long)(now - p->strandedSince));
      std::fflush(stdout);
      InterlockedIncrement(&p->strandings);
      p->strandedSince = 0;
      GiveActivationBack();
    }
  }
  return 0;
}

void StartPlayer(Player* p) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmSoakOther";
  RegisterClassA(&wc);
  p->other = CreateWindowExA(0, "LmSoakOther", "other", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                             wc.hInstance, nullptr);
  p->thread = CreateThread(nullptr, 0, RunPlayer, p, 0, nullptr);
}

void Deactivate(Player* p) {
  ShowWindow(p->other, SW_SHOW);
  SetForegroundWindow(p->other);
  p->giveBackAt = (LONG)Elapsed() + 1000;
}

void EndPlayer(Player* p) {
  p->quit = 1;
  if (p->thread) {
    WaitForSingleObject(p->thread, INFINITE);
    CloseHandle(p->thread);
  }
  if (p->other) DestroyWindow(p->other);
}

struct Scene {
  int sprite = -1;
  int movie = -1;
  int font = -1;
  int music = -1;
  std::vector<int> batch;
};

// The graphics and the font. A switch between window and full screen starts the graphics again,
// which deletes every graphic and font handle: a game loads them again, and so does the soak.
bool LoadPictures(Scene* s) {
  s->sprite = LoadGraphic("soak_sprite.png");
  s->movie = LoadGraphic("soak_movie.ogv");
  s->font = CreateFontToHandle(nullptr, 20, 4, FontTypeAntialiasedEdge);
  return s->sprite >= 0 && s->movie >= 0 && s->font >= 0 && PlayMovieGraphic(s->movie, 1) == 0;
}

bool LoadScene(Scene* s) {
  if (!LoadPictures(s)) return false;
  SetSoundLoadType(SoundLoadStreamFile);
  s->music = LoadSoundFile("soak_loop.ogg");
  SetSoundLoadType(SoundLoadDecoded);
  return s->music >= 0 && PlaySoundHandle(s->music, PlayLoop) == 0;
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

// Whether the screen is really in the mode asked for: the device presents to a full screen or
// to a window, and the window has the matching shape (a captionless window covering the display
// at its top-left, or a captioned one).
bool ScreenIsInMode(int windowed) {
  auto* device = reinterpret_cast<IDirect3DDevice9*>(DeviceState.device);
  HWND main = WindowState.mainWindow;
  if (device == nullptr || main == nullptr) return false;
  IDirect3DSwapChain9* chain = nullptr;
  D3DPRESENT_PARAMETERS params = {};
  const bool read =
      SUCCEEDED(device->GetSwapChain(0, &chain)) && SUCCEEDED(chain->GetPresentParameters(&params));
  if (chain) chain->Release();
  if (!read || (params.Windowed != 0) != (windowed != 0)) return false;
  const LONG style = GetWindowLongA(main, GWL_STYLE);
  RECT r;
  GetWindowRect(main, &r);
  if (windowed) return (style & WS_CAPTION) == WS_CAPTION;
  return (style & WS_CAPTION) != WS_CAPTION && r.left == 0 && r.top == 0 &&
         r.right == GetSystemMetrics(SM_CXSCREEN) && r.bottom == GetSystemMetrics(SM_CYSCREEN);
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

struct Counts {
  int frames = 0, rebuilds = 0, switches = 0, switchesDone = 0, switchesLeftInactive = 0;
  int deactivations = 0;
};

// One switch between window and full screen, done the way a game does it: the graphics and the
// font it deletes are loaded again. Done when the screen is then in the new mode; the window
// must also be the active one without anybody's help.
bool SwitchScreen(Scene* scene, int windowed, Counts* c) {
  c->switches++;
  const int result = ChangeWindowMode(windowed);
  const bool done = result == 0 && ScreenIsInMode(windowed);
  if (done) c->switchesDone++;
  PumpMessages();
  const bool active = MainWindowActive();
  if (!active) c->switchesLeftInactive++;
  std::printf("lmsoak: %lu ms: switch %d to %s: %s, window %s\n", Elapsed(), c->switches,
              windowed ? "window" : "full screen",
              done ? "done" : (result < 0 ? "refused" : "NOT in the new mode"),
              active ? "active" : "LEFT INACTIVE");
  std::fflush(stdout);
  if (result < 0) return true;
  if (!LoadPictures(scene)) {
    std::printf("lmsoak: the pictures did not load again after the switch\n");
    return false;
  }
  return true;
}

bool Check(bool ok, const char* failure) {
  if (!ok) std::printf("lmsoak: FAIL: %s\n", failure);
  return ok;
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
  Player player;
  SoakStart = GetTickCount();
  StartPlayer(&player);
  const int64_t handlesStarted = ProcessHandleCount();
  bool ok = LoadScene(&scene);
  std::printf(
      "lmsoak: handles %lld before InitLibrary, %lld after it, %lld with the scene loaded\n",
      (long long)handlesBefore, (long long)handlesStarted, (long long)ProcessHandleCount());
  if (!ok) std::printf("lmsoak: a file of the scene did not load (see Log.txt)\n");
  SoakSampler sampler;
  StartSampler(&sampler, o.seconds, 2 * o.period, o.warmup);
  const DWORD start = GetTickCount();
  Counts c;
  int second = -1, windowed = 1;
  // A slow frame (a switch takes seconds under load) may pass over whole seconds: each change is
  // due from its second on, and the samples say where in the cycle they were taken.
  int nextSwitch = o.period, nextDeactivation = o.period / 2;
  bool batchDeleted = true;
  char status[200] = "";
  while (ok && second < o.seconds) {
    const int now = (int)((GetTickCount() - start) / 1000);
    if (now != second) {
      second = now;
      const bool cycleStart = second >= o.seconds || (second >= nextSwitch && !windowed);
      TakeSample(&sampler, second, windowed, cycleStart);
      if (second >= o.seconds) break;
      if (second >= nextSwitch) {
        nextSwitch += o.period;
        // The batch still loading is deleted first: the switch would delete it anyway.
        DeleteBatch(&scene);
        WaitForPendingLoads();
        if (RebuildGraphicsDevice(0, -1, -1, -1, -1) == 0) c.rebuilds++;
        windowed = !windowed;
        ok = SwitchScreen(&scene, windowed, &c);
      }
      StartBatch(&scene);
      batchDeleted = false;
      if (second >= nextDeactivation) {
        nextDeactivation += o.period;
        Deactivate(&player);
        c.deactivations++;
      }
      std::snprintf(status, sizeof status, "%d s: %d allocations, %u bytes", second,
                    (int)AllocCount(), (unsigned)AllocTotalSize());
    }
    if (!batchDeleted && GetTickCount() - start >= (DWORD)second * 1000 + 500) {
      DeleteBatch(&scene);
      batchDeleted = true;
    }
    DrawScene(scene, c.frames++, status);
    if (PumpMessages() < 0) {
      std::printf("lmsoak: the window was closed\n");
      ok = false;
    }
  }
  EndScene(&scene);
  EndPlayer(&player);
  EndLibrary();
  std::printf(
      "lmsoak: %d frames, %d device rebuilds, %d of %d window/full-screen switches done, %d "
      "left the window inactive, %d deactivations asked, %d seen (%d activations), the window "
      "found stranded inactive %ld times\n",
      c.frames, c.rebuilds, c.switchesDone, c.switches, c.switchesLeftInactive, c.deactivations,
      Deactivations, Activations, (long)player.strandings);
  bool passed = ok && SamplesAreFlat(&sampler);
  passed &= Check(c.switchesDone == c.switches, "not every window/full-screen switch was done");
  passed &=
      Check(c.switchesLeftInactive == 0 && player.strandings == 0, "the window was left inactive");
  passed &= Check(Deactivations >= c.deactivations, "not every deactivation was seen");
  passed &= Check(LogDumpIsEmpty(), "the allocation dump at the end of Log.txt is not empty");
  std::printf("lmsoak: %s\n", passed ? "passed" : "FAILED");
  std::fflush(stdout);
  return passed ? 0 : 1;
}
