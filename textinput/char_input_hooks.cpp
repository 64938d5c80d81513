// Plugs typed text into the window: characters and editing keys, the input-method messages,
// the per-frame processing, the reset at window close and after reactivation.
#include "textinput/char_buffer.h"
#include "textinput/ime.h"
#include "textinput/key_input.h"
#include "window/char_input_hooks.h"

namespace LmLib {

void InstallCharInputHooks() {
  CharInputHooks.stockChar = PushInputChar;
  CharInputHooks.bufferFull = CharBufferFull;
  CharInputHooks.imeMessage = ImeMessage;
  CharInputHooks.processKeyInput = ProcessKeyInput;
  CharInputHooks.resetKeyInput = ResetKeyInput;
  CharInputHooks.noteReactivation = ImeNoteReactivation;
  CharInputHooks.imeInUse = ImeInUse;
}

}  // namespace LmLib
