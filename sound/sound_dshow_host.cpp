// The host build has no media framework: the decoder never opens, as on a Windows machine
// whose framework plays nothing.
#include "sound/sound_dshow.h"

namespace LmLib {

int OpenMediaReader(SoundConverter*) { return -1; }

}  // namespace LmLib
