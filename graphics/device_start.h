#pragma once
// Graphics start-up and shut-down: the Direct3D 9 device with its software fallback.
#include <cstdint>

namespace LmLib {

int InitializeGraphics();
int TerminateGraphics();
int StartGraphicsDevice();
int EndGraphicsDevice();

// The steps of the device start-up, each usable on its own.
int CreateDirect3DObject();
int CreateDeviceAndSelectFormats();  // 0, -1, or -2 when an extended device failed
int CreateRenderingDevice();         // 0, -1, or -2 when an extended device failed
int CreateZBuffer();
int StartProgrammableShaders();
void ChooseMultiSample(uint32_t backBufferFormat, int windowed, uint32_t* type, uint32_t* quality);
// The smallest power of two not below value (value >= 1).
int PowerOfTwoAtLeast(int value);

// Vertical blank and desktop composition.
void MeasureRefreshInterval();
void WaitVerticalBlank();
int SetCompositionEnabled(int enabled);

}  // namespace LmLib
