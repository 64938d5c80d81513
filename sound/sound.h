#pragma once
// Sound operations the library itself uses (the public ones are in LmLib.h, "Sound").
//
// Stream sounds built from sound data of your own (a movie's sound track does this):
//   int h = MakeStreamSoundHandle();
//   StreamSource src; MakeFileStreamSource(&src, stream);   // or MakeMemoryStreamSource
//   SoundLoadSettingsRecord settings = SoundLoadSettings;
//   AddSreamSound(&settings, &src, 0, h, kPieceFromStream, -1);  // decoded from src as it plays
//   PlaySoundHandle(h, 1, 1);   // src stays open (the caller's) until DeleteSound(h)
// Up to three pieces of one format play in turn; a loop count of -1 repeats a piece forever,
// n plays it n + 1 times. LoadSoundFileWithSettings with load type 3 does all of this for a file
// and closes the file with the handle.
#include <cstdint>

#include "LmLib.h"
#include "sound/sound_settings.h"

namespace LmLib {

struct StreamSource;

// Steps of InitLibrary / EndLibrary. StartSound: 0, or -1 without a sound device.
int StartSound();
int EndSound();

// LoadSoundFile with explicit load settings (null: the current SoundLoadSettings), always
// loaded at once (the asynchronous switch is not consulted).
int LoadSoundFileWithSettings(const char* path, int bufferCount,
                              const SoundLoadSettingsRecord* settings);
// Adds a piece of sound data to a stream sound: dataKind 0 converts it all now, 2 keeps the
// file image in memory, 3 decodes from `source` while playing (the caller keeps it open).
// sharedHandle: a stream sound of the same format whose buffer this one may use (-1: own).
int AddSreamSound(const SoundLoadSettingsRecord* settings, const StreamSource* source,
                  int loopCount, int handle, int dataKind, int sharedHandle);

// Activation in full-screen mode: 1 stops every playing sound and marks it, 0 restarts those.
int PauseAllSounds(int pause);
// The same for soft sound players.
int PauseSoftPlayers(int pause);
// The multimedia notification (message 953) for the MIDI sequencer: flags and device id.
void MidiNotify(uintptr_t flags, intptr_t device);
// Stops and deletes the playing music (EndLibrary does it before ending sound; EndSound does it
// too).
int StopPlayingMusic();
// Message processing: the stream refills on machines without a stream thread.
void SoundFrameServices();

}  // namespace LmLib
