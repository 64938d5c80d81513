// Loading the audio compression manager. Without it the compressed WAV and MP3 kinds are
// unavailable; every other format still loads.
#include "sound/acm_library.h"

#include <cstring>

#include "sound/sound_converter.h"

namespace LmLib {

// As a global it starts zeroed, so started stays 0 until StartSoundConversion succeeds.
AcmLibraryRecord AcmLibrary;

namespace {

// Looks up one export by name in the loaded module, stores it cast to the slot's exact
// function-pointer type, and reports whether it was found.
template <typename Slot>
bool Look(Slot* slot, const char* name) {
  *slot = reinterpret_cast<Slot>(reinterpret_cast<void*>(GetProcAddress(AcmLibrary.module, name)));
  return *slot != nullptr;
}

}  // namespace

int StartSoundConversion() {
  // A second start fails without touching the library that is already loaded.
  if (AcmLibrary.started) return -1;
  AcmLibrary.module = LoadLibraryA("msacm32.dll");
  if (!AcmLibrary.module) return -1;
  const bool all = Look(&AcmLibrary.FormatSuggest, "acmFormatSuggest") &&
                   Look(&AcmLibrary.StreamOpen, "acmStreamOpen") &&
                   Look(&AcmLibrary.StreamClose, "acmStreamClose") &&
                   Look(&AcmLibrary.Metrics, "acmMetrics") &&
                   Look(&AcmLibrary.StreamPrepareHeader, "acmStreamPrepareHeader") &&
                   Look(&AcmLibrary.StreamConvert, "acmStreamConvert") &&
                   Look(&AcmLibrary.StreamUnprepareHeader, "acmStreamUnprepareHeader") &&
                   Look(&AcmLibrary.StreamSize, "acmStreamSize");
  // A single missing export undoes the whole load: the module is freed and every slot is cleared.
  if (!all) {
    EndSoundConversion();
    return -1;
  }
  AcmLibrary.started = 1;
  return 0;
}

int EndSoundConversion() {
  if (AcmLibrary.module) FreeLibrary(AcmLibrary.module);
  // Clearing the record also resets started, so a later start loads the library afresh.
  memset(&AcmLibrary, 0, sizeof(AcmLibrary));
  return 0;
}

}  // namespace LmLib
