// The host build has no sound device: sound starts only with software buffers, which is how the
// host tests run the handles and the stream feeding under the sanitizers.
#include "core/log.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

int StartSoundTables();
void FinishSoundStart();
void EndSoundHandles();

int StartSound() {
  if (SoundState.started || !SoftwareBuffers) return -1;
  if (StartSoundTables() != 0) return -1;
  FinishSoundStart();
  return 0;
}

int EndSound() {
  if (!SoundState.started) return -1;
  EndSoundHandles();
  return 0;
}

}  // namespace LmLib
