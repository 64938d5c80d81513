#pragma once
// Capture to a WAV file: with software sound buffers the library mixes what plays itself, at
// 44100 Hz, 2 channels, 16 bits, into the capture file (the device's own mix cannot be read back
// portably, so no capture is offered over platform buffers). The 46-byte header is written when
// the capture ends, or at shut-down when a capture is still open.
#include <cstdint>

namespace LmLib {

constexpr uint32_t kCaptureRate = 44100;
constexpr uint32_t kCaptureHeaderBytes = 46;

// The capture file's header for `samples` sample frames.
void MakeCaptureHeader(unsigned char header[kCaptureHeaderBytes], uint32_t samples);
// Mixes the next `frames` sample frames of every playing software buffer into the capture and
// moves the buffers on (the caller holds the stream and player locks).
void MixIntoCapture(uint32_t frames);
// From the sound services: mixes as many frames as the clock says have passed.
void ServiceCapture();
// Shut-down: completes an open capture file.
void CompleteCaptureFile();
int CaptureOpen();

}  // namespace LmLib
