// The host build has no sequencer: music loads but does not play.
#include "sound/music.h"
#include "sound/sound.h"

namespace LmLib {

int MidiPlay(MusicRecord*, int) { return -1; }
void MidiStop() {}
int MidiPlaying() { return 0; }
void MidiDeleteTempFile() {}
int MidiOutputPresent() { return 0; }
int MidiSetVolume(int) { return -1; }
void MidiNotify(uintptr_t, intptr_t) {}

}  // namespace LmLib
