#pragma once
// Where drawing goes (the back screen, the front screen or a drawable graphic) and how the
// picture reaches the window.
#include "LmLib.h"
#include "graphics/math.h"
#include "image/base_image.h"

namespace LmLib {

constexpr int kMaxRenderTargets = 16;

struct ScreenStateRecord {
  int drawTarget;
  int renderTargets[kMaxRenderTargets];  // index 1 … 15
  int targetWidth, targetHeight;
  IntRect requestedArea;
  int locked;
  struct DevSurface* lockedSurface;
  struct DevSurface* lockSystemSurface;
  int inPresentation;
  int logOverlayBusy;
  void (*deviceReleaseCallback)(void* user);
  void* deviceReleaseUser;
  void (*deviceRestoreCallback)(void* user);
  void* deviceRestoreUser;
  // The 2D camera of the target and the matrices of the drawing area.
  Matrix4 world, view, projection, viewport, inverseViewport;
  Matrix4 areaViewport, areaInverseViewport, viewProjectionViewport;
};
extern ScreenStateRecord ScreenState;

// Size of a target: the screen for -2 … -5, the graphic's size otherwise; -1 when invalid.
int DrawTargetSize(int target, int* width, int* height);
void SetAreaMatrices(float centreX, float centreY, float width, float height);
// The device surface drawing on a target lands in (a graphic's multisample surface first); null
// when there is none.
struct DevSurface* DrawTargetDeviceSurface(int target);
// Called when a graphic is deleted: it stops being a target anywhere.
void ForgetGraphicAsTarget(int handle);

int BindRenderTarget(int index, int handle);
void FrontScreenTimerTick();
void RefreshFrontScreen();
int PresentScreen();
int PrepareSubBackBuffer();
// rect null (or with a negative left or top): the whole target.
int ClearDrawTarget(const IntRect* rect);
int LockTargetPixels(const IntRect* rect, BaseImage* image, int target, int readOnly);
int UnlockTargetPixels();
// Graphics start-up hooks: device default states with the back buffer as the target.
int PrepareDeviceScreens();
void SetDrawTargetAgain();
int RebuildGraphicsDevice(int modeChange, int colorBits, int width, int height, int refreshRate);

// Fills the graphics start-up hooks this part of the graphics system answers.
void InstallDrawingHooks();

// Activation hand-offs of the window procedure.
void RestoreLostDevice();
void ReleaseScreen();
void RestoreScreen();

}  // namespace LmLib
