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

}  // namespace LmLib
