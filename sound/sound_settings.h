#pragma once
// Sound settings: process-wide, made before InitLibrary (their setters are in sound/sound.h).
namespace LmLib {

struct SoundLoadSettingsRecord {
  int loadType;         // 0 decode into buffers, 2 stream from a file image, 3 stream from the file
  int excludedFormats;  // kExclude* bits (sound/sound_converter.h)
  int bytesPerSample;   // 2 (or 1) for Ogg output
  int alternativeOggOpen;
};

extern int SoundMode;        // 0 DirectSound, 1 DirectMusic (falls back to 0)
extern int SoftwareMixing;   // buffers mixed in software instead of static hardware buffers
extern int SoftwareBuffers;  // buffers kept as plain memory
extern SoundLoadSettingsRecord SoundLoadSettings;

}  // namespace LmLib
