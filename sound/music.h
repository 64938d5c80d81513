#pragma once
// Music handles: MIDI data kept in memory and played through the multimedia sequencer from a
// temporary file (SoundMode 0). One piece plays at a time.
#include <cstdint>

#include "core/handle.h"

namespace LmLib {

struct MusicRecord {
  HandleHeader header;
  int volume;     // 0...255
  void* segment;  // DirectMusic segment (mode 1; not used by the sequencer path)
  unsigned char* midiData;
  uint32_t midiSize;
};

struct MidiStateRecord {
  unsigned deviceId;  // MCI device, 0 = closed
  int looping;
  int playing;
  int playingHandle;  // the music handle that plays, -1 none
  char tempFileName[260];
  // The output volume is the device's, shared with every program: the one found before the
  // first change is given back when the music stops.
  int volumeSaved;
  uint32_t savedVolume;
};

extern HandleTable MusicTable;
extern MidiStateRecord MidiState;

int MusicTableStart();
MusicRecord* MusicCheck(int handle);

// The sequencer side (Windows; the host build has none and refuses to play).
int MidiPlay(MusicRecord* music, int looping);
void MidiStop();
int MidiPlaying();
// Deletes the temporary MIDI file, if one was written.
void MidiDeleteTempFile();
// 1 when the system has a MIDI output device (what the sequencer plays through), else 0.
int MidiOutputPresent();
// Sets the MIDI output's volume, 0...255; 0, or -1 when no device took it.
int MidiSetVolume(int volume);

}  // namespace LmLib
