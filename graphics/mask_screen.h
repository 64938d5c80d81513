#pragma once
// Mask screens: the mask handles, the mask screen they are stamped into, and the working copy
// that drawing lands in while the mask screen is in use. The copy is carried over to the real
// target through the open pixels only when the target is read or changes (a flip, a clear, a
// read-back, a change of target or of the mask), so a frame's drawing costs a few rectangle
// copies however many drawing calls it made.
#include <cstdint>

#include "LmLib.h"
#include "core/handle.h"
#include "image/memimg.h"

namespace LmLib {

constexpr int kMaxMaskSide = 8192;

struct MaskRecord {
  HandleHeader header;
  int width, height;
  uint8_t* bits;  // width x height, 1 = set
};
extern HandleTable MaskTable;

struct MaskScreenRecord {
  uint8_t* bits;  // width x height, 1 = closed; null while the whole mask screen is open
  int width, height;
  int inUse;       // SetUseMaskScreen
  int redirected;  // drawing goes to the working copy now
  // Device path: the draw target's own surface (not owned) and the working copy (owned).
  struct DevSurface* target;
  struct DevSurface* work;
  // Software path: the draw target's own image and the working copy.
  MEMIMG* softTarget;
  MEMIMG softWork;
};
extern MaskScreenRecord MaskScreen;

// Graphics start-up and end: the mask handle type; the end also drops the mask screen.
int StartMaskTable();
void EndMaskTable();

// Calls put(context, left, top, right, bottom) for bands of rectangles that together cover
// exactly the pixels of a width x height target the mask screen leaves open.
void ForEachOpenRect(int width, int height,
                     void (*put)(void* context, int left, int top, int right, int bottom),
                     void* context);

// Carries the drawing made since the last time over to the real target through the open
// pixels, and refreshes the working copy from the target. Nothing while the mask is not in use.
void ApplyMaskScreen();
// Around a change of draw target or of its surface: StepOut applies and sends drawing to the
// real target again, StepIn makes a fresh working copy of the (new) target and sends drawing
// there. Both do nothing while the mask screen is not in use. StepIn: 0, or -1 when the copy
// cannot be made (drawing then reaches the target unmasked).
void MaskStepOut();
int MaskStepIn();
// The device is going: the working copy is released without being applied.
void MaskReleaseDevice();

}  // namespace LmLib
