#pragma once
// The colour volume table: every colour mapped to the colour of the same hue and saturation at
// full brightness.
namespace LmLib {

void MaxBrightnessColor(int red, int green, int blue, int* outRed, int* outGreen, int* outBlue);
// The 128 x 128 x 128 volume texture of the device (DeviceState.colorVolumeTexture); 0 or -1.
int CreateMaxBrightnessTable();

}  // namespace LmLib
