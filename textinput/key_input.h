#pragma once
// Typed text: the key-input fields (their public operations are in LmLib.h) and the library's
// side of them.
#include "LmLib.h"

namespace LmLib {

// Start-up: empties the character buffer and the input-method state.
int InitCharInput();
// Once per frame: applies the typed characters to the active field. 0, or -1 when the active
// handle is no longer valid.
int ProcessKeyInput();
// Deletes every field and switches the input method off (the window closes).
void ResetKeyInput();

}  // namespace LmLib
