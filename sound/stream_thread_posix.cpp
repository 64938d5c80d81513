// The host build runs the stream thread at normal priority.
#include "sound/sound_hooks.h"

namespace LmLib {

PlatformThread SoundStartServiceThread(PlatformThreadProc proc, void* argument) {
  return PlatformThreadStart(proc, argument);
}

}  // namespace LmLib
