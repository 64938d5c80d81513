#pragma once
// LmLib: the header an application includes. It gathers the public operations of each
// subsystem from the subsystem's own header.
//
//   SetScreenMode (before InitLibrary: the start-up mode), InitLibrary, EndLibrary
//   PumpMessages (once per frame; -1 once the program should end), WaitForKey
//   LoadGraphic, DeleteGraphic, GetGraphicSize
//   DrawGraphic and its variants, DrawFilledBox, SetBlendMode, SetBrightness, SetDrawingArea,
//   SetFilterMode, SetDrawTarget (-4 front screen, the default; -2 back screen), FlipScreen
//   IsKeyDown, CheckAnyKey, ReadPadState, ReadMouseButtons
//   ClockMilliseconds, ClockMicroseconds
#include "graphics/draw_graphic.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"
#include "graphics/screen_mode.h"
#include "input/input.h"
#include "system/clock.h"
#include "system/lifecycle.h"
#include "system/window.h"
