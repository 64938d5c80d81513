/*
 * Maps window keyboard input to characters for the input buffer: typed characters are filtered,
 * navigation keys become control characters, and neither function keeps any state.
 */
#include "window/key_characters.h"

namespace LmLib {

int CharacterToStock(int character) {
  if (character == 10) return 13;
  if (character >= 32) return character;
  // Below 32, only these control codes pass unchanged; 2, for example, returns −1.
  switch (character) {
    case 1:
    case 3:
    case 8:
    case 9:
    case 13:
    case 16:
    case 22:
    case 24:
    case 27: return character;
    default: return -1;
  }
}

int NavigationKeyCharacter(int virtualKey) {
  switch (virtualKey) {
    case 0x2E: return 0x10;  // Delete
    case 0x25: return 0x1D;  // Left
    case 0x27: return 0x1C;  // Right
    case 0x26: return 0x1E;  // Up
    case 0x28: return 0x1F;  // Down
    case 0x24: return 0x1A;  // Home
    case 0x23: return 0x19;  // End
    case 0x21: return 0x17;  // Page Up
    case 0x22: return 0x15;  // Page Down
    default: return 0;
  }
}

}  // namespace LmLib
