// The host build has no audio compression manager: its kinds never open, as on a Windows
// machine without one.
#include "sound/converter_readers.h"

namespace LmLib {

int StartSoundConversion() { return -1; }
int EndSoundConversion() { return 0; }
int OpenAcmWavReader(SoundConverter*) { return -1; }
int OpenMp3Reader(SoundConverter*) { return -1; }
int RefillAcm(SoundConverter*) { return 0; }
int SeekAcm(SoundConverter*, uint64_t) { return -1; }
uint64_t AcmLength(const SoundConverter*) { return 0; }
void CloseAcm(SoundConverter*) {}

}  // namespace LmLib
