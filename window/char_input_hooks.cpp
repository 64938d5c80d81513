/*
 * Defines the shared hook record, zero-initialised so every slot starts null.
 */
#include "window/char_input_hooks.h"

namespace LmLib {

CharInputHooksRecord CharInputHooks = {};

}  // namespace LmLib
